// The entity kernel with the animation and mixer classes, the resource and
// animation servers, and writers of small animations of known lengths.
#pragma once

#include <string>
#include <vector>

#include "anim2/zanimation.h"
#include "animmixer/zanimmixer.h"
#include "entity/jcomponent.h"
#include "entity/jskinmixerlink.h"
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

// One timeline of a mixer definition: a memory timeline of `length` seconds over `bones` bones.
struct TimelineDef {
  std::string name;
  float length = 1.0f;
  bool looping = false;
  bool autoFadeOut = true;
};

// A timeline that counts its samples and records the paths a ragdoll binding hands it
// (script class "jtestragdolltimeline"): stands for the ragdoll timeline in binding tests.
class TestRagdollTimeline : public zAnimTimeline, public jRagdollTimelineBinding {
 public:
  void Sample(vector4* keys, int numKeys) override;
  void SetSkinComponent(const char* path) override { this->skinPaths.push_back(path); }
  void SetODEComponent(const char* path) override { this->odePaths.push_back(path); }
  int samples = 0;
  std::vector<std::string> skinPaths;
  std::vector<std::string> odePaths;
};

// A component that records the names of the entity messages it sees; on the message named
// `detachOn` it detaches the component named `detachName` from the entity (script class "jtestmsgrecorder").
class jTestMsgRecorder : public jComponent {
 public:
  bool HandleMsg(jEntityMsg* msg) override;
  std::vector<std::string> seen;
  std::string detachOn;
  std::string detachName;
};

class CharFixture : public EntityFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes a file into the test's folder; returns its path.
  std::string Write(const std::string& name, const std::string& data);
  // Saves a mixer of `joints` joints with these timelines (each on the time variable "time",
  // playing animation files of their lengths) as a definition file; its path.
  std::string WriteMixer(const std::string& file, const std::vector<TimelineDef>& timelines, int joints = 2);
  // A new entity in the one sector.
  jEntity* NewEntity(const char* name = "fighter");

  zRoot* resourceServer = nullptr;
  zRoot* animServer = nullptr;
  jSector* sector = nullptr;
  std::string dir;
};

}  // namespace chartest
