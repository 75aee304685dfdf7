# Assertions for the Tcl test scripts; source it with
#   source proj:tests/scripts/lib/check.tcl
# A failed check raises a Tcl error, which fails the script and its test.

# Fails with `msg` unless the expression `cond` is true in the caller's scope.
proc check {cond {msg ""}} {
    if {![uplevel 1 [list expr $cond]]} {
        if {$msg eq ""} { set msg "check failed" }
        error "$msg: \{$cond\}"
    }
}

# Fails unless `actual` equals `expected` as strings.
proc check_eq {expected actual {msg ""}} {
    if {$expected ne $actual} {
        error "$msg: expected '$expected', got '$actual'"
    }
}

# Fails unless `script` raises an error; returns the error message.
proc check_error {script {msg ""}} {
    if {![catch {uplevel 1 $script} result]} {
        error "$msg: expected an error from {$script}, got '$result'"
    }
    return $result
}
