# What a world script uses to see its world, as the application's packages
# register it: the shape, merged-mesh and other loaders, the merged-mesh
# registry, the visible collector and render server, the portal and
# level-of-detail shape components with their commands.
source proj:tests/scripts/lib/check.tcl

new zvariableserver /sys/servers/variable
set em [new jentitymanager /sys/servers/entity]

# Loaders and the merged-mesh registry.
new jstdshapeloader /sys/loaders/shapes
new jjmmloader /sys/loaders/jmm
new jjmtloader /sys/loaders/jmt
set jmm [new jjmmserver /sys/servers/jmm]
check_eq 1 [$jmm.addmesh proj:data/meshes/cube.zvx2 proj:tests/scripts/lib/cube_palette.tcl]
check_eq 2 [$jmm.addmesh proj:data/meshes/cube.zvx2 proj:tests/scripts/lib/cube_palette.tcl]
check_eq 0 [$jmm.addmesh proj:data/meshes/cube.obj proj:tests/scripts/lib/cube_palette.tcl] "unknown format"
check_eq 0 [$jmm.addmesh proj:data/meshes/none.zvx2 proj:tests/scripts/lib/cube_palette.tcl] "no such file"
check_eq 0 [$jmm.addmesh proj:data/meshes/cube.zvx2 proj:tests/scripts/lib/none.tcl] "no palette script"
check_eq 3 [$jmm.addmesh proj:data/meshes/cube.zvx2 proj:tests/scripts/lib/cube_palette.tcl] "refusals use no id"
# Palette commands outside a registration change nothing.
$jmm.beginjointpalette 3
$jmm.setjointindices 0 1 1 1 1 1 1 1 1

# Servers, in the order that lets the render server draw the collector's list of the same frame.
set hall [$em.newsector hall]
set cellar [$em.newsector cellar]
check_eq /sys/servers/entity/servers/visible [$em.newserver jvisiblecollector visible]
check_eq /sys/servers/entity/servers/render [$em.newserver jrenderserver render]

# The portal component and the message scripts send through it.
set portal [$em.newcomponent jportalcomponent portal]
set tree [$em.newcomponent jdiscretelodshapecomponent tree]
set door [$em.newentity door $hall 0 0 -5 2 2 0.2]
check_eq false [$portal.setportalsectors $door $hall $cellar] "not attached yet"
$door.addcomponent tree
$door.addcomponent portal
check_eq true [$portal.setportalsectors $door $hall $cellar]
check_eq false [$portal.setportalsectors $door $hall $door] "a door is no sector"
$portal.portalfunc $door

# The level-of-detail cut-offs are stored squared; the getter has its own name.
$tree.setnearcutoff 10
$tree.setmidcutoff 50
check {[$tree.getnearcutoff] == 100}
check {[$tree.getmidcutoff] == 2500}

# The camera is named to every server by a server message.
set cam [$em.newentity camera $hall 0 0 0 1 1 1]
$cam.setf [$cam.getvarhandlebyname viewAngle] 60
$cam.setf [$cam.getvarhandlebyname viewRange] 250
$em.sendservermsgo SetCameraEntity $cam
set fog [$em.getvarhandlebyname FogDistances]
check_eq {0.1 1000.0 0.0 0.0} [$em.getglobalvector $fog] "set by the render server's open"
