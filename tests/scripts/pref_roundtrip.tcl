# Preferences from a script: values written through one preference server
# are read back by a new one (the store survives a restart), and a missing
# vector reads as zeros instead of ending the program.
source proj:tests/scripts/lib/check.tcl

proc open_store {path} {
    new zwin32prefserver $path
    $path.setcompanyname "Tallowmere Works"
    $path.setapplicationname "Script Test"
    check {[$path.open]} "open $path"
}

open_store /usr/pref1
check {[/usr/pref1.writestring name "Ada \$x \[1\]"]}
check {[/usr/pref1.writeint count 7]}
check {[/usr/pref1.writevector3 pos 1 2 3]}
/usr/pref1.close
delete /usr/pref1

open_store /usr/pref2
check_eq "Ada \$x \[1\]" [/usr/pref2.readstring name] "string"
check_eq 7 [/usr/pref2.readint count] "int"
check_eq {1.0 2.0 3.0} [/usr/pref2.readvector3 pos] "vector3"
check_eq {0.0 0.0 0.0} [/usr/pref2.readvector3 missing] "missing vector"
check_eq "" [/usr/pref2.readstring missing] "missing string"
/usr/pref2.close
puts "preferences ok"
