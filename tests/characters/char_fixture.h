// The entity kernel with the animation and mixer classes, the resource and
// animation servers, and writers of small animations of known lengths.
#pragma once

#include <string>
#include <vector>

#include "anim2/zanimation.h"
#include "animmixer/zanimmixer.h"
#include "entity_fixture.h"
#include "mathlib/quaternion.h"
#include "mathlib/vector3.h"

namespace chartest {

// The constant pose of one bone.
struct BoneKeys {
  vector3 t;
  quaternion q;
  vector3 s;
};

// One group of constant curves (3 per bone) lasting `length` seconds (Repeat).
std::string ConstantAnim(const std::vector<BoneKeys>& bones, float length = 1.0f);
// `n` bones of constant keys: bone b gets translation (base + b, 2 base, 3 base), a turn of base x 0.5 rad about y, scale 1.
std::string SimpleAnim(int n, float base, float length = 1.0f);
// A rotation of `angle` radians about `axis`.
quaternion AxisAngle(const vector3& axis, float angle);

class CharFixture : public EntityFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes a file into the test's folder; returns its path.
  std::string Write(const std::string& name, const std::string& data);
  // A new entity in the one sector.
  jEntity* NewEntity(const char* name = "fighter");

  zRoot* resourceServer = nullptr;
  zRoot* animServer = nullptr;
  jSector* sector = nullptr;
  std::string dir;
};

}  // namespace chartest
