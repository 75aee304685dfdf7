# An input binding script like the application's: keys and buttons to named
# states that the frame loop polls, and a key that runs a script command.
set input /sys/servers/input

$input.setdoubleclicktime 0.4
$input.beginmap
$input.map keyb0:esc.down Quit
$input.map keyb0:tilde.down Console
$input.map keyb0:w.pressed MoveForward
$input.map keyb0:up.pressed MoveForward
$input.map keyb0:w.down MoveForwardUp
$input.map keyb0:s.pressed MoveBackward
$input.map mouse0:btn0.down PrimaryAction
$input.map mouse0:btn0.double Recenter
$input.map keyb0:f12.down "script:incr ::screenshots"
$input.endmap
