# The hosting machine of the three-process lobby: a session for two
# members; once both joined and named themselves, the game starts.
# Globals from the driver: app.
new znetserver /sys/servers/netserver
new znetclient /sys/servers/netclient
set s [new zsessionserver /net/session]
$s.setappname $app
$s.setappversion 1.0
$s.setmaxnumclients 2
$s.setserverattr PlayerName Host
$s.open

set started 0
proc step {} {
    global s started
    if {!$started} {
        if {[$s.getnumclients] == 2 && [$s.getserverattr Client0_PlayerName] ne ""
            && [$s.getserverattr Client1_PlayerName] ne ""} {
            $s.start
            set started 1
        }
        return waiting
    }
    # Done once the game ran and a member closed it for everyone.
    if {[/sys/servers/netclient.getclientstatus] eq "invalid" && ![/sys/servers/netserver.isopen]} {
        return done
    }
    return playing
}
