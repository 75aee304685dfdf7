#-------------------------------------------------------------------------------
#   screenshots.tcl
#
#   The start-up script that scripts/screenshots.sh hands to jovar. It runs
#   the standard start-up script with the clock locked to 1/50 s steps, sets
#   the game clock to half past one in the afternoon (the sun stands in the
#   south-west, and the shadows fall to the side of the things that cast
#   them, not behind them), lets the demo world run, seen from a camera
#   placed for the picture (lower and looking along the ground, so that the
#   fighters and their shadows are large enough to see), saves a picture of
#   it, then shows the system GUI over the same view,
#   opens two tool windows by clicking their dock buttons as a user would,
#   places them side by side, saves a second picture and ends the program.
#
#   Environment:
#     JOVAR_WORLD_SHOT   file of the world picture (a .png name writes PNG)
#     JOVAR_DOCK_SHOT    file of the dock picture
#     JOVAR_WORLD_FRAME  frame of the world picture (default 120)
#-------------------------------------------------------------------------------
source "home:bin/startup.tcl"
/sys/servers/time.lockdeltat 0.02

set ::shotFrame 0
set ::shotWorldFrame 120
if {[info exists ::env(JOVAR_WORLD_FRAME)] && [string is integer -strict $::env(JOVAR_WORLD_FRAME)]} {
    set ::shotWorldFrame $::env(JOVAR_WORLD_FRAME)
}
set ::shotButtons {GfxBrowserButton SceneControlButton}
set ::shotRects {{0.01 0.47 0.02 0.50} {0.57 0.99 0.02 0.45}}

# A click in the middle of a widget, through the input server.
proc shotClick {w} {
    lassign [zguiScreenPos $w 0.5 0.5] x y
    set in /sys/servers/input
    $in.putmouse move 0 $x $y
    $in.putmouse down 0 $x $y
    $in.putmouse up 0 $x $y
}
proc shotSave {var} {
    set file $::env($var)
    if {[/sys/servers/gfx.savescreenshot $file]} {
        puts "jovar: screenshot of frame $::shotFrame in $file"
    } else {
        puts "jovar: no screenshot of frame $::shotFrame: $file could not be written"
    }
}
proc shotRoot {} {
    set gui /sys/servers/gui
    return "[$gui.getrootpath]/[$gui.getrootwindow]"
}

proc OnWorldFrame {} {
    incr ::shotFrame
    if {$::shotFrame == 1} {
        $::skyClock.settime 13.5
    }
    set f [expr {$::shotFrame - $::shotWorldFrame}]
    $::cam.setposition 2.0 3.4 13.0
    $::cam.lookat 0.0 1.7 3.0
    if {$f == 0} {
        shotSave JOVAR_WORLD_SHOT
        /sys/servers/gui.togglesystemgui
    } elseif {$f == 2} {
        set ::shotKnown [[shotRoot].getchildren]
        set ::shotNext 0
    } elseif {$f > 2 && $f % 3 == 0 && $::shotNext < [llength $::shotButtons]} {
        set b [zguiFindWidget [shotRoot] [lindex $::shotButtons $::shotNext]]
        if {$b != ""} { shotClick $b }
        incr ::shotNext
    } elseif {$f == 20} {
        # The windows the clicks opened, side by side under the dock.
        set i 0
        foreach c [[shotRoot].getchildren] {
            if {[lsearch -exact $::shotKnown $c] < 0 && [$c.isshown] && $i < [llength $::shotRects]} {
                $c.setrect {*}[lindex $::shotRects $i]
                incr i
            }
        }
    } elseif {$f == 40} {
        shotSave JOVAR_DOCK_SHOT
    } elseif {$f > 40} {
        exit
    }
}
