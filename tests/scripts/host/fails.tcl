# A script that fails: the script host must exit non-zero for it.
source proj:tests/scripts/lib/check.tcl
puts "before the failing check"
check {1 + 1 == 3} "arithmetic"
puts "never printed"
