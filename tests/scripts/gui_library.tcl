# Library widgets from a script: the tabbed layout, ticker and slide show
# commands reach their objects through the script host, and arguments that
# would size or index outside the tabs are refused without stopping the
# program. A GUI server (not opened) carries the widgets' events.
source proj:tests/scripts/lib/check.tcl

new zguiserver /sys/servers/gui

set tabs [new zguitabbedlayout /usr/lib/tabs]
check_eq zguitabbedlayout [$tabs.getclass]
check_eq true [$tabs.isa zguiformlayout]
check_eq 0 [$tabs.getnumtabs]
$tabs.setnumtabs 3
check_eq 3 [$tabs.getnumtabs]
check_eq $tabs/TabButton1 [$tabs.gettabbuttonat 1]
check_eq zguicheckbutton [[$tabs.gettabbuttonat 1].getclass]
check_eq $tabs/ChildForm2 [$tabs.getchildlayoutat 2]
check_eq zguiformlayout [[$tabs.getchildlayoutat 2].getclass]
$tabs.setactivetab 2
check_eq 2 [$tabs.getactivetab]
check_eq true [$tabs/TabButton2.getstate]
check_eq false [$tabs/TabButton0.getstate]
check_eq true [$tabs/ChildForm2.isshown]
check_eq false [$tabs/ChildForm0.isshown]

# Refused: no tabs, too many tabs, indices outside the tabs.
$tabs.setnumtabs 0
$tabs.setnumtabs 65
check_eq 3 [$tabs.getnumtabs]
$tabs.setactivetab 3
$tabs.setactivetab -1
check_eq 2 [$tabs.getactivetab]
check_eq null [$tabs.gettabbuttonat 3]
check_eq null [$tabs.getchildlayoutat -1]
# New tabs replace the old ones.
$tabs.setnumtabs 2
check_eq 0 [exists $tabs/TabButton2]
check_eq 1 [exists $tabs/ChildForm1]

set ticker [new zguitickerwidget /usr/lib/ticker]
check_eq true [$ticker.isa zguitextlabel]
check {[$ticker.getscrollspeed] == 3}
$ticker.setscrollspeed 0.5
check_eq 0.5 [$ticker.getscrollspeed]
$ticker.setscrollspeed 0
$ticker.setscrollspeed -2
check_eq 0.5 [$ticker.getscrollspeed]
$ticker.settext "Scrolling news"
$ticker.restart
check_eq "Scrolling news" [$ticker.gettext]

set show [new zguislideshow /usr/lib/show]
check_eq true [$show.isa zguiwidget]
foreach cmd {setinterval setloopmode addpicture removeallpictures} {
    check {[lsearch [$show.getcmds] *_${cmd}_*] >= 0} "slide show command $cmd"
}
$show.setinterval 4
$show.setinterval -1
$show.setloopmode false
$show.addpicture button_n
$show.addpicture button_h
$show.removeallpictures
# Hiding a show that never made its slides releases nothing.
$show.hide
check_eq false [$show.isshown]

foreach cls {zguibar zguicanvas zguicolorlabel zguicolorpicker zguicategorybrowser zguicoloradjust
             zguicolorslidergroup zguidiagramcanvas zguitexttable zguislide zguifadeouttextlabel
             zguitextureview} {
    set o [new $cls /usr/lib/$cls]
    check_eq $cls [$o.getclass]
    delete $o
}

delete /usr/lib
delete /sys/servers/gui
