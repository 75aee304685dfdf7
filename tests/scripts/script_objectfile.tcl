# A tree saved as a Tcl object file through the persistence server and loaded
# back with "get": names, nesting and values (including texts with Tcl's
# special characters) come back unchanged.
source proj:tests/scripts/lib/check.tcl

check_eq 1 [exists /sys/servers/persist] "persistence server"

new zroot /usr/save/tree/inner/deep
new zenv /usr/save/tree/count
new zenv /usr/save/tree/inner/label
new zenv /usr/save/tree/ratio
/usr/save/tree/count.seti 42
set text {say "hi" to $name [now] \ ok}
/usr/save/tree/inner/label.sets $text
/usr/save/tree/ratio.setf 0.1

set tmpdir [expr {[info exists env(TMPDIR)] ? $env(TMPDIR) : "/tmp"}]
set file [file join $tmpdir "zscripthost_[pid]_tree.n2"]
/usr/save/tree.saveas $file

# The file is a Tcl script with the header the loader reads.
set f [open $file r]
set lines [split [read -nonewline $f] \n]
close $f
check_eq "# ---" [lindex $lines 0]
check_eq {# $parser:ztclserver$ $class:zroot$} [lindex $lines 1]
check_eq "# Eof" [lindex $lines end]
check {[lsearch -exact $lines "\tsel ratio"] >= 0} "nested selection"
check {[lsearch -exact $lines "\t.setf 0.100000"] >= 0} "float text"

# Loading it rebuilds the tree under the current object, named after the file.
sel /usr
set loaded [get $file]
sel /
file delete $file
check_eq "/usr/zscripthost_[pid]_tree" $loaded
check_eq 42 [$loaded/count.geti]
check_eq $text [$loaded/inner/label.gets]
check {abs([$loaded/ratio.getf] - 0.1) < 1e-6} "float value"
check_eq 1 [exists $loaded/inner/deep]
sel $loaded
check_eq "inner count ratio " [dir]
sel /
