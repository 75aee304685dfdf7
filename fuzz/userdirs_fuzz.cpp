// The XDG user-dirs file ("user-dirs.dirs" in the configuration folder) read
// for the documents folder, as the file server reads it for the assign
// "user:": the XDG_DOCUMENTS_DIR line ($HOME expanded, quotes removed),
// whose folder is then made when it is missing. The target runs in the
// sandbox (the file names any folder to make); the home folder is emptied
// after each input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "common/fuzzenv.h"
#include "kernel/zfolders.h"

namespace {

std::string Home() { return zfuzz::TempDir() + "/home"; }

// The environment of one process: a home folder of its own, the configuration folder beside it.
void SetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  // The environment variable would win over the file.
  unsetenv("XDG_DOCUMENTS_DIR");
  setenv("HOME", Home().c_str(), 1);
  const std::string config = zfuzz::TempDir() + "/userdirs-config";
  mkdir(config.c_str(), 0700);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUp();
  mkdir(Home().c_str(), 0700);
  zfuzz::WriteInput(data, size, "userdirs-config/user-dirs.dirs");
  const std::string docs = z_documents_dir();
  if (docs.empty() || docs[0] != '/') {
    fprintf(stderr, "userdirs: the documents folder '%s' is no absolute path\n", docs.c_str());
    abort();
  }
  std::error_code ec;
  std::filesystem::remove_all(Home(), ec);
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  zfuzz::WriteSeed(dir, "standard",
                   "# This file is written by xdg-user-dirs-update\n"
                   "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                   "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n");
  zfuzz::WriteSeed(dir, "absolute", "  XDG_DOCUMENTS_DIR=/tmp/elsewhere/docs//\r\n");
  zfuzz::WriteSeed(dir, "odd", "XDG_DOCUMENTS_DIR=\"\"\nXDG_DOCUMENTS_DIR=\"$HOMEless\"\n\tXDG_DOCUMENTS_DIR=relative\n");
}
