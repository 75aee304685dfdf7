#-------------------------------------------------------------------------------
#   sound.tcl
#
#   Sourced by the demo world (entity_test.tcl) once its entities exist: the
#   sound server (background music, the listener at the camera entity) and
#   the sound responses of the world's entities, and the player's health bar
#   (the label "player_health" at the top left, kept up to date by the AI
#   state playerhealth.tcl), and the chase camera: the camera entity follows
#   the player from behind. The demo world has no character yet: the crate
#   "crate1" stands in for the player until one exists. It is put on the
#   ground (where it would land) with a body of its own that does not turn over (twist lock), so
#   the camera behind it stays level; its responses play when the messages
#   reach it. Without an audio device the world stays silent.
#-------------------------------------------------------------------------------
set em /sys/servers/entity

# The entity of a name under the manager's entities, or "".
proc jovarEntityByName {name} {
    foreach e [/sys/servers/entity/entities.getchildren] {
        if {[$e.getentityname] == $name} {
            return $e
        }
    }
    return ""
}

$em.newserver jopenalsoundserver sound

set snd [$em.newcomponent jopenalsoundcomponent playerSounds]
$snd.addrandomsoundresponse DodgeInitiated 1 "sounds:entity/dodge.wav" \
    null null null null null null null null null 1.0 20.0
$snd.addsoundresponse BlockInitiated "sounds:entity/block.wav" 1.0 20.0
$snd.addsoundresponse AttackInitiated "sounds:entity/attack.wav" 1.0 20.0
$snd.addsoundresponse WeaponDamage "sounds:entity/weapondamage.wav" 1.0 20.0
$snd.addhealthsound "sounds:entity/heartbeat.wav"

set hb [$em.newcomponent jhealthbarcomponent healthBar]
$hb.addstate "home:data/scripts/playerhealth.tcl" show

set c [$em.newcomponent jodecomponent playerBody]
$c.setphystype 0
$c.setmass 1 1 1 2
$c.setfriction 0.8
$c.settwistlock true
$c.addbox 1 1 1 0 0 0 0 0 0 1 0
set chasecam [$em.newcomponent jodechasecamcomponent chasecam]

set player [jovarEntityByName crate1]
if {$player != ""} {
    $player.remcomponent crateBody
    $player.setposition 0.0 0.5 0.0
    $player.addcomponent playerBody
    $player.seti [$player.getvarhandlebyname isAlive] 1
    $player.seti [$player.getvarhandlebyname isRotatable] 1
    $player.setf [$player.getvarhandlebyname curRelativeHP] 1.0
    $player.addcomponent playerSounds
    $player.addcomponent healthBar
    $hb.settargetentity $player
    $hb.setgroup show
    # The camera entity looks from 15 behind the player, 3.5 above it.
    $chasecam.setlookatentity $player
    $cam.addcomponent chasecam
    # The ray starts tilted 10 degrees up, as "LookVert" would tilt it: the
    # camera looks down on the player and the land beyond.
    set sensor [$em.getvarhandlebyname chasecamSensor]
    $c.settargetentity $player
    $c.remsensor $sensor
    $c.addsensor $sensor 0 3.5 0 0 0.17365 0.98481 15
    $cam.setf [$cam.getvarhandlebyname lookSpeedHori] 90
    $cam.setf [$cam.getvarhandlebyname lookSpeedVert] 1
}

# The listener follows the camera entity (sent again for the servers made here).
$em.sendservermsgo SetCameraEntity $cam
