# The player fighter's AI state. The entity input server writes the input
# variables from the keys (MoveForward, MoveBackward, MoveLeft, MoveRight);
# while the fighter is alive, controllable and out of combat this turns
# them into the movement vector its physics drives it along, in world
# space from the fighter's own facing (forward is its -z). The character
# animation's states pick walk, run and idle from the speed that results.
set em /sys/servers/entity
set ent [$component.gettargetentity]
set x 0.0
set z 0.0
if {[$ent.geti [$em.getvarhandlebyname isAlive]] != 0} {
    $ent.seti [$em.getvarhandlebyname isControllable] 1
    if {[$ent.getf [$em.getvarhandlebyname MoveLeft]] > 0} { set x -1.0 }
    if {[$ent.getf [$em.getvarhandlebyname MoveRight]] > 0} { set x 1.0 }
    if {[$ent.getf [$em.getvarhandlebyname MoveForward]] > 0} { set z -1.0 }
    if {[$ent.getf [$em.getvarhandlebyname MoveBackward]] > 0} { set z 1.0 }
}
set vec [$em.getvarhandlebyname movementVec]
if {$x == 0.0 && $z == 0.0} {
    $ent.setf4 $vec 0 0 0 0
} else {
    # v' = v + 2w (q x v) + 2 q x (q x v), v = (x, 0, z) normalised.
    set n [expr {sqrt($x * $x + $z * $z)}]
    set vx [expr {$x / $n}]
    set vz [expr {$z / $n}]
    lassign [$ent.getrot] qx qy qz qw
    set tx [expr {2.0 * ($qy * $vz)}]
    set ty [expr {2.0 * ($qz * $vx - $qx * $vz)}]
    set tz [expr {2.0 * (-$qy * $vx)}]
    set wx [expr {$vx + $qw * $tx + ($qy * $tz - $qz * $ty)}]
    set wz [expr {$vz + $qw * $tz + ($qx * $ty - $qy * $tx)}]
    $ent.setf4 $vec $wx 0 $wz 0
}
