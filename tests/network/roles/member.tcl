# A member machine of the three-process lobby: finds the session, joins it
# with its player name and follows the start; the closer ends the game
# once everyone is in. Globals from the driver: app, player, closer.
new znetclient /sys/servers/netclient
set c [new zsessionclient /net/session]
$c.setappname $app
$c.setappversion 1.0
$c.setclientattr PlayerName $player
$c.open

set asked 0
set opened 0
proc step {} {
    global c asked closer opened
    set status [/sys/servers/netclient.getclientstatus]
    if {!$asked && [$c.getnumservers] > 0} {
        set proxy [$c.getserverat 0]
        $c.joinsession [$proxy.getsessionguid]
        set asked 1
    }
    if {[/sys/servers/netclient.isopen]} {
        set opened 1
    }
    # "started": the game server admitted every member and sent each its
    # "~start" before anything the closer sends after it.
    if {$closer && $status eq "started"} {
        /sys/servers/netclient.close
        return done
    }
    # The game opened with the lobby's start and was closed for everyone.
    if {$opened && ![/sys/servers/netclient.isopen]} {
        return done
    }
    return waiting
}
