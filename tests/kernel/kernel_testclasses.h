// Small scriptable classes that the kernel tests register: a hierarchy
// class with a few commands and a subclass without commands of its own.
#pragma once

#include <vector>

#include "kernel/zkernelserver.h"
#include "kernel/zroot.h"

// "ztestnode" (superclass "zroot"): holds one int and records the commands
// that reach its recursive command.
class zTestNode : public zRoot {
 public:
  int value = 0;
  int initializeCalls = 0;
  // Every command object that the recursive command saw, outermost first.
  std::vector<zCmd*> seenCmds;
  // The input each level still read after its inner call returned.
  std::vector<int> inputsAfterInner;
  void Initialize() override { this->initializeCalls++; }
};

// "ztestleaf" (superclass "ztestnode"): no commands of its own.
class zTestLeaf : public zTestNode {};

Z_DECLARE_MODULE(ztestnode);
Z_DECLARE_MODULE(ztestleaf);

// Registers "ztestnode" and "ztestleaf".
void ztest_package(zKernelServer* ks);

// Codes of the test commands.
#define TEST_ADD_ID Z_FOURCC('T', 'A', 'D', 'D')
#define TEST_ECHO_ID Z_FOURCC('T', 'E', 'C', 'H')
#define TEST_SETVALUE_ID Z_FOURCC('T', 'S', 'V', 'L')
#define TEST_GETVALUE_ID Z_FOURCC('T', 'G', 'V', 'L')
#define TEST_RECURSE_ID Z_FOURCC('T', 'R', 'E', 'C')
