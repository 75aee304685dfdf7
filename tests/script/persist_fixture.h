// Fixture of the persistence and binary script server tests: a kernel with
// the file server, the persistence server, the Tcl server at
// /sys/servers/script and the binary script server class; an assign "test:"
// for a fresh folder; two small classes that save their state; and a log
// handler that records what the engine prints.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "kernel/zpersistserver.h"
#include "kernel/zroot.h"
#include "script/zbinscriptserver.h"
#include "script/ztclserver.h"

// A hierarchy object with state of every argument type the savers store.
class zPersistTestNode : public zRoot {
 public:
  bool SaveCmds(zPersistServer* ps) override;

  int number = 0;
  float value = 0.0f;
  std::string text;
  bool flag = false;
  zObject* target = nullptr;
  // Set together by one command with four inputs.
  int mixInt = 0;
  std::string mixText;
  float mixFloat = 0.0f;
  bool mixFlag = false;
  // Commands that reached this object.
  int cmdCount = 0;
};

// An object outside the hierarchy (saved and cloned unnamed).
class zPersistTestThing : public zObject {
 public:
  bool SaveCmds(zPersistServer* ps) override;

  int number = 0;
  std::string text;
};

// Four-character codes of the test classes' commands.
const zFourCC kCodeSetNumber = Z_FOURCC('P', 'N', 'U', 'M');
const zFourCC kCodeSetValue = Z_FOURCC('P', 'V', 'A', 'L');
const zFourCC kCodeSetText = Z_FOURCC('P', 'T', 'X', 'T');
const zFourCC kCodeSetFlag = Z_FOURCC('P', 'F', 'L', 'G');
const zFourCC kCodeSetTarget = Z_FOURCC('P', 'T', 'G', 'T');
const zFourCC kCodeSetMixed = Z_FOURCC('P', 'M', 'I', 'X');
const zFourCC kCodeSetList = Z_FOURCC('P', 'L', 'S', 'T');
const zFourCC kCodeThingNumber = Z_FOURCC('Q', 'N', 'U', 'M');
const zFourCC kCodeThingText = Z_FOURCC('Q', 'T', 'X', 'T');

// Records every line the engine prints; errors also go to standard error
// (death tests read them there).
class PersistLog : public zLogHandler {
 public:
  void Print(const char* msg, va_list args) override;
  void Message(const char* msg, va_list args) override;
  void Error(const char* msg, va_list args) override;
  std::string text;
  std::string messages;  // what went through Message only
};

class PersistTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // "test:<name>", a file in the test folder.
  static std::string TestPath(const std::string& name) { return "test:" + name; }
  // The native path of a file in the test folder.
  std::string NativePath(const std::string& name) const { return this->dir + "/" + name; }
  // Writes a file into the test folder.
  void Write(const std::string& name, const std::string& bytes);
  // Reads a file of the test folder.
  std::string Read(const std::string& name) const;
  // A new test node at `path`.
  zPersistTestNode* Node(const char* path);
  // The binary script server, created on first use under the persistence server.
  zBinScriptServer* Bin();

  // Builds the sample tree at `path`: a root with children "a" (holding "c")
  // and "b", every field set, strings with quotes, dollars and brackets, and
  // b's target pointing at a/c.
  zPersistTestNode* BuildTree(const char* path);

  zKernelServer* ks = nullptr;
  zPersistServer* ps = nullptr;
  zTclServer* tcl = nullptr;
  zRoot* ownFileServer = nullptr;
  std::string dir;
  PersistLog log;
};

// Expects two trees to hold the same classes, names (below the roots),
// child order and field values; object targets are compared by path.
void ExpectSameTree(zRoot* expected, zRoot* actual);
