#-------------------------------------------------------------------------------
#   stdlight.tcl
#
#   The standard light stage ("home:bin/stdlight.tcl"): one white light up
#   and to the side of the origin, built under $lightRoot (default
#   /usr/stage). The demo world sources it for its light.
#-------------------------------------------------------------------------------
if {![info exists lightRoot]} {
    set lightRoot /usr/stage
}
set cwd [psel]
new ztransformnode $lightRoot
sel $lightRoot
new zlightnode light
sel light
.settype "Point"
.setvector LightDiffuse 1.0 1.0 1.0 1.0
.setvector LightSpecular 1.0 1.0 1.0 1.0
.setvector LightAmbient 0.25 0.25 0.3 1.0
.setposition 4.0 8.0 6.0
.setfloat LightRange 100.0
sel $cwd
