/*
  The sandbox of the fuzz targets whose input can make the engine act on the
  machine: scripts and object files run engine commands (save a tree to any
  path, open sockets, start servers) and an HTTP response can redirect the
  client to any host. Such a target is built with SANDBOX (fuzz/CMakeLists.txt)
  and enters the sandbox before its first input:

    - its own mount namespace, in which every mount is read-only except the
      process's temporary folder and the folders libFuzzer writes (the first
      corpus folder named on the command line, where new inputs go, and the
      artifact folder);
    - a /dev of its own with only null, zero, random, urandom and an empty
      shared-memory folder (no disks, terminals or the host's /dev/shm);
    - its own network namespace, with only a loopback interface: nothing it
      sends can leave the process's namespace;
    - standard input read from /dev/null, so nothing waits on a terminal,
      and standard output written there (libFuzzer reports on standard
      error; the engine's default log, which a kernel falls back to while it
      is deleted, prints every message on standard output).

  As root it needs no more; as another user it makes a user namespace first
  (mapped to the same user and group). Where the machine allows neither, the
  target does not run any input: it says why and exits with status 79, which
  CTest reports as a skipped test.

      if (!zfuzz::EnterSandbox(argc, argv, &why)) ... exit(77) ...
*/
#pragma once

#include <string>

namespace zfuzz {

// The exit status of a target that could not make its sandbox (a skipped test).
const int NoSandboxExitCode = 79;

// Enters the sandbox described above, keeping the temporary folder and the
// folders of libFuzzer's command line writable; false with the reason in
// `why` when the machine does not allow it. Call it once, before any thread starts.
bool EnterSandbox(int argc, char** argv, std::string* why);

}  // namespace zfuzz
