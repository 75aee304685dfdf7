#-------------------------------------------------------------------------------
#   stdinput.tcl
#
#   The input bindings ("home:bin/stdinput.tcl"), run after the input server
#   opens. It maps every input state the entity input server polls each
#   frame: the system keys, the movement and look keys (pressed and released),
#   the mouse buttons and the mouse movement sliders.
#-------------------------------------------------------------------------------
set input /sys/servers/input
$input.beginmap

# System keys.
$input.map keyb0:esc.down             Quit
$input.map keyb0:f1.down              Console
$input.map keyb0:f12.down             Screenshot
$input.map keyb0:tab.down             ToggleControlMode
$input.map keyb0:f2.down              "script:/sys/servers/gui.togglesystemgui"

# Mouse buttons: actions in game mode (one a click, so that a quick click
# counts too), clicks in GUI mode.
$input.map mouse0:btn0.down           PrimaryAction
$input.map mouse0:btn0.up             PrimaryActionUp
$input.map mouse0:btn1.down           SecondaryAction
$input.map mouse0:btn1.up             SecondaryActionUp

# Movement.
$input.map keyb0:w.pressed            MoveForward
$input.map keyb0:w.up                 MoveForwardUp
$input.map keyb0:s.pressed            MoveBackward
$input.map keyb0:s.up                 MoveBackwardUp
$input.map keyb0:a.pressed            MoveLeft
$input.map keyb0:a.up                 MoveLeftUp
$input.map keyb0:d.pressed            MoveRight
$input.map keyb0:d.up                 MoveRightUp
$input.map keyb0:space.pressed        MoveJump
$input.map keyb0:space.up             MoveJumpUp
$input.map keyb0:shift.pressed        MoveGuard
$input.map keyb0:shift.up             MoveGuardUp
$input.map keyb0:c.down               ModeToggleCombat
$input.map keyb0:c.up                 ModeToggleCombatUp

# Looking around: the relative motion of the mouse (its sliders); zooming
# one step a wheel notch (away from the user in, towards the user out) or a
# press of Page Up (in) or Page Down (out).
$input.map relmouse0:-x               MouseLeft
$input.map relmouse0:+x               MouseRight
$input.map relmouse0:-y               MouseUp
$input.map relmouse0:+y               MouseDown
$input.map relmouse0:+zbtn.down       LookZoomIn
$input.map relmouse0:-zbtn.down       LookZoomOut
$input.map keyb0:prior.down           LookZoomIn
$input.map keyb0:prior.up             LookZoomInUp
$input.map keyb0:next.down            LookZoomOut
$input.map keyb0:next.up              LookZoomOutUp

$input.endmap
