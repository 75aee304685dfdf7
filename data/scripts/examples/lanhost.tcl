#-------------------------------------------------------------------------------
#   lanhost.tcl
#
#   A start-up script (jovar -startup home:data/scripts/examples/lanhost.tcl)
#   that opens a LAN lobby named after JOVAR_LAN_APP with the server
#   attributes PlayerName and World, waits until JOVAR_LAN_PLAYERS players
#   have joined and named themselves, notes their names ("clients Ann Ben")
#   and starts the game: every member's game client joins this program's
#   game server. lanjoin.tcl is the other side; lan.tcl lists the settings.
#-------------------------------------------------------------------------------
source "home:data/scripts/examples/lan.tcl"

set ::lanPlayers [lanSetting JOVAR_LAN_PLAYERS 1]
set ::lanHostStarted 0

proc lanOpenHost {} {
    new znetserver /sys/servers/netserver
    new znetclient /sys/servers/netclient
    set s [new zsessionserver /net/session]
    $s.setappname $::lanApp
    $s.setappversion 1.0
    $s.setmaxnumclients $::lanPlayers
    $s.setserverattr PlayerName [lanSetting JOVAR_LAN_NAME Host]
    $s.setserverattr World entity_test
    $s.open
    lanNote "lobby $::lanApp open for $::lanPlayers players"
}

proc lanHostStep {} {
    if {$::lanHostStarted} {
        return
    }
    set n [/net/session.getnumclients]
    if {$n < $::lanPlayers} {
        return
    }
    set names {}
    for {set i 0} {$i < $n} {incr i} {
        set name [/net/session.getserverattr Client${i}_PlayerName]
        if {![lanKnown $name]} {
            return
        }
        lappend names $name
    }
    lanNote clients [lsort $names]
    /net/session.start
    set ::lanHostStarted 1
}

proc OnWorldFrame {} { lanFrame lanOpenHost lanHostStep }
