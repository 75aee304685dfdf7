/*
 * Builds a kernel with the file classes registered for each test and creates the file server only
 * when none exists yet. Teardown releases the server only if this fixture created it, then
 * detaches the log and deletes the kernel.
 */
#include "file/file_fixture.h"

#include <cstdio>

#include "common/testenv.h"
#include "kernel/zclass.h"

Z_DECLARE_MODULE(zfileserver2);
Z_DECLARE_MODULE(zfilenode);

void RegisterFileClasses(zKernelServer* ks) {
  Z_ADD_MODULE(ks, zfilenode);
  Z_ADD_MODULE(ks, zfileserver2);
}

void FileTest::SetUp() {
  this->ks = new zKernelServer;
  this->ks->SetLogHandler(&this->log);
  RegisterFileClasses(this->ks);
  if (!zFileServer2::Instance()) {
    this->ks->New("zfileserver2", "/sys/servers/file2");
    this->ownServer = true;
  }
  this->fs = zFileServer2::Instance();
  ASSERT_NE(this->fs, nullptr);
  this->dir = ztest::MakeTempDir("file");
}

void FileTest::TearDown() {
  if (this->ownServer) this->fs->Release();
  this->ks->SetLogHandler(nullptr);
  delete this->ks;
  this->ks = nullptr;
}
