# An AI state of the demo world's sun entity (component "sunMind"): turns
# the entity as the sky's light node is turned, so that its directional
# light, which casts the shadows, shines from where the sky's sun or moon
# stands. The sky turns its light in its render pass: this follows it one
# frame later. Run with the component's path as $component.
set light /sys/servers/entity/components/sky/skyshapenode/sunlightnode
if {![exists $light]} {
    return
}
[$component.gettargetentity].setrot {*}[$light.getquat]
