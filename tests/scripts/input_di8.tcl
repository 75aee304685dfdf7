# The DirectInput input server from a script: the script host knows its
# class, it is an input server with the base server's commands at the
# application's path, and it goes away cleanly without having been opened.
source proj:tests/scripts/lib/check.tcl

set is [new zdi8server /sys/servers/input]
check_eq /sys/servers/input $is
check_eq zdi8server [$is.getclass]
check_eq true [$is.isa zinputserver]

$is.setmousefactor 2.5
check_eq 2.5 [$is.getmousefactor]
$is.setmouseinvert true
check_eq true [$is.getmouseinvert]
$is.beginmap
check_eq true [$is.map keyb0:esc.down Quit]
$is.endmap
check_eq false [$is.getbutton Quit]
check_eq "devid=65536 type=1 key=12" [/sys/share/input/devs/keyb0/channels/esc.gets]
check_eq 0 [exists /sys/share/input/devs/relmouse0]

delete $is
check_eq 0 [exists /sys/servers/input]
check_eq 0 [exists /sys/share/input]
