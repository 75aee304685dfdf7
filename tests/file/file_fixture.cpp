#include "file/file_fixture.h"

#include <cstdio>

#include "common/testenv.h"
#include "kernel/zclass.h"

Z_DECLARE_MODULE(zfileserver2);
Z_DECLARE_MODULE(zfilenode);

namespace {
void Append(std::string& out, const char* msg, va_list args) {
  char buf[4096];
  std::vsnprintf(buf, sizeof(buf), msg, args);
  out += buf;
}
}  // namespace

void zRecordingLogHandler::Print(const char* msg, va_list args) { Append(this->text, msg, args); }
void zRecordingLogHandler::Message(const char* msg, va_list args) { Append(this->text, msg, args); }
void zRecordingLogHandler::Error(const char* msg, va_list args) {
  va_list copy;
  va_copy(copy, args);
  std::vfprintf(stderr, msg, copy);
  va_end(copy);
  Append(this->text, msg, args);
}
void zRecordingLogHandler::OutputDebug(const char* msg, va_list args) { Append(this->text, msg, args); }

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
