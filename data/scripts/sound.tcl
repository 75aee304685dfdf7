#-------------------------------------------------------------------------------
#   sound.tcl
#
#   Sourced by the demo world (entity_test.tcl) once its entities exist: the
#   sound server (background music, the listener at the camera entity), the
#   sound responses of the player and its health bar (the label
#   "player_health" at the top left, kept up to date by the AI state
#   playerhealth.tcl), and the chase camera: the camera entity follows the
#   player fighter "player" from behind. The player's responses play when
#   the messages reach it. Without an audio device the world is silent.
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
# A group variable of its own: the player's mind keeps its group.
$hb.setgroupvar aiHealthBarCurGroup
$hb.addstate "home:data/scripts/playerhealth.tcl" show

set chasecam [$em.newcomponent jodechasecamcomponent chasecam]

set soundPlayer [jovarEntityByName player]
if {$soundPlayer != ""} {
    $soundPlayer.setf [$soundPlayer.getvarhandlebyname curRelativeHP] 1.0
    $soundPlayer.addcomponent playerSounds
    $soundPlayer.addcomponent healthBar
    $hb.settargetentity $soundPlayer
    $hb.setgroup show
    # The camera entity looks from 15 behind the player, 3.5 above it. The
    # mouse (and the look keys of stdinput.tcl) reach it through the entity
    # input server: sideways motion turns the player, 3 degrees a frame at
    # the slider's full value (ten pixels a frame); up and down motion tilts
    # the camera's ray, 0.03 radians a frame at full value; the wheel and
    # Page Up / Page Down zoom it in and out by a unit a step, from 9 (the
    # nearest at which the whole player, 3.5 below the point looked at,
    # stays in the 60 degree view) to 40; a step past a limit is not
    # counted. Once the player is dead the camera still circles the body,
    # turned by the mouse and zoomed. Alive or dead, the camera keeps the
    # player's body in sight where the terrain would hide it (it comes in
    # along its ray) and stays above the terrain.
    $chasecam.setzoomlimits 9 40
    $chasecam.setfollowdead true
    $chasecam.setkeepinview true
    $chasecam.setlookatentity $soundPlayer
    $cam.addcomponent chasecam
    $cam.setf [$cam.getvarhandlebyname lookSpeedHori] 3
    $cam.setf [$cam.getvarhandlebyname lookSpeedVert] 3
    foreach msg {LookHori LookVert LookZoomIn LookZoomOut} {
        $em/servers/input.addinputlink $msg $cam
    }
}

# The listener follows the camera entity (sent again for the servers made here).
$em.sendservermsgo SetCameraEntity $cam
