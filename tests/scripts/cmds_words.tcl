# Resolved words as scripts meet them: after its first call an object.command
# word is a command of its own, yet it answers exactly as "unknown" would.
source proj:tests/scripts/lib/check.tcl

new zenv /usr/words/a/e
new zenv /usr/words/b/e
/usr/words/a/e.seti 1
/usr/words/b/e.seti 2
check_eq 1 [/usr/words/a/e.geti]
check_eq /usr/words/a/e.geti [info commands /usr/words/a/e.geti] "a used word is listed by info commands"

# The working object decides what a relative word names, every time.
sel /usr/words/a
check_eq 1 [e.geti]
sel /usr/words/b
check_eq 2 [e.geti] "same word, other working object"
sel /

# Deleting and renaming objects.
delete /usr/words/a/e
check_eq "Object '/usr/words/a/e' does not exist." [check_error {/usr/words/a/e.geti}]
new zenv /usr/words/a/e
/usr/words/a/e.seti 3
check_eq 3 [/usr/words/a/e.geti] "a new object at the path"
/usr/words/a/e.setname f
check_eq "Object '/usr/words/a/e' does not exist." [check_error {/usr/words/a/e.geti}]
check_eq 3 [/usr/words/a/f.geti]

# A proc of the user under the word wins; without it the engine answers again.
proc /usr/words/b/e.geti {} { return mine }
check_eq mine [/usr/words/b/e.geti]
rename /usr/words/b/e.geti {}
check_eq 2 [/usr/words/b/e.geti]

# Computed words in a loop leave a bounded number of commands behind.
for {set i 0} {$i < 1200} {incr i} {
    set w "[string repeat / [expr {1 + $i % 30}]]usr[string repeat / [expr {1 + $i / 30}]]words/b/e.geti"
    check_eq 2 [$w]
}
check {[llength [info commands *e.geti]] <= 1024} "bounded words"
puts "cmds_words: 100% done"
