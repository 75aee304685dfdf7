// Helpers of the RAM file tests: unique block names and the RAM file fixture.
#pragma once

#include <string>
#include <unistd.h>

#include "zpk/zpk_fixture.h"

class zSharedMemory;

class RamTest : public FileServerFixture {
 protected:
  const char* ServerClass() const override { return "zramfileserver"; }
  void TearDown() override;
  // A block name no other test process uses (shared memory names are system-wide).
  std::string Unique(const std::string& name);
  // The block object of a name, or null.
  zSharedMemory* Block(const std::string& name);
  // True when the system holds shared memory of that block name.
  static bool MappingExists(const std::string& name);

  std::vector<std::string> names;
};
