# A world script as the application runs it: sectors, entities, components
# and servers under the entity manager, ids reused oldest first, refused
# classes and names, the game clock's global and AI states from files.
source proj:tests/scripts/lib/check.tcl

new zvariableserver /sys/servers/variable
set em [new jentitymanager /sys/servers/entity]
check_eq /sys/servers/entity $em
check_eq 1 [exists /sys/servers/entity/utilities/entityuidserver]
check_eq 1 [exists /sys/servers/entity/utilities/entityoctree]

# Sectors and entities; ids are reused oldest first.
set outside [$em.newsector outside]
set cave [$em.newsector cave]
check_eq /sys/servers/entity/sectors/outside $outside
set e0 [$em.newentity hero $outside 0 0 0 2 2 2]
set e1 [$em.newentity rock $cave 5 0 0 1 1 1]
set e2 [$em.newentity tree $outside 9 0 0 1 4 1]
check_eq /sys/servers/entity/entities/2 $e2
check_eq hero [$e0.getentityname]
check_eq $cave [$e1.getsector]
$e1.setsector $outside
check_eq $outside [$e1.getsector]
check_eq :null: [$em.newentity ghost /nowhere 0 0 0 1 1 1] "no sector, no entity"
check_eq :null: [$em.newentity ghost /sys/servers/entity 0 0 0 1 1 1] "not a sector"
check_eq true [$em.delentity 1]
check_eq true [$em.delentity 0]
check_eq false [$em.delentity 0]
check_eq /sys/servers/entity/entities/1 [$em.newentity again $cave 0 0 0 1 1 1]
check_eq /sys/servers/entity/entities/0 [$em.newentity again2 $cave 0 0 0 1 1 1]
check_eq /sys/servers/entity/entities/3 [$em.newentity fresh $cave 0 0 0 1 1 1]

# Entity variables and transforms.
set speed [$e2.getvarhandlebyname speed]
$e2.setf $speed 2.5
check {[$e2.getf $speed] == 2.5}
check_eq 0 [$e2.geti $speed]
$e2.remvariable $speed
check_eq false [$e2.isvarvalid $speed]
$e2.setposition 1 2 3
$e2.transxyz 0 0 1
check_eq "1.0 2.0 4.0" [$e2.getposition]

# Servers and components: only entity servers and component derivatives.
set world [$em.newserver jworldserver world]
set scripting [$em.newserver jscriptingserver scripting]
$em.newserver jaiserver ai
check_eq 1 [exists /sys/servers/entity/servers/world]
check_eq 1 [exists /sys/servers/entity/servers/scripting]
$em.newserver jsector notaserver
check_eq 0 [exists /sys/servers/entity/servers/notaserver]
$em.newcomponent jcomponent base
check_eq 0 [exists /sys/servers/entity/components/base]
$em.newcomponent zroot plain
check_eq 0 [exists /sys/servers/entity/components/plain]
$em.newcomponent nosuchclass what
check_eq 0 [exists /sys/servers/entity/components/what]

# The game clock: Open set it to 0; settime writes it as given.
set gt [$em.getvarhandlebyname gameTime]
check {[$em.getglobalfloat $gt] == 0.0}
$world.settime 30
check {[$em.getglobalfloat $gt] == 30.0}
$world.setdaylength 0
$world.setdaylength -3
$world.setdaylength 12

# Globals of every kind.
set h [$em.getvarhandlebyname score]
$em.setglobalint $h 7
check_eq 7 [$em.getglobalint $h]
check {[$em.getglobalfloat $h] == 0.0} "an Int read as Float is refused"
check {[$em.getglobalfloat [$em.getvarhandlebyname neverset]] == 0.0}

# An AI component with a state from a file.
set state [file join [pwd] entity_world_idle.tcl]
set f [open $state w]
chan puts $f {lappend ::ran [$component.getpriority]}
close $f
set brain [$em.newcomponent jaicomponent brain]
$brain.addstate $state idle
set procname [string map {/ "" . "" : "" " " ""} [file rootname $state]]
check_eq component [info args $procname]
$brain.setpriority -1
check_eq 0 [$brain.getpriority]
$brain.setpriority 2
check_eq 2 [$brain.getpriority]
$e2.addcomponent brain
check_eq true [$brain.settargetentity $e2]
check_eq false [$brain.settargetentity $e1]
$brain.setgroup idle
check_eq [$em.getvarhandlebyname idle] [$e2.geti [$e2.getvarhandlebyname aiCurGroup]]
$procname $brain
check_eq 2 $::ran
check_eq false [$em.delcomponent brain] "still attached"
$em.delentity 2
check_eq 0 [exists /sys/servers/entity/components/brain]
check_eq true [$em.delserver world]
check_eq 0 [exists /sys/servers/entity/servers/world]
file delete $state
delete $em
puts "entity world done"
