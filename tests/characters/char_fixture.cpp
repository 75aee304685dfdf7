// The character tests' kernel.
#include "char_fixture.h"

#include "anim2/anim_fixture.h"
#include "common/testenv.h"
#include "entity/jentity.h"
#include "entity/jsector.h"
#include "kernel/zclass.h"

Z_DECLARE_MODULE(zresource);
Z_DECLARE_MODULE(zresourceserver);
Z_DECLARE_MODULE(zanimation);
Z_DECLARE_MODULE(zmemoryanimation);
Z_DECLARE_MODULE(zanimationserver);
Z_DECLARE_MODULE(zanimmixer);
Z_DECLARE_MODULE(zmemoryanimtimeline);

namespace chartest {

std::string ConstantAnim(const std::vector<BoneKeys>& bones, float length) {
  animtest::AnimData d;
  animtest::GroupData g;
  g.numKeys = 2;
  g.keyTime = length / 2.0f;
  for (const BoneKeys& b : bones) {
    g.curves.push_back({zAnimation::Curve::None, -1, b.t.x, b.t.y, b.t.z, 0.0f});
    g.curves.push_back({zAnimation::Curve::None, -1, b.q.x, b.q.y, b.q.z, b.q.w});
    g.curves.push_back({zAnimation::Curve::None, -1, b.s.x, b.s.y, b.s.z, 0.0f});
  }
  d.groups.push_back(g);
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
    bones.push_back({vector3(base + float(b), 2.0f * base, 3.0f * base), AxisAngle(vector3(0, 1, 0), 0.5f * base),
                     vector3(1, 1, 1)});
  }
  return ConstantAnim(bones, length);
}

void CharFixture::SetUp() {
  EntityFixture::SetUp();
  Z_ADD_MODULE(this->ks, zresource);
  Z_ADD_MODULE(this->ks, zresourceserver);
  Z_ADD_MODULE(this->ks, zanimation);
  Z_ADD_MODULE(this->ks, zmemoryanimation);
  Z_ADD_MODULE(this->ks, zanimationserver);
  Z_ADD_MODULE(this->ks, zanimmixer);
  Z_ADD_MODULE(this->ks, zmemoryanimtimeline);
  this->resourceServer = this->ks->New("zresourceserver", "/sys/servers/resource");
  ASSERT_NE(nullptr, this->resourceServer);
  this->animServer = this->ks->New("zanimationserver", "/sys/servers/anim");
  ASSERT_NE(nullptr, this->animServer);
  this->dir = ztest::MakeTempDir("chars");
  this->sector = nullptr;
}

void CharFixture::TearDown() {
  // Entities (with their mixers) go before the servers their timelines use.
  if (this->em) this->em->Release();
  this->em = nullptr;
  if (zRoot* usr = this->ks->Lookup("/usr")) usr->Release();
  this->ks->SetCwd(nullptr);
  if (this->animServer) this->animServer->Release();
  if (this->resourceServer) this->resourceServer->Release();
  EntityFixture::TearDown();
}

std::string CharFixture::Write(const std::string& name, const std::string& data) {
  const std::string path = this->dir + "/" + name;
  EXPECT_TRUE(ztest::WriteFile(path, data));
  return path;
}

jEntity* CharFixture::NewEntity(const char* name) {
  if (!this->sector) this->sector = this->em->NewSector("world");
  jEntity* e = this->em->NewEntity(name, this->sector, vector3(0, 0, 0), vector3(1, 1, 1));
  EXPECT_NE(nullptr, e);
  return e;
}

}  // namespace chartest
