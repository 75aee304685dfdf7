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
set frames 0
proc step {} {
    global c asked closer frames
    set status [/sys/servers/netclient.getclientstatus]
    if {!$asked && [$c.getnumservers] > 0} {
        set proxy [$c.getserverat 0]
        $c.joinsession [$proxy.getsessionguid]
        set asked 1
    }
    # Admitted, and once the game runs, started.
    if {$status eq "joinaccepted" || $status eq "started"} {
        incr frames
        # Give the last member time to be admitted before closing.
        if {$closer && $frames == 80} {
            /sys/servers/netclient.close
            return done
        }
    }
    if {$asked && $frames > 0 && ![/sys/servers/netclient.isopen]} {
        return done
    }
    return waiting
}
