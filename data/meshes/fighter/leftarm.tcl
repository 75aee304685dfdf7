beginjointpalette 3
setjointindices 0 6 7 8 0 0 0 0 0
endjointpalette
