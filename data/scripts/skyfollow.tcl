#-------------------------------------------------------------------------------
#   skyfollow.tcl
#
#   An AI state of the demo world's sky entity (component "skyFollow", made
#   by sky.tcl): puts the entity where the camera entity named by its String
#   variable "skyCamera" stands, so that the sky's domes, drawn around the
#   entity, surround the eye wherever it goes and the sky looks the same all
#   over the world. Runs after whatever places the camera in the frame (its
#   component's priority is 1). Run with the component's path as $component.
#-------------------------------------------------------------------------------
set sky [$component.gettargetentity]
set cam [$sky.gets [$sky.getvarhandlebyname skyCamera]]
if {$cam eq "" || ![exists $cam]} {
    return
}
$sky.setposition {*}[$cam.getposition]
