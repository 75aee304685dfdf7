#-------------------------------------------------------------------------------
#   lanjoin.tcl
#
#   A start-up script (jovar -startup home:data/scripts/examples/lanjoin.tcl)
#   that looks for a LAN lobby named after JOVAR_LAN_APP, reads its
#   attributes ("found Host entity_test"), joins the first one it finds
#   with the player name JOVAR_LAN_NAME, notes "joined" once its game client
#   is admitted and "started" once the host started the game. lanhost.tcl is
#   the other side; lan.tcl lists the settings.
#-------------------------------------------------------------------------------
source "home:data/scripts/examples/lan.tcl"

set ::lanAsked 0
set ::lanJoined 0

proc lanOpenJoin {} {
    new znetclient /sys/servers/netclient
    set c [new zsessionclient /net/session]
    $c.setappname $::lanApp
    $c.setappversion 1.0
    $c.setclientattr PlayerName [lanSetting JOVAR_LAN_NAME Player]
    $c.open
    lanNote "looking for lobby $::lanApp"
}

proc lanJoinStep {} {
    if {!$::lanAsked && [/net/session.getnumservers] > 0} {
        set p [/net/session.getserverat 0]
        if {[lanKnown [$p.getserverattr World]] && [lanKnown [$p.getserverattr PlayerName]]} {
            lanNote found [$p.getserverattr PlayerName] [$p.getserverattr World]
            /net/session.joinsession [$p.getsessionguid]
            set ::lanAsked 1
        }
    }
    # Admitted; the host's start may come in the same frame.
    set status [/sys/servers/netclient.getclientstatus]
    if {!$::lanJoined && ($status eq "joinaccepted" || $status eq "started")} {
        lanNote joined
        set ::lanJoined 1
    }
}

proc OnWorldFrame {} { lanFrame lanOpenJoin lanJoinStep }
