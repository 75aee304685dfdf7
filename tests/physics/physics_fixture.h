// The entity kernel with a physics server (and the TGA writer of tgawriter.h).
#pragma once

#include <string>
#include <vector>

#include "entity/jentity.h"
#include "entity/jodecomponent.h"
#include "entity/jodeserver.h"
#include "entity_fixture.h"
#include "tgawriter.h"


class PhysicsFixture : public EntityFixture {
 protected:
  void SetUp() override;
  // A new entity at `pos` in the one sector.
  jEntity* NewEntity(const char* name, const vector3& pos);
  // A component of the family with a body type, mass (dynamic only) and no geoms yet.
  jODEComponent* NewComp(const char* name, int type, float mass = 1.0f, const char* cls = "jodecomponent");
  // Steps exactly once (0.0101 s frames leave little behind).
  void StepOnce() { this->em->Trigger(0.0101f); }
  // Writes a file into the test's temporary folder; returns its path.
  std::string WriteTemp(const char* name, const std::string& bytes);

  jODEServer* server = nullptr;
  jSector* sector = nullptr;
};
