/*
  The environment every libFuzzer target of fuzz/ runs in: a private
  temporary HOME and XDG folders (those of tests/common/testenv.h), a kernel
  with the engine's class packages and a quiet log handler, input written to
  a scratch file for readers that take a path, and, for meshes, textures and
  bundles, a graphics server whose display is open on the recording device.

      extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
        zfuzz::Kernel();                                  // made once per process
        const std::string path = zfuzz::WriteInput(data, size, "x.zvx2");
        ...run the reader on path...
        return 0;
      }

  Seeds: a target defines zfuzz_write_seeds(dir), which writes its seed
  corpus with the project's own writers. The build runs every target once
  with ZOLVAN_FUZZ_WRITE_SEEDS=<dir>; the target then writes its seeds there
  and exits instead of fuzzing (see fuzz/README.md).
*/
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class zKernelServer;
class zLogHandler;
class zD3D9Server;
class zResourceServer;

// Written by each target: its seed files into the folder `dir` (which exists).
void zfuzz_write_seeds(const std::string& dir);

namespace zfuzz {

// The process's kernel: kernel, main and graphics packages, a log handler
// that keeps quiet (errors still go to standard error). Made on first use.
zKernelServer* Kernel();
// The log handler of the fuzz kernels: quiet, except that errors still go to standard error.
zLogHandler* QuietLog();
// The resource server at /sys/servers/resource, made on first use.
zResourceServer* Resources();
// Makes every graphics device from now on a recording one (shader model 3
// caps, the render target formats render paths use); once per process.
void UseRecordingDevice();
// The graphics server at /sys/servers/gfx with a display open on the
// recording device (fake window, shader model 3 caps), made on first use.
zD3D9Server* Graphics();

// Ends one input of a graphics target: empties the recording device's call
// log, which grows with every device call, so that what an input allocates
// is freed by its end and libFuzzer keeps checking every input for leaks.
void EndGraphicsInput();

// Writes the input to a scratch file named `name` in the process's temporary
// folder (replacing the last input of that name) and returns its full path.
std::string WriteInput(const uint8_t* data, size_t size, const char* name);
// Writes `bytes` to `dir`/`name` (a seed); aborts the seed run when it cannot.
void WriteSeed(const std::string& dir, const char* name, const std::string& bytes);
// The process's temporary folder (HOME of the run).
const std::string& TempDir();
// The project's source folder (for shipped data used as seeds).
std::string SourceDir();

}  // namespace zfuzz
