# The Tcl server as the script host sets it up: assigns, source through the
# file server, the Tcl library and the hierarchy commands.
source proj:tests/scripts/lib/check.tcl

# The checks themselves must fail when they should.
check {[catch {check {1 == 2} "must fail"} msg] == 1}
check_eq "must fail: {1 == 2}" $msg
check {[catch {check_eq a b} msg] == 1}

# Tcl's own library is there.
check_eq 1970 [clock format 0 -gmt 1 -format %Y] "clock"

# Objects and the current working object.
check_eq / [psel]
set path [new zroot /usr/scripts/a]
check_eq /usr/scripts/a $path
new zroot /usr/scripts/b
sel /usr/scripts
check_eq "a b " [dir]
check_eq 1 [exists a]
check_eq 0 [exists nothing]
sel /
delete /usr/scripts/b
check_eq 0 [exists /usr/scripts/b]

# The host's own servers.
check_eq 1 [exists /sys/servers/script]
check_eq 1 [exists /sys/servers/file2]

# Variables of the script's own arguments.
check_eq 0 $argc
