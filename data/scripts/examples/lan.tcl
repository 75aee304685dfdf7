#-------------------------------------------------------------------------------
#   lan.tcl
#
#   What the two LAN examples share (lanhost.tcl opens a lobby and starts
#   the game, lanjoin.tcl finds a lobby and joins it): their settings, a
#   progress line for every step, and the driving of the network objects.
#   Nothing in the program opens a lobby or drives its objects by itself;
#   these scripts do it once a frame from the demo world's frame hook.
#
#   Settings (environment variables, all optional):
#     JOVAR_LAN_APP      application name both sides use: the ports follow
#                        from it, so only programs with the same name meet
#                        (default JovarLan)
#     JOVAR_LAN_NAME     this player's name (default Host, or Player)
#     JOVAR_LAN_PLAYERS  lanhost.tcl: players it waits for before it starts
#                        the game (default 1)
#     JOVAR_LAN_NOTES    a file the progress lines go to as well
#     JOVAR_LAN_QUIT     seconds after the start when the program ends
#                        (default: it goes on)
#     JOVAR_LAN_GIVEUP   seconds after which a program that has not started
#                        notes "timeout" and ends (default: it waits)
#   and JOVAR_BROADCAST (read by the program): the address announcements go
#   to; 127.255.255.255 keeps two programs on one machine to themselves.
#-------------------------------------------------------------------------------
source "home:bin/startup.tcl"

proc lanSetting {name default} {
    if {[info exists ::env($name)] && $::env($name) ne ""} {
        return $::env($name)
    }
    return $default
}

set ::lanApp [lanSetting JOVAR_LAN_APP JovarLan]
set ::lanQuit [lanSetting JOVAR_LAN_QUIT ""]
set ::lanGiveUp [lanSetting JOVAR_LAN_GIVEUP ""]
set ::lanNotes ""
if {[lanSetting JOVAR_LAN_NOTES ""] ne ""} {
    set ::lanNotes [open $::env(JOVAR_LAN_NOTES) w]
}
set ::lanFrame 0
set ::lanStartedAt -1

# A progress line: on standard output, in the log and in the notes file.
proc lanNote {args} {
    set line [join $args " "]
    chan puts stdout "jovar lan: $line"
    flush stdout
    puts "jovar lan: $line"
    if {$::lanNotes ne ""} {
        chan puts $::lanNotes $line
        flush $::lanNotes
    }
}

# An attribute not (yet) known reads as empty or as the null text.
proc lanKnown {value} { return [expr {$value ne "" && $value ne ":null:"}] }

# The network objects keep their own clocks and do their work in Trigger.
proc lanTrigger {} {
    set t [/sys/servers/time.gettime]
    foreach o {/net/session /sys/servers/netserver /sys/servers/netclient} {
        if {[exists $o]} {
            $o.settime $t
            $o.trigger
        }
    }
}

# Called by each example's OnWorldFrame: makes the objects on the tenth
# frame (past the slow first ones), then drives them and runs `step`.
proc lanFrame {open step} {
    incr ::lanFrame
    if {$::lanFrame == 10} {
        $open
    }
    if {$::lanFrame <= 10} {
        return
    }
    lanTrigger
    $step
    set t [/sys/servers/time.gettime]
    set starts 0
    if {[exists /sys/servers/netclient]} {
        set starts [/sys/servers/netclient.getnumstartsreceived]
    }
    if {$::lanStartedAt < 0 && $starts > 0} {
        lanNote started
        set ::lanStartedAt $t
    }
    if {$::lanStartedAt >= 0 && $::lanQuit ne "" && $t > $::lanStartedAt + $::lanQuit} {
        exit
    }
    if {$::lanStartedAt < 0 && $::lanGiveUp ne "" && $t > $::lanGiveUp} {
        lanNote timeout
        exit
    }
}
