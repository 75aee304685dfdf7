# The input server's script commands as the application's scripts use them:
# the published window devices, declaring mappings, refused texts, settings.
source proj:tests/scripts/lib/check.tcl

set is [new zinputserver /sys/servers/input]
check_eq /sys/servers/input $is

# The window devices and their channels.
check_eq "Keyboard 0" [/sys/share/input/devs/keyb0/inst_name.gets]
check_eq "devid=65536 type=1 key=12" [/sys/share/input/devs/keyb0/channels/esc.gets]
check_eq "devid=131072 type=6 btn=0" [/sys/share/input/devs/mouse0/channels/btn0.gets]

# Declaring mappings; every state gets its placeholder object.
$is.beginmap
check_eq true [$is.map keyb0:esc.down Quit]
check_eq true [$is.map keyb0:space.pressed Jump]
check_eq true [$is.map mouse0:btn0.double "script:set ::clicked 1"]
check_eq false [$is.map keyb0esc.down Quit] "no ':'"
check_eq false [$is.map keyb0:nokey.down Quit] "unknown channel"
check_eq false [$is.map keyb0:esc.down a/b] "state name with '/'"
check_eq true [$is.map keyb0:esc.nonsense Quit] "unknown modifier"
$is.endmap
check_eq 1 [exists /sys/share/input/states/Quit]
check_eq 1 [exists /sys/share/input/states/Jump]
check_eq 0 [exists /sys/share/input/states/a]

# States answer before any frame ran.
check_eq false [$is.getbutton Quit]
check {[$is.getslider Jump] == 0.0}
check_eq false [$is.getbutton NoSuchState]

# Commands out of order only log; the declaration still works afterwards.
check_eq false [$is.map keyb0:esc.down Quit] "map outside beginmap"
$is.endmap
$is.beginmap
$is.beginmap
check_eq true [$is.map keyb0:esc.down Quit]
$is.endmap

# Settings.
check {[$is.getlongpressedtime] == 1.0}
check {[$is.getdoubleclicktime] == 0.5}
$is.setlongpressedtime 1.5
$is.setdoubleclicktime -2
check {[$is.getlongpressedtime] == 1.5}
check {[$is.getdoubleclicktime] == 0.5} "a negative time is refused"
$is.setmousefactor 0.5
check {[$is.getmousefactor] == 0.5}
$is.setmouseinvert true
check_eq true [$is.getmouseinvert]
check_eq false [$is.islogging]
$is.startlogging
check_eq true [$is.islogging]
$is.stoplogging
check_eq false [$is.islogging]
check_eq 2 [llength [$is.getmousepos]]

delete $is
check_eq 0 [exists /sys/servers/input]
check_eq 0 [exists /sys/share/input]
