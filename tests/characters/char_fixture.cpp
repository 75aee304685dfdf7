// The character tests' kernel.
#include "char_fixture.h"

#include "anim2/anim_fixture.h"
#include "common/testenv.h"
#include "entity/jentity.h"
#include "entity/jsector.h"
#include "animmixer/zmemoryanimtimeline.h"
#include "kernel/zclass.h"
#include "variable/zvariableserver.h"

// Each module added by name in CharFixture::SetUp is declared here. The two test classes are
// defined in this file by Z_IMPLEMENT_CLASS_NOCMDS instead.
Z_DECLARE_MODULE(zresource);
Z_DECLARE_MODULE(zresourceserver);
Z_DECLARE_MODULE(zanimation);
Z_DECLARE_MODULE(zmemoryanimation);
Z_DECLARE_MODULE(zanimationserver);
Z_DECLARE_MODULE(zanimmixer);
Z_DECLARE_MODULE(zmemoryanimtimeline);

namespace chartest {

void TestRagdollTimeline::Sample(vector4* keys, int numKeys) {
  // The base timeline samples first, and only then is the call counted.
  zAnimTimeline::Sample(keys, numKeys);
  this->samples++;
}

bool jTestMsgRecorder::HandleMsg(jEntityMsg* msg) {
  // The message type is named through the variable server, and "?" is recorded when it has no
  // name.
  const char* name = zVariableServer::Instance()->GetVariableName(msg->type);
  this->seen.push_back(name ? name : "?");
  // The detach happens only when detachOn is non-empty, matches this message's name and the
  // message has a receiver. It lets a test remove a component while a message is being handled.
  if (!this->detachOn.empty() && this->seen.back() == this->detachOn && msg->receiver) {
    msg->receiver->RemComponent(this->detachName.c_str());
  }
  return false;
}

}  // namespace chartest

using chartest::TestRagdollTimeline;
using chartest::jTestMsgRecorder;
// Registers both test classes with no script commands, under the script names and parent classes
// shown.
Z_IMPLEMENT_CLASS_NOCMDS(TestRagdollTimeline, jtestragdolltimeline, "zanimtimeline")
Z_IMPLEMENT_CLASS_NOCMDS(jTestMsgRecorder, jtestmsgrecorder, "jcomponent")

namespace chartest {

// Two keys keyTime apart span the length; for example, length 1.0 gives two keys 0.5 s apart.
std::string ConstantAnim(const std::vector<BoneKeys>& bones, float length) {
  animtest::AnimData d;
  animtest::GroupData g;
  g.numKeys = 2;
  g.keyTime = length / 2.0f;
  for (const BoneKeys& b : bones) {
    // Each bone adds three constant curves, in this order: translation (w 0), rotation quaternion,
    // then scale (w 0). The four numbers after -1 carry the constant.
    g.curves.push_back({zAnimation::Curve::None, -1, b.t.x, b.t.y, b.t.z, 0.0f});
    g.curves.push_back({zAnimation::Curve::None, -1, b.q.x, b.q.y, b.q.z, b.q.w});
    g.curves.push_back({zAnimation::Curve::None, -1, b.s.x, b.s.y, b.s.z, 0.0f});
  }
  d.groups.push_back(g);
  // One all-zero key for each of the group's two keys.
  d.keys = {{0, 0, 0, 0}, {0, 0, 0, 0}};
  return animtest::Zanim2Text(d);
}

quaternion AxisAngle(const vector3& axis, float angle) {
  quaternion q;
  q.SetRotateAxisAngle(axis, angle);
  return q;
}

std::string SimpleAnim(int n, float base, float length) {
  std::vector<BoneKeys> bones;
  for (int b = 0; b < n; b++) {
    // For example, with n = 2 and base = 1, bone 0 gets (1, 2, 3) and bone 1 gets (2, 2, 3), both
    // turned 0.5 rad about y.
    bones.push_back({vector3(base + float(b), 2.0f * base, 3.0f * base), AxisAngle(vector3(0, 1, 0), 0.5f * base),
                     vector3(1, 1, 1)});
  }
  return ConstantAnim(bones, length);
}

void CharFixture::SetUp() {
  EntityFixture::SetUp();
  // The modules must be added before the servers below are created by class name.
  Z_ADD_MODULE(this->ks, zresource);
  Z_ADD_MODULE(this->ks, zresourceserver);
  Z_ADD_MODULE(this->ks, zanimation);
  Z_ADD_MODULE(this->ks, zmemoryanimation);
  Z_ADD_MODULE(this->ks, zanimationserver);
  Z_ADD_MODULE(this->ks, zanimmixer);
  Z_ADD_MODULE(this->ks, zmemoryanimtimeline);
  Z_ADD_MODULE(this->ks, jtestragdolltimeline);
  Z_ADD_MODULE(this->ks, jtestmsgrecorder);
  this->resourceServer = this->ks->New("zresourceserver", "/sys/servers/resource");
  ASSERT_NE(nullptr, this->resourceServer);
  this->animServer = this->ks->New("zanimationserver", "/sys/servers/anim");
  ASSERT_NE(nullptr, this->animServer);
  this->dir = ztest::MakeTempDir("chars");
  // The sector is created on the first NewEntity call.
  this->sector = nullptr;
}

void CharFixture::TearDown() {
  // Entities (with their mixers) go before the servers their timelines use.
  if (this->em) this->em->Release();
  this->em = nullptr;
  // Anything the tests created under /usr is released with it.
  if (zRoot* usr = this->ks->Lookup("/usr")) usr->Release();
  this->ks->SetCwd(nullptr);
  // The servers go after the entities and before the base fixture tears down the entity kernel.
  if (this->animServer) this->animServer->Release();
  if (this->resourceServer) this->resourceServer->Release();
  EntityFixture::TearDown();
}

std::string CharFixture::Write(const std::string& name, const std::string& data) {
  const std::string path = this->dir + "/" + name;
  EXPECT_TRUE(ztest::WriteFile(path, data));
  return path;
}

std::string CharFixture::WriteMixer(const std::string& file, const std::vector<TimelineDef>& timelines, int joints) {
  // The mixer is built at /usr/defs/mixer and released once it is saved. An empty path means it
  // could not be created.
  zAnimMixer* m = dynamic_cast<zAnimMixer*>(this->ks->New("zanimmixer", "/usr/defs/mixer"));
  EXPECT_NE(nullptr, m);
  if (!m) return "";
  m->BeginJoints(joints);
  for (int j = 0; j < joints; j++) {
    // The joints form a chain: each joint's parent is the one before it, and each sits one unit up
    // y from it, except the root at the origin. Two joints give j0 at the origin and j1 at (0, 1,
    // 0).
    m->SetJoint(j, j - 1, vector3(0, j > 0 ? 1.0f : 0.0f, 0), quaternion(), vector3(1, 1, 1), ("j" + std::to_string(j)).c_str());
  }
  for (const TimelineDef& t : timelines) {
    // Each timeline gets its own animation file, name.zanim2, written with base 1 and the
    // timeline's length.
    const std::string anim = this->Write(t.name + ".zanim2", SimpleAnim(joints, 1.0f, t.length));
    zMemoryAnimTimeline* tl =
        dynamic_cast<zMemoryAnimTimeline*>(this->ks->New("zmemoryanimtimeline", ("/usr/defs/mixer/" + t.name).c_str()));
    EXPECT_NE(nullptr, tl);
    tl->SetAnim(anim.c_str());
    tl->SetLoop(t.looping, 0);
    tl->SetAutoFadeOut(t.autoFadeOut);
    m->AddTimeline(t.name.c_str());
    // Every timeline reads the same time variable, "time".
    m->SetTimeVariable(t.name.c_str(), "time");
  }
  const std::string path = this->dir + "/" + file;
  EXPECT_TRUE(m->SaveAs(path.c_str())) << this->log.text;
  m->Release();
  return path;
}

jEntity* CharFixture::NewEntity(const char* name) {
  // All entities share one sector, "world", and each starts at the origin with scale 1.
  if (!this->sector) this->sector = this->em->NewSector("world");
  jEntity* e = this->em->NewEntity(name, this->sector, vector3(0, 0, 0), vector3(1, 1, 1));
  EXPECT_NE(nullptr, e);
  return e;
}

}  // namespace chartest
