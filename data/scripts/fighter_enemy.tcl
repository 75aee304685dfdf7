# The second fighter's AI state: it stands where it is and keeps control
# while alive; a script presses its attack by setting "MovePrimaryAction".
set em /sys/servers/entity
set ent [$component.gettargetentity]
if {[$ent.geti [$em.getvarhandlebyname isAlive]] != 0} {
    $ent.seti [$em.getvarhandlebyname isControllable] 1
}
