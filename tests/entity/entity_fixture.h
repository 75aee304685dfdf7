// A kernel with the variable server, the Tcl server, the octree, entity,
// resource and test packages, and an entity manager at /sys/servers/entity.
#pragma once

#include "common/capturelog.h"
#include <gtest/gtest.h>

#include "entity/jentitymanager.h"
#include "entity_testclasses.h"
#include "kernel/zkernelserver.h"

class zTclServer;
class zVariableServer;

class EntityFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs Tcl text; fails the test on a script error. Returns the result.
  std::string Tcl(const std::string& text);
  // The handle of a name.
  int H(const char* name) { return this->em->GetVarHandleByName(name); }

  zKernelServer* ks = nullptr;
  zVariableServer* vs = nullptr;
  zTclServer* tcl = nullptr;
  jEntityManager* em = nullptr;
  ztest::CaptureLog log;
};
