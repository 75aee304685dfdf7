#-------------------------------------------------------------------------------
#   sound.tcl
#
#   Sourced by the demo world (entity_test.tcl) once its entities exist: the
#   sound server (background music, the listener at the camera entity), the
#   sound responses of the player and its health bar (the label
#   "player_health" at the top left, kept up to date by the AI state
#   playerhealth.tcl). The demo world has no character yet: the crate
#   "crate1" stands in for the player until one exists; its responses play
#   when the messages reach it. Without an audio device the world is silent.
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

set soundPlayer [jovarEntityByName crate1]
if {$soundPlayer != ""} {
    $soundPlayer.setf [$soundPlayer.getvarhandlebyname curRelativeHP] 1.0
    $soundPlayer.addcomponent playerSounds
    $soundPlayer.addcomponent healthBar
    $hb.settargetentity $soundPlayer
    $hb.setgroup show
}

# The listener follows the camera entity (sent again for the servers made here).
$em.sendservermsgo SetCameraEntity $cam
