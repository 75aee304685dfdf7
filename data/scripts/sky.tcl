#-------------------------------------------------------------------------------
#   sky.tcl
#
#   The demo world's sky, sourced by entity_test.tcl after its camera exists:
#   a world server that runs the game clock ("gameTime", a day in twelve
#   minutes, starting at noon), a sky component with the states of one day
#   (night at 0 and 24, dawn at 6, noon at 12, dusk at 18; the sun is up
#   from dawn to dusk, 60 degrees high in the south at noon, the moon lights
#   the night), and a sky entity around the camera. The sky's light is the
#   only one that lights the world; the sun entity of entity_test.tcl turns
#   with it and casts the shadows.
#-------------------------------------------------------------------------------
set em /sys/servers/entity
set skyClock [$em.newserver jworldserver clock]
$skyClock.settime 12.0
$skyClock.settimescale 120.0

set sky [$em.newcomponent jskycomponent sky]
$sky.setcloudsize 256
$sky.setrange 150

# One state: time, sun and moon rotations (turning (0, 0, -1) into the light
# direction; 0 0 0 0 is no sun), horizon and zenith sky colours, light
# ambient/diffuse/specular, cloud colour, cloudiness, flare colours and
# falloffs, horizon falloff, star visibility.
proc skyState {sky t sun moon sky1 sky2 amb diff spec cloud cloudiness flare1 fall1 flare2 fall2 horizon stars} {
    $sky.beginstate $t
    eval $sky.setsunrot $sun
    eval $sky.setmoonrot $moon
    eval $sky.setskycolor1 $sky1
    eval $sky.setskycolor2 $sky2
    eval $sky.setlightambient $amb
    eval $sky.setlightdiffuse $diff
    eval $sky.setlightspecular $spec
    eval $sky.setcloudcolor $cloud
    $sky.setcloudiness $cloudiness
    eval $sky.setflarecolor1 $flare1
    $sky.setflarefalloff1 $fall1
    eval $sky.setflarecolor2 $flare2
    $sky.setflarefalloff2 $fall2
    $sky.sethorizonfalloff $horizon
    $sky.setstarvisibility $stars
    $sky.endstate
}

set moonRot {-0.7653 -0.2551 0 0.59097}
foreach t {0.0 24.0} {
    skyState $sky $t {0 0 0 0} $moonRot \
        {0.03 0.04 0.10 1} {0.0 0.0 0.03 1} \
        {0.03 0.03 0.06 1} {0.10 0.10 0.18 1} {0.05 0.05 0.10 1} \
        {0.10 0.10 0.14 1} 0.40 {0.15 0.15 0.20 1} 64 {0 0 0 1} 8 3.0 1.0
}
skyState $sky 6.0 {-0.16983 0.68641 0 0.70711} $moonRot \
    {0.85 0.50 0.30 1} {0.25 0.30 0.50 1} \
    {0.25 0.20 0.20 1} {0.80 0.50 0.30 1} {0.50 0.40 0.30 1} \
    {0.90 0.60 0.50 1} 0.45 {1.0 0.7 0.4 1} 32 {0.6 0.3 0.2 1} 4 2.5 0.2
skyState $sky 12.0 {-0.5 0 0 0.86603} $moonRot \
    {0.65 0.78 0.95 1} {0.25 0.45 0.85 1} \
    {0.42 0.42 0.46 1} {0.80 0.77 0.70 1} {0.6 0.6 0.6 1} \
    {1.00 1.00 1.00 1} 0.55 {1.0 1.0 0.9 1} 64 {0.3 0.3 0.25 1} 8 4.0 0.0
skyState $sky 18.0 {-0.16983 -0.68641 0 0.70711} $moonRot \
    {0.90 0.40 0.25 1} {0.20 0.20 0.45 1} \
    {0.22 0.16 0.18 1} {0.85 0.45 0.25 1} {0.50 0.35 0.25 1} \
    {0.90 0.50 0.40 1} 0.50 {1.0 0.5 0.3 1} 32 {0.6 0.2 0.1 1} 4 2.5 0.3

# The day's bright hours: from 9 to 15 the sun lights the world nearly as
# at noon, and its light warms and dims only towards dawn and dusk. These
# two states give only the light's colours; the sky's colours and the
# sun's path are blended from the states around them.
foreach t {9.0 15.0} {
    $sky.beginstate $t
    $sky.setlightambient 0.40 0.39 0.42 1
    $sky.setlightdiffuse 0.88 0.80 0.68 1
    $sky.endstate
}

# The sky entity stands at the camera, wherever the camera goes: the sky
# draws its domes around its entity (on height 0 below it), so the AI state
# skyfollow.tcl moves it to the camera entity every frame. Its priority 1
# runs it after the chase camera and the world's frame hook, which place
# the camera in the first pass. Its box holds the camera, so the visible
# collector always lists it.
set skyEntity [$em.newentity sky /sys/servers/entity/sectors/world {*}[$cam.getposition] 400 400 400]
$skyEntity.addcomponent sky
$skyEntity.sets [$skyEntity.getvarhandlebyname skyCamera] [$cam.getfullname]
set skyFollow [$em.newcomponent jaicomponent skyFollow]
$skyFollow.addstate [file join [file dirname [info script]] skyfollow.tcl] follow
$skyFollow.setpriority 1
$skyEntity.addcomponent skyFollow
$skyFollow.settargetentity $skyEntity
$skyFollow.setgroup follow
