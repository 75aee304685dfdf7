#-------------------------------------------------------------------------------
#   fighters.tcl
#
#   The fighters of the demo world, sourced by entity_test.tcl once its
#   servers and camera exist: "player" under the entity input server and two
#   enemies in front of it, facing its way (about 17 steps away, or a few
#   steps when calmed): "pirate" (in $enemy) and
#   "red ninja" (in $enemy2), the two names the mobile AI never takes as a
#   target, so the enemies leave each other alone.
#
#   Each fighter is drawn by the merged-mesh skinned component "fighterShape"
#   (the generated body parts, registered with their palette scripts),
#   animated by the character animation component "fighterAnim" (the
#   generated mixer and the hard states), steered by the player control
#   "fighterMind" (the keys, through the entity input server) or, for the
#   enemies, the mobile AI "enemyMind" and moved by the skinned physics component
#   "fighterBody": a main box carrying the figure, and body-part and weapon
#   geoms that follow the bones of the animated skeleton. The character
#   component "fighterRules" turns weapon contacts into body-part damage;
#   a fighter it kills goes limp as a ragdoll of the body-part limbs.
#-------------------------------------------------------------------------------
set em /sys/servers/entity

# The merged-mesh loader and registry.
if {![exists /sys/loaders/jmm]} {
    new jjmmloader /sys/loaders/jmm
}
if {![exists /sys/servers/jmm]} {
    new jjmmserver /sys/servers/jmm
}

# The figure's skeleton stands with its feet at its origin; the entity's
# position is that of the physics main body, which the hover spring carries
# 0.9 above the ground. The figure, with its shadow, and the geoms linked to
# its bones (the body's anim offset, below) hang this far below the entity.
set fighterFeet -0.9

# The figure: five body parts in one merged mesh, one fragment each; the
# shape tree also casts the figure's shadow.
set fs [$em.newcomponent jjmmskinnedmeshcomponent fighterShape]
$fs.loadshape "home:data/shapes/fighter.n2"
foreach part {head torso leftarm rightarm legs} {
    $fs.addmeshbyid [/sys/servers/jmm.addmesh "home:data/meshes/fighter/$part.z3d2" "home:data/meshes/fighter/$part.tcl"]
}
$fs.generatefragments
[$fs/rootnode.gethead].setposition 0 $fighterFeet 0

# The character animation: the fighter's mixer and hard states.
set anim [$em.newcomponent jodeskincomponent fighterAnim]
$anim.setmixerfile "home:data/anims/fighter_mixer.n2"

# The player control: it counts how long each movement key has been held
# ("MoveForward", "MoveGuard", ...: the entity input server's messages, or
# a script that presses a calm enemy's keys) and turns the held direction
# keys into the world-space movement vector along the fighter's own axes
# (forward is its -z), or, while the animation states hold the control
# (rolls, attack lunges), their local steering vector.
$em.newcomponent jcontrolledaicomponent fighterMind

# The body: a dynamic main box 0.5 x 1.2 x 0.5 from 0.3 below the entity's
# position upwards, of a person's mass, 80 (the push of a killing blow, 500
# times the blade's damage, is made for such a body: one of mass 2 flew off
# the ground), carried by the hover spring 0.9 above the ground (the
# skeleton's feet 0.9 below the entity), then the hit volumes linked to
# bones, named after the body parts the character rules know (Head, Torso,
# LeftArm, RightArm, Legs), and the "Weapon", a blade in the right hand;
# these only report their contacts (the last number 1), they push nothing.
set body [$em.newcomponent jskinnedodecomponent fighterBody]
$body.setphystype 0
$body.setmass 0.5 1.2 0.5 80
$body.setfriction 0.5
$body.settwistlock true
$body.addbox 0.5 1.2 0.5 0 0.3 0 0 0 0 1 0
$body.setanimoffset 0 $fighterFeet 0 0 0 0 1
foreach {geom bone sx sy sz y} {
    Head      4 0.25 0.25 0.25  0.1
    Torso     1 0.4  0.5  0.25  0.15
    LeftArm   7 0.12 0.4  0.12 -0.1
    RightArm 11 0.12 0.4  0.12 -0.1
    Legs      0 0.4  0.8  0.25 -0.45
} {
    set g [$body.addnamedbox $sx $sy $sz 0 0 0 0 0 0 1 1 $geom]
    set fighterLink($geom) [$body.linkgeomtobone $g $bone 0 $y 0 0 0 0 1]
}
# The limbs of the ragdoll a dead fighter turns into: the legs carried by
# the main body, the torso jointed to them, head and arms to the torso.
$body.makelinklimb $fighterLink(Legs) 0 0 0 0 0
$body.makelinklimb $fighterLink(Torso) $fighterLink(Legs) -0.6 0.6 -0.4 0.4
$body.makelinklimb $fighterLink(Head) $fighterLink(Torso) -0.5 0.5 -0.5 0.5
$body.makelinklimb $fighterLink(LeftArm) $fighterLink(Torso) -1.2 1.2 -0.8 0.8
$body.makelinklimb $fighterLink(RightArm) $fighterLink(Torso) -1.2 1.2 -0.8 0.8
set g [$body.addnamedbox 0.08 0.08 0.9 0 0 0 0 0 0 1 1 Weapon]
$body.linkgeomtobone $g 19 0 0 -0.45 0 0 0 1

# The character rules: body-part health, weapon damage, death.
$em.newcomponent jcharactercomponent fighterRules

# One fighter: the three components, its group, its movement limits, the
# AI component `mind` (fighterMind unless given). It starts under control:
# the movement keys move it and the mouse may turn it ("isControllable",
# "isRotatable"; the animation states take them away during rolls, attacks
# and pain and give them back).
proc jovarFighter {name group x z turn {mind fighterMind}} {
    set em /sys/servers/entity
    set e [$em.newentity $name /sys/servers/entity/sectors/world $x 0.9 $z 1 1 1]
    $e.roty $turn
    # Hover spring: gains 2.5 (compress) and 5 (extend), rest 0.94 (the
    # fighter's weight holds it 0.04 lower, its feet on the ground), ray
    # 1.4. The spring lifts the body at the compression times its gain: 2.5
    # is at most 2.25 a second, within the fighter's top speed; a stiffer
    # spring threw a fighter that stepped onto a body lying on the ground
    # or a crate metres into the air.
    $e.setf4 [$e.getvarhandlebyname movementResistVert] 2.5 5 0.94 1.4
    $e.setf4 [$e.getvarhandlebyname movementResistHoriz] 0.1 0.1 0.1 0.1
    $e.setf [$e.getvarhandlebyname movementSpeed] 0.5
    $e.setf [$e.getvarhandlebyname movementMaxSpeed] 2.5
    # The animation states' lunges and dodge rolls impose speeds made for
    # fighters ten times this size and more (a roll up to 45, a lunge up to
    # 25): scaled so that a roll reaches the top speed, 2.5, and a lunge is
    # a short step at about half of it; the body never goes faster than its
    # top speed either way.
    $e.setf [$e.getvarhandlebyname movementOverrideScale] [expr {2.5 / 45.0}]
    $e.seti [$e.getvarhandlebyname isAlive] 1
    $e.seti [$e.getvarhandlebyname isControllable] 1
    $e.seti [$e.getvarhandlebyname isRotatable] 1
    $e.addcomponent fighterShape
    $e.addcomponent fighterAnim
    $e.addcomponent fighterBody
    $e.addcomponent fighterRules
    $e.addcomponent $mind
    set mind /sys/servers/entity/components/$mind
    $mind.settargetentity $e
    $mind.setgroup $group
    return $e
}

set player [jovarFighter player player 0.0 6.5 0]

# The enemies, under the mobile AI "enemyMind". Each one's body gets a
# "Vision" geom of its own (the body component targeted at it): a
# report-only box 16 wide and deep and 2 high around the fighter, its
# bottom clear of the flat ground, so that another fighter's named geoms
# within about 8 to either side send "EntityEnteredView" (and leaving,
# "EntityLeftView"). The mobile AI takes the first fighter it sees, or that
# hits it, as its target, switches to combat, turns to it and runs at it
# until it is within "aiCloseRange" (0.9: it slides on to about the
# blade's reach; the AI's default of 20 suits a world ten times this
# scale), then strafes, pauses and attacks in combos. The speeds the
# animation states give attack lunges and dodge rolls are made for fighters
# ten times this size; the body holds them to its own top speed
# ("movementMaxSpeed", as for the player).
#
# With ::jovarCalmEnemies set by a start-up script before the world is
# built, the enemies get neither: they stand under the player control
# "fighterMind", linked to no keys, and a script presses their keys.
if {[info exists ::jovarCalmEnemies] && $::jovarCalmEnemies} {
    set enemy [jovarFighter pirate enemy 0.0 3.5 180]
    set enemy2 [jovarFighter "red ninja" enemy 1.8 2.6 180]
} else {
    # They start about 17 ahead of the player, to either side of the crates,
    # beyond the reach of their sight: the player has time to look round
    # before it goes to meet them.
    $em.newcomponent jmobileaicomponent enemyMind
    set enemy [jovarFighter pirate enemy 8.0 -8.0 180 enemyMind]
    set enemy2 [jovarFighter "red ninja" enemy -8.0 -8.5 180 enemyMind]
    foreach e [list $enemy $enemy2] {
        $body.settargetentity $e
        $body.addnamedbox 16 2 16 0 0.5 0 0 0 0 1 1 Vision
        $e.setf [$e.getvarhandlebyname aiCloseRange] 0.9
    }
}

# The player's keys (stdinput.tcl) reach it through the entity input server
# as the movement messages its player control counts.
foreach msg {MoveForward MoveBackward MoveLeft MoveRight MoveJump MoveGuard
             MovePrimaryAction MoveSecondaryAction ModeToggleCombat} {
    $em/servers/input.addinputlink $msg $player
}
