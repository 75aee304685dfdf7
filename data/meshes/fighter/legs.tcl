beginjointpalette 6
setjointindices 0 13 14 15 16 17 18 0 0
endjointpalette
