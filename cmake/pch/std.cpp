// The library that owns the engine libraries' precompiled header
// (cmake/pch/std.h); it holds no code.
