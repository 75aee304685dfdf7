// The generated fighter's body parts and node tree through the merged-mesh
// registry and the merged-mesh skinned component: each part registers with
// its palette, the tree's "shape0" takes the five ids, one fragment per part
// draws with the part's palette, and an entity attaches.
#include <string>

#include "entity/jentity.h"
#include "entity/jjmmskinnedmeshcomponent.h"
#include "entity/jsector.h"
#include "jresource/jjmmserver.h"
#include "render_fixture.h"
#include "scene/zskinshapenode2.h"

namespace rendertest {
namespace {

TEST_F(RenderTest, TheGeneratedFighterRegistersAndFillsTheMergedMeshComponent) {
  OpenScene(zpBackend::Recording, 64, 48, "ztestrecscene");
  auto* jmm = dynamic_cast<jJmmServer*>(this->ks->New("jjmmserver", "/sys/servers/jmm"));
  ASSERT_NE(nullptr, jmm);
  auto* comp = dynamic_cast<jJmmSkinnedMeshComponent*>(this->em->NewComponent("jjmmskinnedmeshcomponent", "fighter"));
  ASSERT_NE(nullptr, comp);
  comp->LoadShape("proj:data/shapes/fighter.n2");
  zSkinShapeNode2* shape0 = comp->GetShape0();
  ASSERT_NE(nullptr, shape0) << this->log.text;
  EXPECT_STREQ("animmixer", shape0->GetAnimMixerVar());
  // head: neck and head joints; torso: hips, spine, chest; arms: upper arm, forearm, hand (and the weapon on
  // the right); legs: thigh, shin and foot of both sides.
  const struct {
    const char* part;
    int palette;
  } parts[] = {{"head", 2}, {"torso", 3}, {"leftarm", 3}, {"rightarm", 4}, {"legs", 6}};
  for (const auto& p : parts) {
    const std::string base = std::string("proj:data/meshes/fighter/") + p.part;
    const int id = jmm->AddMesh((base + ".z3d2").c_str(), (base + ".tcl").c_str());
    ASSERT_GT(id, 0) << p.part << "\n" << this->log.text;
    comp->AddMeshByID(id);
  }
  comp->GenerateFragments();
  ASSERT_EQ(5, shape0->GetFragments().GetNumFragments()) << this->log.text;
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(i, shape0->GetFragments().GetFragGroupIndex(i));
    EXPECT_EQ(parts[i].palette, shape0->GetFragments().GetJointPaletteSize(i)) << parts[i].part;
  }
  jSector* hall = this->em->NewSector("hall");
  jEntity* e = this->em->NewEntity("e", hall, vector3(0, 0, -5), vector3(1, 2, 1));
  EXPECT_TRUE(e->AddComponent("fighter")) << this->log.text;
}

}  // namespace
}  // namespace rendertest
