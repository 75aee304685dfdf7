// The physics kernel with an anim mixer class, a three-joint skeleton and a
// ragdoll component attached directly (its skin-component dependency is not
// checked that way), detached again when the test ends.
#pragma once

#include <vector>

#include "animmixer/zanimmixer.h"
#include "entity/joderagdollanimtimeline.h"
#include "entity/jskinnedodecomponent.h"
#include "physics_fixture.h"

class RagdollFixture : public PhysicsFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A mixer at `path` with joints root (origin), spine (0, 1, 0 from root) and head (0, 1, 0 from spine), evaluated.
  zAnimMixer* Mixer(const char* path);
  // A ragdoll component of body type `type` (mass 80 when dynamic) without gravity.
  jSkinnedODEComponent* Rag(const char* name, int type = 0);
  // Hands `e` the mixer and attaches `rag` to it directly (detached at TearDown).
  void AttachDirect(jSkinnedODEComponent* rag, jEntity* e, zAnimMixer* mixer);
  // A ragdoll timeline at `path` reading from `rag` (the skin path names `rag` too).
  jODERagdollAnimTimeline* Timeline(const char* path, jSkinnedODEComponent* rag);
  // True when the two rotations are the same (q and -q alike) within `tol`.
  static bool SameRotation(const quaternion& a, const quaternion& b, float tol = 1e-5f);

  std::vector<std::pair<jSkinnedODEComponent*, jEntity*>> attached;
};
