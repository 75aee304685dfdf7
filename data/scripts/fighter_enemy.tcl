# The state of the enemy fighters, run each frame before their AI's rules.
#
# Under the mobile AI ("jmobileaicomponent"): the animation states give an
# attack's lunge and a dodge roll speed overrides meant for fighters ten
# times this size (a drive of 2.3 to 10 a step up to 25 to 45, where these
# walk with 0.5 up to 2.5), which would fling the fighter and whoever it
# hits off the ground. They are held to a fifth of the fighter's own drive
# and speed limit ("movementSpeed", "movementMaxSpeed"): a lunge is a small
# step, and blow after blow does not shove the player off the ground.
#
# A calm enemy (the world built with ::jovarCalmEnemies, under the plain
# AI component): it stands where it is and keeps control while alive; a
# script presses its keys ("MovePrimaryAction", "ModeToggleCombat" ...).
set em /sys/servers/entity
set ent [$component.gettargetentity]
if {[$component.isa jmobileaicomponent]} {
    foreach {override own} {movementSpeedOverride movementSpeed movementMaxSpeedOverride movementMaxSpeed} {
        set h [$em.getvarhandlebyname $override]
        if {[$ent.isvarvalid $h]} {
            set cap [expr {0.2 * [$ent.getf [$em.getvarhandlebyname $own]]}]
            if {[$ent.getf $h] > $cap} {
                $ent.setf $h $cap
            }
        }
    }
    return
}
if {[$ent.geti [$em.getvarhandlebyname isAlive]] != 0} {
    $ent.seti [$em.getvarhandlebyname isControllable] 1
}
