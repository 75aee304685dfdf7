#-------------------------------------------------------------------------------
#   run_offscreen.tcl
#
#   The start-up script that scripts/run.sh hands to jovar ("-startup") where
#   there is no display. It runs the standard start-up script, then lets the
#   demo world call OnWorldFrame once a frame: it saves screenshots at given
#   frames and ends the program after a number of frames.
#
#   Environment:
#     JOVAR_FRAMES   frames to run before "exit" (default 120)
#     JOVAR_SHOTS    pairs "frame file" of screenshots (default: one at the
#                    last frame into user:Jovar/jovar_offscreen.png)
#     JOVAR_STEP     when set, the clock is locked to steps of that many
#                    seconds, so every run draws the same frames
#-------------------------------------------------------------------------------
source "home:bin/startup.tcl"

set ::offscreenFrames 120
if {[info exists ::env(JOVAR_FRAMES)] && [string is integer -strict $::env(JOVAR_FRAMES)]} {
    set ::offscreenFrames $::env(JOVAR_FRAMES)
}
set ::offscreenShots [list $::offscreenFrames "user:Jovar/jovar_offscreen.png"]
if {[info exists ::env(JOVAR_SHOTS)]} {
    set ::offscreenShots $::env(JOVAR_SHOTS)
}
if {[info exists ::env(JOVAR_STEP)] && [string is double -strict $::env(JOVAR_STEP)]} {
    /sys/servers/time.lockdeltat $::env(JOVAR_STEP)
}
set ::offscreenFrame 0

proc OnWorldFrame {} {
    incr ::offscreenFrame
    foreach {frame file} $::offscreenShots {
        if {$frame == $::offscreenFrame} {
            if {[/sys/servers/gfx.savescreenshot $file]} {
                puts "jovar: screenshot of frame $frame in [/sys/servers/file2.manglepath $file]"
            } else {
                puts "jovar: no screenshot of frame $frame: [/sys/servers/file2.manglepath $file] could not be written"
            }
        }
    }
    if {$::offscreenFrame >= $::offscreenFrames} {
        exit
    }
}
