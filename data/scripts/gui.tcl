#-------------------------------------------------------------------------------
#   gui.tcl
#
#   The GUI server's start-up procedures. The start-up script sources this
#   file; the GUI server runs OnGuiServerOpen when it opens (with the system
#   root window as its root window) and OnGuiServerClose when it closes.
#
#   The skin data is made by the build (tools/zguiskingen): the brush atlas
#   "textures:gui/skin.png", the brush lines "textures:gui/skin.tcl", the
#   texture "textures:gui/white.png" and the sound "sounds:gui/buttonclick.wav".
#-------------------------------------------------------------------------------

#-------------------------------------------------------------------------------
#   Fills the skin at path $skin with the default look.
#-------------------------------------------------------------------------------
proc zguiFillSkin {skin titleR titleG titleB} {
    set cwd [psel]
    sel $skin
    .settextureprefix "textures:gui/"
    .settexturepostfix ".png"
    # Opaque windows: an open window hides whatever lies behind it (only
    # the fade-in and fade-out pass through alpha).
    .setactivewindowcolor 1.0 1.0 1.0 1.0
    .setinactivewindowcolor 0.85 0.85 0.85 1.0
    .settitletextcolor $titleR $titleG $titleB 1.0
    .setbuttontextcolor 0.05 0.05 0.1 1.0
    .setlabeltextcolor 0.05 0.05 0.1 1.0
    .setentrytextcolor 0.0 0.0 0.0 1.0
    .settextcolor 0.05 0.05 0.1 1.0
    .setmenutextcolor 0.05 0.05 0.1 1.0
    .setwindowborder 0.005 0.005 0.005 0.005
    .setwindowfont "GuiDefault"
    .setbuttonfont "GuiSmall"
    .setlabelfont "GuiSmall"
    .beginbrushes
    source "textures:gui/skin.tcl"
    .endbrushes
    .setsound "ButtonClick" "sounds:gui/buttonclick.wav"
    sel $cwd
}

#-------------------------------------------------------------------------------
#   Builds the system skin, the user skin and the tooltip.
#-------------------------------------------------------------------------------
proc OnGuiServerOpen {} {
    set gui /sys/servers/gui
    set cwd [psel]

    set system [$gui.newskin "system"]
    zguiFillSkin $system 1.0 1.0 1.0
    $gui.setsystemskin $system

    set user [$gui.newskin "default"]
    zguiFillSkin $user 1.0 1.0 0.9
    $gui.setskin $user

    # The tooltip lives directly under the GUI root.
    sel [$gui.getrootpath]
    new zguitooltip Tooltip
    sel Tooltip
    .setfont "GuiSmall"
    .setdefaultbrush "tooltip"
    .setalignment "left"
    .hide
    sel $cwd

    # The dock of the system GUI, in the system root window (the current
    # root window while this runs). Its buttons are placed when its
    # rectangle is set while it is shown.
    sel [$gui.getrootpath]
    sel [$gui.getrootwindow]
    new zguidockwindow Dock
    Dock.show
    eval Dock.setrect [Dock.getrect]
    sel $cwd
}

#-------------------------------------------------------------------------------
#   Removes what OnGuiServerOpen made under the GUI root.
#-------------------------------------------------------------------------------
proc OnGuiServerClose {} {
    set root [/sys/servers/gui.getrootpath]
    if {[exists "$root/Tooltip"]} {
        delete "$root/Tooltip"
    }
}

#-------------------------------------------------------------------------------
#   zguiFindWidget obj name
#   The first object of that name below obj, depth first; "" when none.
#-------------------------------------------------------------------------------
proc zguiFindWidget {obj name} {
    foreach c [$obj.getchildren] {
        if {[$c.getname] == $name} { return $c }
        set f [zguiFindWidget $c $name]
        if {$f != ""} { return $f }
    }
    return ""
}

#-------------------------------------------------------------------------------
#   zguiScreenPos widget fx fy
#   The point of a widget on the screen at the fractions fx and fy of its
#   width and height: its rectangle (getrect gives x0 x1 y0 y1) moved by the
#   corners of the widgets it lies in.
#-------------------------------------------------------------------------------
proc zguiScreenPos {w fx fy} {
    lassign [$w.getrect] x0 x1 y0 y1
    set x [expr {$x0 + ($x1 - $x0) * $fx}]
    set y [expr {$y0 + ($y1 - $y0) * $fy}]
    for {set p [$w.getparent]} {$p != "" && [$p.isa zguiwidget]} {set p [$p.getparent]} {
        lassign [$p.getrect] px - py
        set x [expr {$x + $px}]
        set y [expr {$y + $py}]
    }
    return [list $x $y]
}
