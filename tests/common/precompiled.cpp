// The program that owns the test executables' precompiled header
// (common/precompiled.h); it is built, never run.
int main() { return 0; }
