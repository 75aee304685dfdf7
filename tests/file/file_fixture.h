// A kernel with the file server for the file tests.
//
// When the kernel package does not create /sys/servers/file2 itself yet, the
// fixture registers the file classes and creates the server the way the
// kernel will. Log output is captured so tests can check messages.
#pragma once

#include "common/capturelog.h"
#include <gtest/gtest.h>

#include <string>

#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"

// Records every printed line.
using zRecordingLogHandler = ztest::RecordingLog;

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh folder for the test's files.
  std::string Dir() { return this->dir; }
  // Log text recorded so far.
  const std::string& Log() const { return this->log.text; }
  void ClearLog() { this->log.text.clear(); }

  zKernelServer* ks = nullptr;
  zFileServer2* fs = nullptr;
  bool ownServer = false;
  std::string dir;
  zRecordingLogHandler log;
};

// Registers the file classes with a kernel (what the kernel package will do).
void RegisterFileClasses(zKernelServer* ks);
