// A kernel with the test classes registered, built for each test and torn
// down after it (which also checks that every class was released).
#pragma once

#include <gtest/gtest.h>

#include "kernel/zkernelserver.h"
#include "kernel_testclasses.h"

class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ks = new zKernelServer;
    ks->AddPackage(ztest_package);
  }
  void TearDown() override {
    delete ks;
    ks = nullptr;
  }
  // Runs the command `name` on `obj` with one int input; returns the int output.
  int CallInt(zObject* obj, const char* name, int input) {
    zCmdProto* proto = obj->GetClass()->FindCmdByName(name);
    EXPECT_NE(nullptr, proto) << name;
    if (!proto) return -1;
    zCmd* cmd = proto->NewCmd();
    cmd->In()->SetI(input);
    obj->Dispatch(cmd);
    const int result = cmd->Out()->GetI();
    proto->RelCmd(cmd);
    return result;
  }

  zKernelServer* ks = nullptr;
};
