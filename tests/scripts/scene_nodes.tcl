# The scene classes as scripts reach them through the script host: the
# scene and shadow servers' switches, and a node tree of every node class
# built, queried, saved and loaded back.
source proj:tests/scripts/lib/check.tcl

new zvariableserver /sys/servers/variable
set shadow [new zshadowserver2 /sys/servers/shadow2]
check_eq true [$shadow.getenableshadows]
check_eq true [$shadow.getusezfail]
$shadow.setenableshadows false
check_eq false [$shadow.getenableshadows]

set scene [new zsceneserver /sys/servers/scene]
$scene.setrenderpathfilename proj:data/shaders/renderpath.xml
check_eq proj:data/shaders/renderpath.xml [$scene.getrenderpathfilename]
check_eq true [$scene.getocclusionquery]
$scene.setocclusionquery false
$scene.setobeylightlinks true
$scene.setrenderdebug true
check_eq false [$scene.getocclusionquery]
check_eq true [$scene.getobeylightlinks]
check_eq true [$scene.getrenderdebug]

new ztransformnode /usr/scene
sel /usr/scene
.setposition 0 1 0
.seteuler 0 45 0
check_eq "0.0 45.0 0.0" [.geteuler]
new zscenenode plain
plain.setrenderpri 3
check_eq 3 [plain.getrenderpri]
new zanimator anim
check_eq time [anim.getchannel]
check_eq loop [anim.getlooptype]
new zabstractshadernode shaded
shaded.setfloat Intensity0 0.5
check_eq 0.5 [shaded.getfloat Intensity0]
new zmaterialnode mat
mat.setshader static
check_eq static [mat.getshader]
new zshapenode cube
cube.setshader static
cube.setmesh proj:data/meshes/cube.zvx2
cube.settexture DiffMap0 proj:data/textures/checker.tga
cube.addanimator ../anim
check_eq proj:data/meshes/cube.zvx2 [cube.getmesh]
check_eq 1 [cube.getnumanimators]
new zswingshapenode grass
grass.setswingangle 30
grass.setswingtime 2
check_eq 30.0 [grass.getswingangle]
check_eq 2.0 [grass.getswingtime]
new zlightnode sun
sun.settype Directional
sun.setcastshadows true
check_eq Directional [sun.gettype]
check_eq true [sun.getcastshadows]
sel /

/usr/scene.saveas temp:scene_nodes_test.n2
new zroot /loaded
sel /loaded
get temp:scene_nodes_test.n2
sel /
check_eq Directional [/loaded/scene_nodes_test/sun.gettype]
check_eq 30.0 [/loaded/scene_nodes_test/grass.getswingangle]
check_eq static [/loaded/scene_nodes_test/cube.getshader]
check_eq "0.0 45.0 0.0" [/loaded/scene_nodes_test.geteuler]
puts "scene nodes ok"
