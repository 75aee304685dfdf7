# An AI state of the health bar component ("jhealthbarcomponent"): the GUI
# label "player_health" shows the player's "curRelativeHP" (0 to 1) as a
# whole percentage; once the player is dead (no "isAlive") the label
# "player_status", made then in the same window across the middle of the
# screen, says so and how to quit. Run with the component's path as
# $component; the label is looked for in the GUI's current root window,
# then under the root.
set e [$component.gettargetentity]
set h [$e.getvarhandlebyname curRelativeHP]
if {![$e.isvarvalid $h]} {
    return
}
set label /player_health
set gui /sys/servers/gui
# getrootwindow answers ":null:" while there is no root window.
if {[exists $gui] && [$gui.getrootwindow] != ":null:"} {
    set label "[$gui.getrootpath]/[$gui.getrootwindow]/player_health"
}
if {![exists $label]} {
    return
}
if {![$e.isvarvalid [$e.getvarhandlebyname isAlive]]} {
    set status "[file dirname $label]/player_status"
    if {[string index $status end] == "/"} {
        set status "/player_status"
    }
    if {![exists $status]} {
        new zguitextlabel $status
        $status.setrect 0.2 0.8 0.4 0.5
        $status.setalignment center
        $status.settext "You are dead.  Press Esc to quit."
    }
}
set hp [$e.getf $h]
if {$hp < 0.0} {
    set hp 0.0
} elseif {$hp > 1.0} {
    set hp 1.0
}
set text [expr {round(100.0 * $hp)}]
if {[$label.gettext] != $text} {
    $label.settext $text
}
