// zpRuntimeDir: a private XDG_RUNTIME_DIR for a run without one.
#include "platform/zpruntimedir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// True when `dir` is an absolute path of a folder.
bool UsableFolder(const char* dir) {
  struct stat st;
  return dir && dir[0] == '/' && stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

zpRuntimeDir::zpRuntimeDir(const char* name) {
  if (UsableFolder(std::getenv("XDG_RUNTIME_DIR"))) return;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(UsableFolder(tmp) ? tmp : "/tmp") + "/" + name + "-runtime-XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  if (!mkdtemp(path.data())) {
    std::fprintf(stderr, "%s: no private runtime folder in %s: %s\n", name, pattern.c_str(), std::strerror(errno));
    return;
  }
  this->made = path.data();
  setenv("XDG_RUNTIME_DIR", this->made.c_str(), 1);
}

zpRuntimeDir::~zpRuntimeDir() {
  if (this->made.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(this->made, ec);
}
