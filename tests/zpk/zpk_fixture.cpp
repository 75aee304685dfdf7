/*
 * Builds a fresh kernel server for each test, registers the archive, RAM file and shared memory
 * classes, swaps in the file server class the subclass names, and offers whole-file read and write
 * helpers. SetUp must run before the helpers; TearDown deletes the kernel and nulls fs.
 */
#include "zpk/zpk_fixture.h"

#include <cstdio>

#include "common/testenv.h"
#include "kernel/zclass.h"
#include "kernel/zfile.h"

Z_DECLARE_MODULE(zzpkfileserver);
Z_DECLARE_MODULE(zramfileserver);
Z_DECLARE_MODULE(zsharedmemory);

void RegisterArchiveClasses(zKernelServer* ks) {
  Z_ADD_MODULE(ks, zzpkfileserver);
  Z_ADD_MODULE(ks, zramfileserver);
  Z_ADD_MODULE(ks, zsharedmemory);
}

void FileServerFixture::SetUp() {
  this->ks = new zKernelServer;
  this->ks->SetLogHandler(&this->log);
  RegisterArchiveClasses(this->ks);
  // The server is replaced before Instance() is read, so fs is the replacement; the IsA check
  // confirms it.
  this->ks->ReplaceFileServer(this->ServerClass());
  this->fs = zFileServer2::Instance();
  ASSERT_NE(this->fs, nullptr);
  ASSERT_TRUE(this->fs->IsA(this->ServerClass()));
  this->dir = ztest::MakeTempDir("zpk");
}

void FileServerFixture::TearDown() {
  this->ks->SetLogHandler(nullptr);
  delete this->ks;
  this->ks = nullptr;
  this->fs = nullptr;
}

std::string FileServerFixture::ReadAll(const std::string& path, const char* mode, bool* opened) {
  zFile* f = this->fs->NewFileObject();
  std::string data;
  bool ok = f->Open(path.c_str(), mode);
  if (opened) *opened = ok;
  if (ok) {
    int size = f->GetSize();
    // A size of 0 skips Read, so an empty file gives "" while *opened stays true.
    if (size > 0) {
      data.resize(static_cast<size_t>(size));
      int got = f->Read(&data[0], size);
      // A short read shrinks the string, e.g. 2 bytes of 5 leave length 2; a negative count leaves
      // it empty.
      data.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    f->Close();
  }
  f->Release();
  return data;
}

bool FileServerFixture::WriteAll(const std::string& path, const std::string& data, const char* mode) {
  zFile* f = this->fs->NewFileObject();
  bool ok = f->Open(path.c_str(), mode);
  if (ok) {
    // Empty data skips Write, so success rests on Open alone.
    if (!data.empty()) ok = f->Write(data.data(), static_cast<int>(data.size())) == static_cast<int>(data.size());
    f->Close();
  }
  f->Release();
  return ok;
}
