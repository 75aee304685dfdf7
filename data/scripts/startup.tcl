#-------------------------------------------------------------------------------
#   startup.tcl
#
#   The application's start-up script ("home:bin/startup.tcl"). It is run
#   once before the display opens; the application then calls OnStartup and
#   OnGraphicsStartup. It sources the GUI procedures that the GUI server runs
#   when it opens and closes.
#-------------------------------------------------------------------------------

#-------------------------------------------------------------------------------
#   The assigns of the program's data, below the run folder's data/, and
#   the start of the terrain collider's build.
#-------------------------------------------------------------------------------
proc OnStartup {} {
    set fs /sys/servers/file2
    $fs.setassign data     "home:data/"
    $fs.setassign scripts  "home:data/scripts/"
    $fs.setassign textures "home:data/textures/"
    $fs.setassign meshes   "home:data/meshes/"
    $fs.setassign shaders  "home:data/shaders/"
    $fs.setassign sounds   "home:data/sounds/"
    $fs.setassign shapes   "home:data/shapes/"
    # The terrain's collider: its collision tree is built on a worker
    # thread while the program opens; the world script attaches it.
    source "home:data/scripts/terrain_body.tcl"
}

#-------------------------------------------------------------------------------
#   The render path of the scene server and the shape loader. The demo's
#   effects add nothing in a light's pass when the light is black, so the
#   scene server may skip the lit pass of the sun, which only casts the
#   shadows (the sky's light lights the world).
#-------------------------------------------------------------------------------
proc OnGraphicsStartup {} {
    /sys/servers/scene.setrenderpathfilename "shaders:renderpath.xml"
    /sys/servers/scene.setskipblacklights true
    if {![exists /sys/loaders/shapes]} {
        new jstdshapeloader /sys/loaders/shapes
    }
}

source "home:data/scripts/gui.tcl"
