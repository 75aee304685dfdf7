# The joint palette of data/meshes/cube.zvx2 for the merged-mesh registry:
# run by "addmesh" with the registry as the current object.
beginjointpalette 10
setjointindices 0 4 5 6 7 8 9 10 11
setjointindices 8 12 13 0 0 0 0 0 0
endjointpalette
