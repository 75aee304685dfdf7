# Run by the script host with "-fileserver zramfileserver": files the
# scripts write live in shared memory, and the engine's own `source` reads
# them back from there, while nothing reaches the disk.
source proj:tests/scripts/lib/check.tcl

check_eq zramfileserver [/sys/servers/file2.getclass] "file server class"

set node [/sys/servers/file2.createfilenode ramnode]
check {[$node.open temp:ramscript.tcl w]} "open for writing"
check {[$node.puts "set ::fromram 42\n"]} "write"
$node.close

set native [/sys/servers/file2.manglepath temp:ramscript.tcl]
check {![file exists $native]} "the script must not be on disk"

source temp:ramscript.tcl
check_eq 42 $::fromram "value set by the RAM script"
puts "ram files ok"
