// The shared environment of the fuzz targets; see fuzz/common/fuzzenv.h.
#include "common/fuzzenv.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/sandbox.h"
#include "common/testenv.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/zdisplaymode2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "packages/zd3d9package.h"
#include "packages/zmainpackage.h"
#include "platform/zpdevice.h"
#include "platform/zpdevicecaps.h"
#include "platform/zpdevicerec.h"
#include "platform/zpwindow_fake.h"
#include "resource/zresourceserver.h"

namespace {

// Drops what the readers print about the inputs they refuse; fatal errors
// still reach standard error, where libFuzzer's report shows them.
class QuietLog : public zLogHandler {
 public:
  void Print(const char*, va_list) override {}
  void Message(const char*, va_list) override {}
  void OutputDebug(const char*, va_list) override {}
  void Error(const char* msg, va_list args) override {
    vfprintf(stderr, msg, args);
    fflush(stderr);
  }
};

QuietLog g_log;
zKernelServer* g_kernel = nullptr;
zResourceServer* g_resources = nullptr;
zD3D9Server* g_gfx = nullptr;
zpTableCapsProvider g_caps;

}  // namespace

namespace zfuzz {

zKernelServer* Kernel() {
  if (!g_kernel) {
    ztest::TempRoot();
    g_kernel = new zKernelServer;
    g_kernel->SetLogHandler(&g_log);
    g_kernel->AddPackage(zmain_package);
    g_kernel->AddPackage(zd3d9_package);
  }
  return g_kernel;
}

zLogHandler* QuietLog() { return &g_log; }

zResourceServer* Resources() {
  if (!g_resources) {
    g_resources = static_cast<zResourceServer*>(Kernel()->New("zresourceserver", "/sys/servers/resource"));
    if (!g_resources) {
      fprintf(stderr, "zfuzz: no resource server\n");
      abort();
    }
  }
  return g_resources;
}

void UseRecordingDevice() {
  static bool done = false;
  if (done) return;
  done = true;
  g_caps.FillShaderModel3({zpFormat::D24S8, zpFormat::D16});
  // Render targets in the formats render paths use most, and depth targets.
  for (zpFormat f : {zpFormat::X8R8G8B8, zpFormat::A8R8G8B8, zpFormat::A16B16G16R16F, zpFormat::R32F}) {
    g_caps.Allow(zpUsageRenderTarget, zpResourceType::Surface, f);
  }
  g_caps.Allow(zpUsageDepthStencil, zpResourceType::Surface, zpFormat::D24X8);
  zpSetCapsProvider(&g_caps);
  zpDevice::SetDefaultBackend(zpBackend::Recording);
}

zD3D9Server* Graphics() {
  if (!g_gfx) {
    Resources();
    UseRecordingDevice();
    g_gfx = dynamic_cast<zD3D9Server*>(Kernel()->New("zd3d9server", "/sys/servers/gfx"));
    if (!g_gfx) {
      fprintf(stderr, "zfuzz: no graphics server\n");
      abort();
    }
    g_gfx->GetWindowHandler().SetWindowBackend(new zpFakeWindow);
    g_gfx->SetDisplayMode(zDisplayMode2("fuzz", zDisplayMode2::Windowed, 0, 0, 64, 64, false, true, "Icon"));
    if (!g_gfx->OpenDisplay()) {
      fprintf(stderr, "zfuzz: the recording display did not open\n");
      abort();
    }
  }
  return g_gfx;
}

void EndGraphicsInput() {
  if (!g_gfx) return;
  if (zpRecordingDevice* rec = dynamic_cast<zpRecordingDevice*>(g_gfx->GetDevice())) rec->ClearLog();
}

std::string WriteInput(const uint8_t* data, size_t size, const char* name) {
  const std::string path = TempDir() + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f || (size > 0 && fwrite(data, 1, size, f) != size) || fclose(f) != 0) {
    fprintf(stderr, "zfuzz: could not write %s\n", path.c_str());
    abort();
  }
  return path;
}

void WriteSeed(const std::string& dir, const char* name, const std::string& bytes) {
  if (!ztest::WriteFile(dir + "/" + name, bytes)) {
    fprintf(stderr, "zfuzz: could not write seed %s/%s\n", dir.c_str(), name);
    exit(1);
  }
}

const std::string& TempDir() { return ztest::TempRoot(); }

std::string SourceDir() { return ZOLVAN_FUZZ_SOURCE_DIR; }

}  // namespace zfuzz

// Errors of the sanitizers inside a library that come from Debian, which the
// project cannot mend (kept as short as the faults are narrow):
// - fontconfig 2.14.1 moves a font name's text within itself with memcpy
//   (source and destination overlap) while it reads a crafted font file:
//   the font target found it in FcFreeTypeQuery, which registering a font
//   file runs too (regressions/font/fontconfig-overlapping-name-trim.ttf).
extern "C" const char* __asan_default_suppressions() { return "interceptor_via_lib:libfontconfig.so\n"; }

// Targets built with SANDBOX link common/sandboxed.cpp, whose definition
// replaces this one.
extern "C" __attribute__((weak)) int zfuzz_sandboxed() { return 0; }

// Before fuzzing starts: a seed run writes the target's seeds and ends; a
// target built with SANDBOX enters its sandbox, or ends as skipped.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* seeds = getenv("ZOLVAN_FUZZ_WRITE_SEEDS");
  if (seeds && *seeds) {
    zfuzz_write_seeds(seeds);
    exit(0);
  }
  // An input error ends the program with status 1 and no core, which would
  // end libFuzzer's run without keeping the input: make it a crash instead.
  z_set_input_error_end([] {
    fprintf(stderr, "zfuzz: the input ended the program through an input error (status 1 in the program)\n");
    abort();
  });
  if (zfuzz_sandboxed()) {
    std::string why;
    if (!zfuzz::EnterSandbox(*argc, *argv, &why)) {
      fprintf(stderr, "zfuzz: this target runs only in a sandbox, which this machine does not allow (%s): skipped\n",
              why.c_str());
      exit(zfuzz::NoSandboxExitCode);
    }
  }
  return 0;
}
