beginjointpalette 3
setjointindices 0 0 1 2 0 0 0 0 0
endjointpalette
