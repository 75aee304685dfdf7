// zpk archives: the table of contents read when an archive is mounted, then
// a walk over every folder and file of the mounted archive.
#include <cstdint>
#include <string>

#include "common/fuzzenv.h"
#include "file/zzpkfileserver.h"
#include "kernel/zfile.h"
#include "kernel/zkernelserver.h"
#include "zpk/zpk_writer.h"

namespace {

zZpkFileServer* Archives() {
  static zZpkFileServer* fs = nullptr;
  if (!fs) {
    zfuzz::Kernel()->ReplaceFileServer("zzpkfileserver");
    fs = static_cast<zZpkFileServer*>(zFileServer2::Instance());
  }
  return fs;
}

// Reads every file below `dir` and walks its folders (at most 32 levels).
void Walk(zZpkFileServer* fs, const zString& dir, int depth) {
  if (depth > 32) return;
  const zArray<zString> files = fs->ListFiles(dir);
  for (int i = 0; i < files.Size(); i++) {
    zFile* f = fs->NewFileObject();
    if (f->Open(files[i].Get(), "rb")) {
      char buf[512];
      const int size = f->GetSize();
      f->Seek(size / 2, zFile::START);
      while (f->Read(buf, sizeof(buf)) > 0) {
      }
      f->Close();
    }
    f->Release();
  }
  const zArray<zString> dirs = fs->ListDirectories(dir);
  for (int i = 0; i < dirs.Size(); i++) Walk(fs, dirs[i], depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zZpkFileServer* fs = Archives();
  const std::string path = zfuzz::WriteInput(data, size, "input.zpk");
  if (fs->AddZpkFile(path.c_str())) {
    Walk(fs, (zfuzz::TempDir() + "/input").c_str(), 0);
    fs->RemoveZpkFile("*");
  }
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  using namespace zpktest;
  zfuzz::WriteSeed(dir, "tree.zpk",
                   BuildZpk(ZDir("<noname>", {ZFile("readme.txt", "hello archive\n"), ZFile("empty.txt", ""),
                                          ZDir("tex", {ZFile("a.dds", "DDS aaaa"), ZFile("b.dds", "DDS bbbb")}),
                                          ZDir("sub", {ZDir("deep", {ZFile("x.bin", std::string("\0\1\2\3", 4))})})})));
  zfuzz::WriteSeed(dir, "flat.zpk", BuildZpk(ZDir("<noname>", {ZFile("one", "1")})));
}
