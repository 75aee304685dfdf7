// Shared-memory RAM files as another process publishes them: the input is
// the whole shared object of a block (lock byte, capacity, size, body, as
// zSharedMemory lays it out), and a RAM file of the RAM file server opens it
// for reading and reads it every way a reader does (size, chunks, seeks,
// lines). The target runs in the sandbox, whose /dev/shm is its own; a lock
// that stays taken is waited for 2 ms instead of the usual 5 s.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fuzzenv.h"
#include "file/zsharedmemory.h"
#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"

namespace {

const char* const BlockName = "input.txt";

zFileServer2* FileServer() {
  static zFileServer2* fs = nullptr;
  if (!fs) {
    zfuzz::Kernel()->ReplaceFileServer("zramfileserver");
    zSharedMemory::SetLockTimeout(2);
    fs = zFileServer2::Instance();
  }
  return fs;
}

// Publishes the bytes as the shared object of the block, as another process would.
bool Publish(const uint8_t* data, size_t size) {
  const std::string name = zSharedMemory::MappingName(BlockName);
  const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ftruncate(fd, off_t(size)) == 0;
  size_t at = 0;
  while (ok && at < size) {
    const ssize_t n = write(fd, data + at, size - at);
    ok = n > 0;
    if (ok) at += size_t(n);
  }
  close(fd);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zFileServer2* fs = FileServer();
  if (!Publish(data, size)) {
    fprintf(stderr, "ramfile: could not publish the block\n");
    abort();
  }
  zFile* file = fs->NewFileObject();
  if (file->Open((std::string("temp:") + BlockName).c_str(), "r")) {
    char buf[256];
    const int total = file->GetSize();
    int got = 0;
    for (int n; (n = file->Read(buf, 100)) > 0;) got += n;
    if (total < 0 || got > total) {
      fprintf(stderr, "ramfile: %d bytes read of a file of %d\n", got, total);
      abort();
    }
    file->Seek(-7, zFile::END);
    file->Read(buf, sizeof(buf));
    file->Seek(3, zFile::START);
    file->Seek(5, zFile::CURRENT);
    file->Tell();
    file->Seek(0, zFile::START);
    while (file->GetS(buf, 16)) {
    }
    file->Eof();
    file->Close();
  }
  file->Release();
  shm_unlink(zSharedMemory::MappingName(BlockName).c_str());
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  // The header as zSharedMemory writes it: lock 0, capacity and size (int32, little-endian), then the body.
  auto block = [](uint32_t capacity, uint32_t size, const std::string& body) {
    std::string out(1, '\0');
    for (uint32_t v : {capacity, size}) {
      for (int i = 0; i < 4; i++) out += char((v >> (8 * i)) & 0xff);
    }
    return out + body;
  };
  const std::string text = "first line\nsecond line\r\nthird";
  zfuzz::WriteSeed(dir, "published", block(4096, uint32_t(text.size()), text + std::string(4096 - text.size(), '\0')));
  zfuzz::WriteSeed(dir, "exact", block(uint32_t(text.size()), uint32_t(text.size()), text));
  zfuzz::WriteSeed(dir, "claims-more", block(100000, 90000, text));
  zfuzz::WriteSeed(dir, "locked", std::string(1, '\1') + block(8, 8, "lockedXX").substr(1));
}
