# The scriptable ODE objects through the script host: a world, a body
# falling in it, a hinge holding a second body, refused values logged
# instead of ending the process.
source proj:tests/scripts/lib/check.tcl

set w [new zopendeworld /phys/world]
$w.SetGravity 0 -10 0
check_eq {0.0 -10.0 0.0} [$w.GetGravity]
check_eq 20 [$w.GetQuickStepNumIterations]

set b [new zopendebody /phys/ball]
$b.Create $w
$b.SetSphereMassTotal 2 0.5
$b.SetPosition 0 5 0
for {set i 0} {$i < 10} {incr i} { $w.Step 0.01 }
set y [lindex [$b.GetPosition] 1]
check {$y < 5.0 && $y > 4.9} "fell a little"
check {abs([lindex [$b.GetLinearVel] 1] + 1.0) < 1e-4} "at 1 m/s after 0.1 s"

# Values ODE would stop on are refused and logged; the state stays.
$b.SetSphereMassTotal 0 1
$b.SetCapsuleMass 1 7 1 1
$b.SetQuaternion 0 0 0 0
$w.Step 0
check {abs([lindex [$b.GetLinearVel] 1] + 1.0) < 1e-4} "unchanged by refused calls"

set door [new zopendebody /phys/door]
$door.Create $w
$door.SetBoxMassTotal 5 1 2 0.1
set h [new zopendehingejoint /phys/hinge]
$h.Create $w
$h.AttachTo $door none
$h.SetAnchor 0 0 0
$h.SetAxis 0 1 0
check_eq {hinge} [$h.GetJointType]
check_eq $door [$h.GetBodyName 0]
check_eq none [$h.GetBodyName 1]
$w.Step 0.01
check {abs([lindex [$door.GetPosition] 1]) < 1e-3} "held by the hinge"
check_eq true [$door.IsEnabled]

# Destroying the world first leaves the others without handles, and that is clean.
delete $w
delete $h
delete $b
delete $door
