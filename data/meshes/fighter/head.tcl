beginjointpalette 2
setjointindices 0 4 3 0 0 0 0 0 0
endjointpalette
