beginjointpalette 4
setjointindices 0 10 11 12 19 0 0 0 0
endjointpalette
