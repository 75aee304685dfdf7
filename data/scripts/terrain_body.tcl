#-------------------------------------------------------------------------------
#   terrain_body.tcl
#
#   The terrain's collider ("home:data/scripts/terrain_body.tcl"): the
#   static physics component "terrainBody", a heightmap geom built from the
#   terrain's height map with the drawn grid and height scales (one pixel a
#   unit apart, 0.15 a height step), so what falls or walks off the ground
#   meets the surface that is drawn. Its collision tree takes a while to
#   build and is built on a worker thread: the start-up script sources this
#   file so that the tree is built while the program opens; terrain.tcl
#   sources it when the component is not there yet, and attaches it.
#-------------------------------------------------------------------------------
if {![exists /sys/servers/entity/components/terrainBody]} {
    set b [/sys/servers/entity.newcomponent jodecomponent terrainBody]
    $b.setphystype 1
    $b.setfriction 0.8
    $b.addheightmap "textures:terrain/height.tga" 1 0.15 0 0 0 0 0 0 1 0
}
