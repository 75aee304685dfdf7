# ---
# $parser:ztclserver$ $class:ztransformnode$
# ---
#   The standard light stage ("home:bin/stdlight.tcl"), an object file: loaded
#   with zKernelServer::Load it becomes a transform node "stdlight" below the
#   current object (the node list loads it into /usr/scene/default) holding a
#   white point light "l" up and to the side of the origin. The scene control
#   window turns "stdlight" and colours "l".
new zlightnode l
sel l
.settype "Point"
.setvector "LightDiffuse" 1.000000 1.000000 1.000000 1.000000
.setvector "LightSpecular" 1.000000 1.000000 1.000000 1.000000
.setvector "LightAmbient" 0.250000 0.250000 0.300000 1.000000
.setposition 4.000000 8.000000 6.000000
.setfloat "LightRange" 100.000000
sel ..
# ---
# Eof
