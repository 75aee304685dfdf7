#include "common/testenv.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

// Leak checking and dynamically allocated thread-local storage. The OpenGL
// driver is loaded with dlopen, so its thread-local variables live in blocks
// that glibc allocates with malloc. clang 14's sanitizer runtime follows those
// blocks (intercepting __tls_get_addr) to scan them for pointers at exit, and
// takes any block that starts 16 bytes past a page boundary for an old glibc
// layout: it reads the 16 bytes before the block (here the sanitizer's own
// heap chunk header) as a start and size, and the leak check then scans
// [0x1e50, 0x18000...) and dies with "Tracer caught signal 11" after every
// test has passed. Where such a block lands depends on the allocations before
// it, so GL test programs failed now and then. The blocks are not followed;
// the leak check itself stays on, and the static thread-local storage of the
// program, its threads' stacks and the heap are scanned as before (the dynamic
// blocks belong to the driver's libraries, whose leaks lsan.supp lists anyway).
#define ZTEST_SANITIZER_TLS_OPTION "intercept_tls_get_addr=0"
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZTEST_ASAN 1
extern "C" const char* __asan_default_options() { return ZTEST_SANITIZER_TLS_OPTION; }
#endif
#endif

namespace ztest {

static std::string g_root;

static void RemoveTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  if (ec) std::fprintf(stderr, "could not remove %s: %s\n", path.c_str(), ec.message().c_str());
}

namespace {
struct Setup {
  pid_t owner;
  Setup() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp && *tmp) ? tmp : "/tmp";
    std::string templ = base + "/zolvan-test-XXXXXX";
    char* made = mkdtemp(templ.data());
    if (!made) {
      std::perror("mkdtemp");
      std::abort();
    }
    g_root = made;
    owner = getpid();
    const char* dirs[] = {"config", "state", "data", "cache", "docs", "tmp"};
    for (const char* d : dirs) mkdir((g_root + "/" + d).c_str(), 0700);
    setenv("HOME", g_root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (g_root + "/state").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_root + "/cache").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (g_root + "/docs").c_str(), 1);
    setenv("TMPDIR", (g_root + "/tmp").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    // The software OpenGL driver keeps the machine code of the shaders it
    // compiled in a disk cache (below XDG_CACHE_HOME, so far a new folder per
    // test). The test processes share one cache in the build folder: a
    // shader is compiled once per build instead of once per test (about a
    // third of a drawing test's time). The cache holds only what the driver
    // would compile again from the same source.
    setenv("MESA_SHADER_CACHE_DIR", (BinaryDir() + "/test-shader-cache").c_str(), 0);
    // The same driver rasterises on one thread per core by default; the
    // tests run side by side already, and handing each small frame to the
    // threads costs more than it saves (a tenth of a jovar run's time). It
    // rasterises on the drawing thread instead, to the same pixels.
    setenv("LP_NUM_THREADS", "0", 0);
#ifdef ZTEST_ASAN
    // The programs a test starts (built with the same sanitizers) get the option too.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string options = asan ? asan : "";
    if (options.find("intercept_tls_get_addr") == std::string::npos) {
      options += std::string(options.empty() ? "" : ":") + ZTEST_SANITIZER_TLS_OPTION;
      setenv("ASAN_OPTIONS", options.c_str(), 1);
    }
#endif
  }
  ~Setup() {
    // Death-test children share the folder; only the parent cleans up.
    if (getpid() == owner && !std::getenv("ZOLVAN_KEEP_TEST_DIRS")) RemoveTree(g_root);
  }
};
Setup& TheSetup() {
  static Setup s;
  return s;
}
// Run before main so that anything reading the environment sees it.
[[maybe_unused]] const Setup& g_early = TheSetup();
}  // namespace

const std::string& TempRoot() {
  TheSetup();
  return g_root;
}

std::string MakeTempDir(const char* hint) {
  static std::atomic<int> counter{0};
  std::string dir = TempRoot() + "/" + hint + std::to_string(counter++);
  mkdir(dir.c_str(), 0700);
  return dir;
}

bool WriteFile(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(f);
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return {};
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The folders the build was configured with (tests/CMakeLists.txt); CTest
// passes the same ones in the environment.
std::string SourceDir() {
  const char* s = std::getenv("ZOLVAN_SOURCE_DIR");
  return (s && *s) ? s : ZTEST_SOURCE_DIR;
}

std::string BinaryDir() {
  const char* b = std::getenv("ZOLVAN_BINARY_DIR");
  return (b && *b) ? b : ZTEST_BINARY_DIR;
}

}  // namespace ztest
