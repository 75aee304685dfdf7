#-------------------------------------------------------------------------------
#   terrain.tcl
#
#   The demo world's terrain ("home:data/scripts/terrain.tcl"), sourced by
#   entity_test.tcl with $world set to its sector: the level-of-detail
#   heightmap loader "/sys/loaders/lodheightmaploader" with five levels
#   (each sampling every 1, 2, 4, 8 and 16 pixels of the 257 x 257 map), a
#   "terrain" component of class jheightmapmeshcomponent with its four
#   layers (sand, grass, rock, snow, weighted per vertex by the splat map),
#   and the entity "terrain" that carries it. The map is 256 units wide,
#   centred on the origin; its middle is a flat basin just below the demo's
#   ground, rising into hills towards the edges. The static physics
#   component "terrainBody" (terrain_body.tcl, usually made by the start-up
#   script already) gives it a collider: a heightmap geom built from the
#   same height map with the same grid and height scales.
#-------------------------------------------------------------------------------
set em /sys/servers/entity

if {![exists /sys/loaders/lodheightmaploader]} {
    new jheightmaploader /sys/loaders/lodheightmaploader
}
set loader /sys/loaders/lodheightmaploader
$loader.enablelod true
$loader.setnumlevels 5
foreach {level size scale} {0 32 1  1 32 2  2 32 4  3 24 8  4 12 16} {
    $loader.setwindowsize $level $size $size
    $loader.setscale $level $scale
}

set c [$em.newcomponent jheightmapmeshcomponent terrain]
$c.setheightmapfile "textures:terrain/height.tga"
$c.setsplatfile "textures:terrain/splat.tga"
$c.setmaterial1 "textures:terrain/sand.tga"
$c.setmaterial2 "textures:terrain/grass.tga"
$c.setmaterial3 "textures:terrain/rock.tga"
$c.setmaterial4 "textures:terrain/snow.tga"
$c.setgridscale 1
$c.setheightscale 0.15

set terrain [$em.newentity terrain $world 0 0 0 256 40 256]
$terrain.addcomponent terrain

# The collider: one pixel a unit apart, 0.15 a height step, as drawn.
source [file join [file dirname [info script]] terrain_body.tcl]
$terrain.addcomponent terrainBody
