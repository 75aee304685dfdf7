# The kernel demonstration: build a small hierarchy, walk it, and save and
# reload it when the persistence server is there.

puts "Zolvan2 kernel demo"
puts "prompt cwd: [psel]"

# A few objects; "new" creates missing path pieces on the way.
new zroot /usr/demo/lights/key
new zroot /usr/demo/lights/fill
new zroot /usr/demo/meshes/box
new zenv /usr/demo/settings

# Print a subtree, one object per line, indented by depth.
proc show {path depth} {
    puts "[string repeat {  } $depth]$path"
    set old [psel]
    sel $path
    set children [dir]
    sel $old
    foreach child $children {
        if {$path eq "/"} { set sub "/$child" } else { set sub "$path/$child" }
        show $sub [expr {$depth + 1}]
    }
}

puts "hierarchy under /usr:"
show /usr 0

sel /usr/demo/lights
puts "now in [psel], children: [dir]"
sel /

if {[exists /sys/servers/persist]} {
    set file "temp:zkdemo_tree.n2"
    /usr/demo.saveas $file
    puts "saved /usr/demo to $file"
    sel /usr
    delete /usr/demo
    set loaded [get $file]
    sel /
    puts "reloaded as $loaded:"
    show $loaded 1
} else {
    puts "no persistence server: skipping save and load"
}

puts "demo done"
