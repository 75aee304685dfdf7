// A kernel whose file server is replaced by the archive or the RAM file server.
//
// The fixture registers the archive and RAM file classes (what the main
// engine package does), replaces the kernel's file server by the class the
// test names and records the log so tests can check messages.
#pragma once

#include "common/capturelog.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"

class zFile;

// Records every printed line; errors are also echoed to standard error.
using zpkRecordingLog = ztest::RecordingLog;

// Registers "zzpkfileserver", "zramfileserver" and "zsharedmemory" with a kernel.
void RegisterArchiveClasses(zKernelServer* ks);

class FileServerFixture : public ::testing::Test {
 protected:
  // The script class of the file server the test runs with.
  virtual const char* ServerClass() const = 0;
  void SetUp() override;
  void TearDown() override;

  // A fresh folder for the test's files.
  const std::string& Dir() const { return this->dir; }
  // Log text recorded so far.
  const std::string& Log() const { return this->log.text; }
  void ClearLog() { this->log.text.clear(); }
  // The whole content of a file read through the installed server ("" when it does not open).
  std::string ReadAll(const std::string& path, const char* mode = "rb", bool* opened = nullptr);
  // Writes a file through the installed server; true when every byte was written.
  bool WriteAll(const std::string& path, const std::string& data, const char* mode = "wb");

  zKernelServer* ks = nullptr;
  zFileServer2* fs = nullptr;
  std::string dir;
  zpkRecordingLog log;
};

// Strings of a zArray<zString>.
template <class ARRAY>
std::vector<std::string> ToVector(const ARRAY& a) {
  std::vector<std::string> v;
  for (int i = 0; i < a.Size(); i++) v.push_back(a[i].Get());
  return v;
}
