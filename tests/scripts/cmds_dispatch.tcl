# The engine's Tcl commands as scripts use them: object.command words,
# argument and result conversion, the hierarchy commands and their errors.
source proj:tests/scripts/lib/check.tcl

# Object paths joined to command names by a dot.
new zenv /usr/cmds/e
/usr/cmds/e.seti 5
check_eq 5 [/usr/cmds/e.geti] "absolute path"
sel /usr/cmds
e.seti 6
check_eq 6 [e.geti] "relative path"
sel e
.seti 7
check_eq 7 [.geti] "dot word"
check_eq 7 [geti] "bare word"
check_eq int [gettype]
check_eq 7 [../e.geti] "parent-relative path"
check_eq 7 [./../../cmds/e.geti] "dots before the command dot"
sel /

# Values of every kind (an environment object keeps the type it was first given).
new zenv /usr/cmds/f
/usr/cmds/f.setf 0.1
check_eq 0.1 [/usr/cmds/f.getf] "float in shortest form"
new zenv /usr/cmds/b
/usr/cmds/b.setb yes
check_eq true [/usr/cmds/b.getb]
new zenv /usr/cmds/s
/usr/cmds/s.sets {a "b" $c [d]}
check_eq {a "b" $c [d]} [/usr/cmds/s.gets]
new zenv /usr/cmds/o
/usr/cmds/o.seto /usr/cmds
check_eq /usr/cmds [/usr/cmds/o.geto]
/usr/cmds/o.seto null
check_eq null [/usr/cmds/o.geto]
new zenv /usr/cmds/v
/usr/cmds/v.setf4 1 2.5 -3 0.1
check_eq {1.0 2.5 -3.0 0.1} [/usr/cmds/v.getf4] "several outputs form a list"
check_eq 4 [llength [/usr/cmds/v.getf4]]
check_eq {zenv zroot zobject} [/usr/cmds/e.getclasses] "a list output is the list itself"
check {[lsearch [/usr/cmds/e.getcmds] i_geti_v] >= 0}

# Engine commands inside procedures and with computed words.
proc twice {path} { return [expr {2 * [$path.geti]}] }
/usr/cmds/e.seti 21
check_eq 42 [twice /usr/cmds/e]
set obj /usr/cmds/e
check_eq 21 [$obj.geti]

# Errors.
check_eq "Object '/usr/none' does not exist." [check_error {/usr/none.geti}]
check_eq "Object '/usr/cmds/e' doesn't accept command 'nope'" [check_error {/usr/cmds/e.nope}]
check_eq "unknown command 'nosuchword'" [check_error {nosuchword 1 2}]
check_eq "No command." [check_error {/usr/cmds/e.}]
check_eq "Broken input args, object '/usr/cmds/e', command 'seti'" [check_error {/usr/cmds/e.seti}]
check_eq "Broken input args, object '/usr/cmds/e', command 'seti'" [check_error {/usr/cmds/e.seti 1 2}]
check_eq "Broken input args, object '/usr/cmds/e', command 'seti'" [check_error {/usr/cmds/e.seti abc}]
check_eq "Broken input args, object '/usr/cmds/o', command 'seto'" [check_error {/usr/cmds/o.seto /usr/none}]
check_eq 21 [/usr/cmds/e.geti] "failed calls leave the value"
check_eq "Syntax is 'name = new class name'" [check_error {new zenv}]
check_eq "Syntax is 'dir'" [check_error {dir x}]
check_eq "Object '/' cannot be deleted." [check_error {delete /}]

# Tcl's own library procedures still load on first use.
check_eq 2 [tcl_wordBreakAfter "ab cd" 0]

# The hierarchy commands.
sel /usr/cmds
new zroot g
check_eq "e f b s o v g " [dir]
check_eq /usr/cmds [psel]
delete g
check_eq 0 [exists g]
check_eq 1 [exists /usr/cmds/e]
puts "cmds_dispatch: 100% done"
