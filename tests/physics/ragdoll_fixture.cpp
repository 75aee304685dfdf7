/*
 * Adds the anim mixer module to the physics fixture and builds the three-joint test skeleton.
 * Ragdoll components are attached to entities directly, and each pair is recorded so TearDown
 * detaches it before the physics fixture tears down. SameRotation compares quaternions without
 * regard to sign.
 */
#include "ragdoll_fixture.h"

#include <cmath>

#include "entity/jentity.h"
#include "kernel/zclass.h"

Z_DECLARE_MODULE(zanimmixer);

void RagdollFixture::SetUp() {
  PhysicsFixture::SetUp();
  // Mixer and the tests create "zanimmixer" objects through the kernel, and this module provides
  // that class.
  Z_ADD_MODULE(this->ks, zanimmixer);
}

void RagdollFixture::TearDown() {
  // Detaching happens before the base TearDown, while the components and entities still exist.
  for (auto& a : this->attached) a.first->DetachFromEntity(a.second);
  this->attached.clear();
  PhysicsFixture::TearDown();
}

zAnimMixer* RagdollFixture::Mixer(const char* path) {
  auto* m = dynamic_cast<zAnimMixer*>(this->ks->New("zanimmixer", path));
  EXPECT_NE(nullptr, m);
  m->BeginJoints(3);
  m->SetJoint(0, -1, vector3(0, 0, 0), quaternion(), vector3(1, 1, 1), "root");
  m->SetJoint(1, 0, vector3(0, 1, 0), quaternion(), vector3(1, 1, 1), "spine");
  m->SetJoint(2, 1, vector3(0, 1, 0), quaternion(), vector3(1, 1, 1), "head");
  m->EndJoints();
  // Processed once, so the joint matrices hold the bind pose before any test reads them.
  m->Process();
  return m;
}

jSkinnedODEComponent* RagdollFixture::Rag(const char* name, int type) {
  auto* rag = dynamic_cast<jSkinnedODEComponent*>(this->NewComp(name, type, 80.0f, "jskinnedodecomponent"));
  EXPECT_NE(nullptr, rag);
  // Dynamic rags are kept out of gravity, so bodies stay where a test puts them.
  if (rag && type == 0) rag->SetGravityAffected(false);
  return rag;
}

void RagdollFixture::AttachDirect(jSkinnedODEComponent* rag, jEntity* e, zAnimMixer* mixer) {
  e->SetObj(this->H("animmixer"), mixer);
  ASSERT_TRUE(rag->AttachToEntity(e)) << this->log.text;
  this->attached.emplace_back(rag, e);
}

jODERagdollAnimTimeline* RagdollFixture::Timeline(const char* path, jSkinnedODEComponent* rag) {
  auto* tl = dynamic_cast<jODERagdollAnimTimeline*>(this->ks->New("joderagdollanimtimeline", path));
  EXPECT_NE(nullptr, tl);
  tl->SetODEComponent(rag->GetFullName().Get());
  tl->SetSkinComponent(rag->GetFullName().Get());
  return tl;
}

bool RagdollFixture::SameRotation(const quaternion& a, const quaternion& b, float tol) {
  // If |dot| is near 1, the rotations match whatever their sign: q against -q gives dot -1, |dot|
  // 1 and a difference of 0.
  return std::fabs(std::fabs(a.Dot(b)) - 1.0f) < tol;
}
