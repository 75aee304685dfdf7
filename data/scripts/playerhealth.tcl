# An AI state of the health bar component ("jhealthbarcomponent"): the GUI
# label "player_health" shows the player's "curRelativeHP" (0 to 1) as a
# whole percentage. Run with the component's path as $component; the label
# is looked for in the GUI's current root window, then under the root.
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
