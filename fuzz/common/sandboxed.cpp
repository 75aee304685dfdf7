// Linked into the targets built with SANDBOX (fuzz/CMakeLists.txt): they
// enter the sandbox of common/sandbox.h before their first input.
extern "C" int zfuzz_sandboxed() { return 1; }
