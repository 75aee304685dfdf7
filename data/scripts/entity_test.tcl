#-------------------------------------------------------------------------------
#   entity_test.tcl
#
#   The demo world ("home:bin/entity_test.tcl"), run once by the frame loop
#   on its first frame: one sector; the entity servers in the order their
#   work depends on (input, AI, physics, then the visible collector and the
#   render server that draw what the others moved); a camera entity; a
#   ground, a standing pillar, crates and balls that fall onto the ground and
#   come to rest; a particle fountain; the sun that casts the shadows; the
#   bounds that keep what moves on the terrain.
#
#   A start-up script may define OnWorldFrame: it is then called once a
#   frame from an AI state of an entity named "director".
#-------------------------------------------------------------------------------
set em /sys/servers/entity
set world [$em.newsector world]

# The entity input server exists once its class is registered.
$em.newserver jinputserver input
$em.newserver jaiserver ai
$em.newserver jodeserver physics
# The world's bounds: nothing that moves leaves the terrain (256 wide,
# centred on the origin) sideways; its edge is held 10 inside. What still
# falls below the lowest terrain (about -19) is put back where it started.
$em/servers/physics.setworldbounds -118 -118 118 118 -40
$em.newserver jvisiblecollector visible
$em.newserver jrenderserver render

# Drawn shapes, one component per kind.
foreach kind {ground crate ball pillar sun fountain} {
    $em.newcomponent jdiscretelodshapecomponent ${kind}Shape
    /sys/servers/entity/components/${kind}Shape.loadfarshape "home:data/shapes/$kind.n2"
}

# Bodies: a static ground and pillar, dynamic crates and balls. A geom is
# laid out in its entity's own frame, which the entity's rotation turns: the
# pillar's is a box around its drawn cylinder (radius 0.4, 3 long along its
# own z, which "rotx 90" stands upright), so that it stops the fighters, and
# a crate dropped onto it rests on its flat top.
set c [$em.newcomponent jodecomponent groundBody]
$c.setphystype 1
$c.setfriction 0.8
$c.addbox 24 0.4 24 0 0 0 0 0 0 1 0
set c [$em.newcomponent jodecomponent pillarBody]
$c.setphystype 1
$c.setfriction 0.8
$c.addbox 0.8 0.8 3 0 0 0 0 0 0 1 0
set c [$em.newcomponent jodecomponent crateBody]
$c.setphystype 0
$c.setmass 1 1 1 2
$c.setfriction 0.8
$c.addbox 1 1 1 0 0 0 0 0 0 1 0
set c [$em.newcomponent jodecomponent ballBody]
$c.setphystype 0
$c.setmass 1 1 1 1
$c.setfriction 0.8
$c.addsphere 0.5 0 0 0 0 0 0 1 0

# The camera looks down the -z axis at the middle of the world.
set cam [$em.newentity camera $world 0 3.0 11 1 1 1]
$cam.setf [$cam.getvarhandlebyname viewAngle] 60
$cam.setf [$cam.getvarhandlebyname viewRange] 200
$cam.lookat 0 1.0 0

# The sky and the game clock.
source "home:data/scripts/sky.tcl"

set ground [$em.newentity ground $world 0 -0.2 0 24 0.4 24]
$ground.addcomponent groundShape
$ground.addcomponent groundBody
set pillar [$em.newentity pillar $world -3.0 1.5 -2.0 0.8 3 0.8]
$pillar.rotx 90
$pillar.addcomponent pillarShape
$pillar.addcomponent pillarBody

proc jovarDrop {name kind x y z size} {
    set em /sys/servers/entity
    set e [$em.newentity $name /sys/servers/entity/sectors/world $x $y $z $size $size $size]
    $e.addcomponent ${kind}Shape
    $e.addcomponent ${kind}Body
    return $e
}
jovarDrop crate1 crate 0.0 4.0 0.0 1
jovarDrop crate2 crate 0.3 6.0 0.2 1
jovarDrop crate3 crate 2.5 3.0 -1.5 1
jovarDrop ball1 ball -1.5 5.0 1.0 1
jovarDrop ball2 ball 1.6 7.0 1.0 1

# A particle fountain in front of the pillar. Its render context carries no
# "wind": the particles blow no wind.
set fountain [$em.newentity fountain $world -1.2 0.6 3.0 1 1 1]
$fountain.addcomponent fountainShape

# The shadow light. The sky's own light lights the world and follows the game
# clock, but casts no shadows: the entity "sun" holds a directional light that
# casts them, adds no colour and turns with the sky's light every frame (its
# AI state). The visible collector leaves out every entity whose box the
# camera does not see, lights included, and a directional light reaches
# everything: the sun's box holds the whole world, wherever the camera goes.
set sun [$em.newentity sun $world 0 0 0 1000 1000 1000]
$sun.addcomponent sunShape
set ai [$em.newcomponent jaicomponent sunMind]
$ai.addstate "home:data/scripts/sunfollow.tcl" follow
$sun.addcomponent sunMind
$ai.settargetentity $sun
$ai.setgroup follow

# The two fighters.
source "home:data/scripts/fighters.tcl"

# The terrain around and below the ground.
source "home:data/scripts/terrain.tcl"

$em.sendservermsgo SetCameraEntity $cam

# The frame hook of a start-up script.
if {[llength [info procs OnWorldFrame]] > 0} {
    set ai [$em.newcomponent jaicomponent director]
    $ai.addstate "home:data/scripts/worldframe.tcl" run
    set d [$em.newentity director $world 0 -50 0 1 1 1]
    $d.addcomponent director
    $ai.settargetentity $d
    $ai.setgroup run
}

# Sound and the health bar.
source "home:data/scripts/sound.tcl"
