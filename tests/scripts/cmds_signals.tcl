# "emit" and "post" from a script: signals added and bound by script,
# emitted at once or queued in the signal server.
source proj:tests/scripts/lib/check.tcl

new zroot /usr/sig/emitter
new zenv /usr/sig/target
/usr/sig/target.seti 0
check_eq true [/usr/sig/emitter.addsignal v_onhit_i HITS]
check_eq true [/usr/sig/emitter.bindsignal onhit /usr/sig/target seti 0]

emit /usr/sig/emitter.onhit 25
check_eq 25 [/usr/sig/target.geti] "emit runs the binding"
sel /usr/sig/emitter
emit .onhit 26
check_eq 26 [/usr/sig/target.geti]
sel /

check_eq "Object '/usr/sig/emitter' doesn't accept signal 'onmiss'" [check_error {emit /usr/sig/emitter.onmiss 1}]
check_eq "Broken input args, object '/usr/sig/emitter', signal 'onhit'" [check_error {emit /usr/sig/emitter.onhit}]
check_eq "Syntax is 'emit object.signal ?args?'" [check_error {emit}]
check_eq "Syntax is 'post time object.command ?args?'" [check_error {post 1}]

# "post" needs a signal server; without one it says so.
if {[exists /sys/servers/signal] || ![catch {new zsignalserver /sys/servers/signal}]} {
    post 0 /usr/sig/emitter.onhit 30
    post 0 /usr/sig/target.seti 31
    check_eq 26 [/usr/sig/target.geti] "posted commands wait for the signal server"
} else {
    check_eq "Signal server not available, object '/usr/sig/emitter', command/signal 'onhit'" \
        [check_error {post 0 /usr/sig/emitter.onhit 30}]
}
check_eq "Object '/usr/sig/emitter' doesn't accept signal 'onmiss'" [check_error {post 0 /usr/sig/emitter.onmiss 1}]
