// The skinned mesh components: the shared tree under "rootnode", the
// cut-off, "time", loading while entities hold the component, and the
// merged-mesh component's mesh name, fragments and attach checks.
#include <algorithm>
#include <string>

#include "common/meshfiles.h"
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "common/scriptcmd.h"
#include "entity/jentity.h"
#include "entity/jjmmskinnedmeshcomponent.h"
#include "entity/jsector.h"
#include "entity/jskinnedmeshcomponent.h"
#include "jresource/jjmmserver.h"
#include "render_fixture.h"
#include "scene/zskinshapenode2.h"
#include "scene/ztransformnode.h"

namespace rendertest {
namespace {

using ztest::ScriptCmd;

// Fixture: a 64 x 48 recording scene, one skinned mesh component named "guard", and the sector
// "hall".
class SkinnedMeshTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    OpenScene(zpBackend::Recording, 64, 48, "ztestrecscene");
    this->comp = dynamic_cast<jSkinnedMeshComponent*>(this->em->NewComponent("jskinnedmeshcomponent", "guard"));
    ASSERT_NE(nullptr, this->comp);
    this->hall = this->em->NewSector("hall");
  }
  jSkinnedMeshComponent* comp = nullptr;
  jSector* hall = nullptr;
};

TEST_F(SkinnedMeshTest, TheRootNodeHoldsTheLoadedTreeWhichChangesOnlyWhileNoEntityHoldsIt) {
  // The root node exists before any shape is loaded. It is a child of the component named
  // "rootnode" and is empty until a load.
  zTransformNode* root = this->comp->GetRootNode();
  ASSERT_NE(nullptr, root);
  EXPECT_STREQ("rootnode", root->GetName());
  EXPECT_EQ(this->comp, root->GetParent());
  EXPECT_EQ(nullptr, this->comp->GetShape());
  EXPECT_EQ(1, this->comp->GetType());

  // SaveShape writes an .n2 file with the given mesh and colour and returns its path; "b" differs
  // in both from "a".
  const std::string a = SaveShape("a.n2", "box_1_1_1", vector4(1, 0, 0, 1));
  const std::string b = SaveShape("b.n2", "teapot", vector4(0, 1, 0, 1));
  // Loads through the script command on the component's path. The loaded shape then takes the
  // file's name without its extension.
  Tcl("/sys/servers/entity/components/guard.loadshape " + a);
  ASSERT_NE(nullptr, this->comp->GetShape()) << this->log.text;
  EXPECT_STREQ("a", this->comp->GetShape()->GetName()) << "named after the file";

  // One entity attached: refused, the old tree stays.
  jEntity* e = this->em->NewEntity("e", this->hall, vector3(0, 0, -5), vector3(1, 1, 1));
  // The entity's render context shares the component's root node; it is not given a copy.
  ASSERT_TRUE(e->AddComponent("guard"));
  EXPECT_EQ(root, e->GetRenderContext().GetRootNode());
  // Clearing the log limits the check below to this one refused call.
  this->log.text.clear();
  this->comp->LoadShape(b.c_str());
  EXPECT_TRUE(this->log.Has("jSkinnedMeshComponent::LoadShape() - Error: can not be called on jSkinnedMeshComponent until all entities have been detached.\n"));
  EXPECT_STREQ("a", this->comp->GetShape()->GetName());

  // Once the entity is gone the tree is replaced.
  ASSERT_TRUE(e->RemComponent("guard"));
  this->comp->LoadShape(b.c_str());
  ASSERT_NE(nullptr, this->comp->GetShape());
  EXPECT_STREQ("b", this->comp->GetShape()->GetName());
  EXPECT_EQ(nullptr, root->Find("a")) << "the old tree was released";
  EXPECT_EQ(this->comp->GetShape(), root->GetHead());
  EXPECT_EQ(this->comp->GetShape(), root->GetTail()) << "one tree only";
}

TEST_F(SkinnedMeshTest, CutoffIsStoredSquaredAndHidesEntitiesAtOrBeyondIt) {
  // Setting 10 stores 100, the square, so the visibility test can compare squared distances.
  ScriptCmd(this->comp, "setrendercutoff").F(10.0f).Run();
  EXPECT_FLOAT_EQ(100.0f, ScriptCmd(this->comp, "getrendercutoff").Run().Out()->GetF());
  this->comp->LoadShape(SaveShape("a.n2", "box_1_1_1", vector4(1, 0, 0, 1)).c_str());
  this->em->NewServer("jvisiblecollector", "visible");
  this->em->NewServer("jrenderserver", "render");
  jEntity* cam = Camera(this->hall, vector3(0, 0, 0), 60.0f, 100.0f);
  // "near" is at squared distance 98.01, which is less than 100, so it is visible. "far" is at
  // exactly 100, so it is not: the bound itself is excluded.
  jEntity* near = this->em->NewEntity("near", this->hall, vector3(0, 0, -9.9f), vector3(1, 1, 1));
  jEntity* far = this->em->NewEntity("far", this->hall, vector3(0, 0, -10.0f), vector3(1, 1, 1));
  ASSERT_TRUE(near->AddComponent("guard"));
  ASSERT_TRUE(far->AddComponent("guard"));
  EXPECT_TRUE(this->comp->IsVisible(cam, near));
  EXPECT_FALSE(this->comp->IsVisible(cam, far));
  SetCamera(cam);
  // The collector's first frame lists nothing; after clearing the log, the second frame is the one
  // checked.
  this->em->Trigger(0.02f);
  this->Rec()->ClearLog();
  this->em->Trigger(0.02f);
  // A single Attach of the shared tree means only "near" was drawn.
  EXPECT_EQ((std::vector<std::string>{"scene.Attach rootnode"}), Lines({"scene.Attach"})) << "9.9 drawn, 10 not";
  // A drawn entity's "time" grows by the frame time (0.02), while the hidden "far" stays at 0.
  EXPECT_NEAR(0.02f, near->GetF(H("time")), 1e-6f);
  EXPECT_EQ(0.0f, far->GetF(H("time")));

  // Cut-off 0: every distance is drawn.
  this->comp->SetRenderCutoff(0.0f);
  EXPECT_TRUE(this->comp->IsVisible(cam, far));
  this->Rec()->ClearLog();
  this->em->Trigger(0.02f);
  EXPECT_EQ(2u, Lines({"scene.Attach"}).size());
}

// One tree draws two entities; each one's "time" grows by the frame time in every frame it is drawn.
TEST_F(SkinnedMeshTest, ADrawnEntitysTimeGrowsByTheFrameTime) {
  this->comp->LoadShape(SaveShape("a.n2", "box_1_1_1", vector4(1, 0, 0, 1)).c_str());
  this->em->NewServer("jvisiblecollector", "visible");
  this->em->NewServer("jrenderserver", "render");
  jEntity* cam = Camera(this->hall, vector3(0, 0, 0), 60.0f, 100.0f);
  jEntity* a = this->em->NewEntity("a", this->hall, vector3(0, 0, -5), vector3(1, 1, 1));
  jEntity* b = this->em->NewEntity("b", this->hall, vector3(1, 0, -8), vector3(1, 1, 1));
  ASSERT_TRUE(a->AddComponent("guard"));
  ASSERT_TRUE(b->AddComponent("guard"));
  SetCamera(cam);
  this->em->Trigger(0.02f);  // the collector's first frame lists nothing
  // Only these three frames draw, so each "time" is 0.02 + 0.03 + 0.04 = 0.09.
  for (float dt : {0.02f, 0.03f, 0.04f}) this->em->Trigger(dt);
  EXPECT_NEAR(0.09f, a->GetF(H("time")), 1e-6f);
  EXPECT_NEAR(0.09f, b->GetF(H("time")), 1e-6f);
  EXPECT_EQ(this->comp->GetRootNode(), b->GetRenderContext().GetRootNode());
}

// The two classes sit at their places in the entity package's order, under their superclasses.
TEST_F(SkinnedMeshTest, ClassesAreRegisteredInTheEntityPackagesOrder) {
  std::vector<std::string> names;
  // The names are collected in class list order, and `at` gives a class's index, or names.size()
  // when the class is missing.
  for (zHashNode* n = this->ks->GetClassList()->GetHead(); n; n = n->GetSucc()) names.push_back(n->GetName());
  auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  EXPECT_LT(at("jdiscretelodshapecomponent"), at("jskinnedmeshcomponent"));
  EXPECT_LT(at("jskinnedmeshcomponent"), at("jskycomponent"));
  EXPECT_LT(at("jskycomponent"), at("jjmmskinnedmeshcomponent"));
  // This check fails when the last class is missing, so the ordering checks above it cannot pass
  // on an absent name.
  EXPECT_LT(at("jjmmskinnedmeshcomponent"), long(names.size()));
  EXPECT_STREQ("jrenderablecomponent", this->ks->FindClass("jskinnedmeshcomponent")->GetSuperClass()->GetName());
  EXPECT_STREQ("jskinnedmeshcomponent", this->ks->FindClass("jjmmskinnedmeshcomponent")->GetSuperClass()->GetName());
}

// A palette script of `n` joints: slot s names joint 100 + s, written in groups of eight.
std::string PaletteScript(int n) {
  // The script opens the palette with its size. Each setjointindices line gives a start slot and
  // eight joints; for n = 10 the lines are "0 100 ... 107" and "8 108 109 0 0 0 0 0 0", with slots
  // past n padded with 0.
  std::string s = "beginjointpalette " + std::to_string(n) + "\n";
  for (int p = 0; p < n; p += 8) {
    s += "setjointindices " + std::to_string(p);
    for (int k = 0; k < 8; k++) s += " " + std::to_string(p + k < n ? 100 + p + k : 0);
    s += "\n";
  }
  return s + "endjointpalette\n";
}

// Adds a merged-mesh component "crowd", a jmm server at /sys/servers/jmm, and one quad mesh file
// that every registration shares.
class JmmSkinnedMeshTest : public SkinnedMeshTest {
 protected:
  void SetUp() override {
    SkinnedMeshTest::SetUp();
    this->jmmComp = dynamic_cast<jJmmSkinnedMeshComponent*>(this->em->NewComponent("jjmmskinnedmeshcomponent", "crowd"));
    ASSERT_NE(nullptr, this->jmmComp);
    this->jmm = dynamic_cast<jJmmServer*>(this->ks->New("jjmmserver", "/sys/servers/jmm"));
    ASSERT_NE(nullptr, this->jmm);
    this->mesh = Write("part.zvx2", ztest::Zvx2Bytes(ztest::Quad()));
  }
  // Registers the mesh with a palette of n joints; its id.
  int Register(int n) {
    // Each palette size gets its own script file. AddMesh returns the id that the mesh names use.
    const std::string script = Write("palette" + std::to_string(n) + ".tcl", PaletteScript(n));
    return this->jmm->AddMesh(this->mesh.c_str(), script.c_str());
  }
  // Saves a tree "crowd" holding a child `childClass` named `childName`; its path.
  std::string SaveTree(const char* childClass, const char* childName) {
    // The child is created inside the tree by pushing the tree as the current directory; PopCwd
    // restores the previous one.
    zRoot* tree = this->ks->New("ztransformnode", "/usr/crowd");
    this->ks->PushCwd(tree);
    this->ks->New(childClass, childName);
    this->ks->PopCwd();
    const std::string path = this->dir + "/crowd_" + childClass + ".n2";
    EXPECT_TRUE(tree->SaveAs(path.c_str())) << this->log.text;
    // After saving, the in-memory tree is released, and LoadShape reads the saved file.
    tree->Release();
    return path;
  }
  zSkinShapeNode2* Shape0() { return this->jmmComp->GetShape0(); }
  // Substitutes "(none)" so the STREQ checks never receive a null pointer.
  const char* MeshName() { return Shape0() && Shape0()->GetMesh() ? Shape0()->GetMesh() : "(none)"; }
  // The component's full path, which every error message below quotes.
  std::string Path() { return this->jmmComp->GetFullName().Get(); }

  jJmmSkinnedMeshComponent* jmmComp = nullptr;
  jJmmServer* jmm = nullptr;
  std::string mesh;
};

TEST_F(JmmSkinnedMeshTest, MeshIdsBuildTheNameAndClearingLeavesOneFragment) {
  for (int i = 0; i < 5; i++) ASSERT_EQ(i + 1, Register(10)) << this->log.text;
  this->jmmComp->LoadShape(SaveTree("zskinshapenode2", "shape0").c_str());
  ASSERT_NE(nullptr, Shape0()) << this->log.text;
  // Each addmeshbyid appends an id to the name. Id 7 is appended even though only ids 1 to 5 are
  // registered.
  ScriptCmd(this->jmmComp, "addmeshbyid").I(3).Run();
  EXPECT_STREQ("jmm 3", MeshName());
  ScriptCmd(this->jmmComp, "addmeshbyid").I(7).Run();
  EXPECT_STREQ("jmm 3 7", MeshName());
  // cleartomeshid replaces the whole list with one id and leaves one fragment: group 0, with
  // palette 10 from registration 5.
  ScriptCmd(this->jmmComp, "cleartomeshid").I(5).Run();
  EXPECT_STREQ("jmm 5", MeshName());
  ASSERT_EQ(1, Shape0()->GetFragments().GetNumFragments());
  EXPECT_EQ(0, Shape0()->GetFragments().GetFragGroupIndex(0));
  EXPECT_EQ(10, Shape0()->GetFragments().GetJointPaletteSize(0));

  // Attached now (mesh name and fragments): every change is refused.
  jEntity* e = this->em->NewEntity("e", this->hall, vector3(0, 0, -5), vector3(1, 1, 1));
  ASSERT_TRUE(e->AddComponent("crowd")) << this->log.text;
  EXPECT_EQ(this->jmmComp->GetRootNode(), e->GetRenderContext().GetRootNode());
  this->log.text.clear();
  // Each of the three calls is refused and logged once, which gives the count of 3; the name and
  // fragments stay as they were.
  this->jmmComp->AddMeshByID(2);
  this->jmmComp->ClearToMeshID(2);
  this->jmmComp->GenerateFragments();
  EXPECT_TRUE(this->log.Has("jJmmSkinnedMeshComponent::AddMeshByID() - '" + Path() +
                            "' - Error: You can not make modifications to the base component when entities are still attached to the component.\n"));
  EXPECT_EQ(3, this->log.Count("Error: You can not make modifications to the base component"));
  EXPECT_STREQ("jmm 5", MeshName());
  EXPECT_EQ(1, Shape0()->GetFragments().GetNumFragments());
}

TEST_F(JmmSkinnedMeshTest, RegistryPalettesReachTheFragmentsWhole) {
  const int sizes[] = {10, 24, 40};
  std::string name = "jmm";
  // Builds "jmm 1 2 3" from ids given in registration order.
  for (int n : sizes) name += " " + std::to_string(Register(n));
  this->jmmComp->LoadShape(SaveTree("zskinshapenode2", "shape0").c_str());
  ASSERT_NE(nullptr, Shape0());
  Shape0()->SetMesh(name.c_str());
  ScriptCmd(this->jmmComp, "generatefragments").Run();
  zSkinFragments& f = Shape0()->GetFragments();
  ASSERT_EQ(3, f.GetNumFragments()) << this->log.text;
  // Each id becomes one fragment in name order, with group index i and the palette slots 100 + s
  // from its script.
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(sizes[i]);
    EXPECT_EQ(i, f.GetFragGroupIndex(i));
    ASSERT_EQ(sizes[i], f.GetJointPaletteSize(i));
    for (int s = 0; s < sizes[i]; s++) EXPECT_EQ(100 + s, f.GetJointIndex(i, s)) << "slot " << s;
  }

  // Names without ids, or with an id the registry lacks, are refused and leave the fragments.
  for (const char* bad : {"jmm", "jmm 1 99", "jmm 1 x", "jmm -1"}) {
    SCOPED_TRACE(bad);
    Shape0()->SetMesh(bad);
    this->log.text.clear();
    this->jmmComp->GenerateFragments();
    EXPECT_TRUE(this->log.Has("jJmmSkinnedMeshComponent::GenerateFragments() - '" + Path() + "' - Error:")) << this->log.text;
    EXPECT_EQ(3, f.GetNumFragments());
    EXPECT_EQ(24, f.GetJointPaletteSize(1));
  }
  // A palette larger than a fragment draws is refused too.
  const int big = Register(80);
  ASSERT_NE(0, big);
  Shape0()->SetMesh(("jmm " + std::to_string(big)).c_str());
  this->jmmComp->GenerateFragments();
  // An 80-joint palette is refused, and the earlier fragments stay.
  EXPECT_TRUE(this->log.Has("has 80 joints, more than a fragment draws"));
  EXPECT_EQ(3, f.GetNumFragments());
}

TEST_F(JmmSkinnedMeshTest, AttachAndEditsNeedALoadedTreeWithASkinShape0) {
  jEntity* e = this->em->NewEntity("e", this->hall, vector3(0, 0, -5), vector3(1, 1, 1));
  // Nothing loaded.
  EXPECT_FALSE(e->AddComponent("crowd"));
  EXPECT_TRUE(this->log.Has("jComponent::AttachToEntity() - '" + Path() +
                            "' - Attach failed, no .loadmesh was called on this component.\n"));
  EXPECT_EQ(0, this->jmmComp->GetAttachCount()) << "the attach is undone";
  this->jmmComp->AddMeshByID(1);
  EXPECT_TRUE(this->log.Has("jJmmSkinnedMeshComponent::AddMeshByID() - '" + Path() +
                            "' - Error: no .loadmesh has been called yet, and a valid mesh is required before it can be filled with jmm data.\n"));

  // A tree whose shape0 is a plain shape node.
  this->jmmComp->LoadShape(SaveTree("zshapenode", "shape0").c_str());
  ASSERT_NE(nullptr, this->jmmComp->GetShape());
  EXPECT_EQ(nullptr, Shape0());
  this->log.text.clear();
  this->jmmComp->ClearToMeshID(1);
  EXPECT_TRUE(this->log.Has("jJmmSkinnedMeshComponent::ClearToMeshID() - '" + Path() +
                            "' - Error: .loadmesh was apparently called, but it is required that there be a node in it called 'shape0' which is assumed to be an zSkinShapeNode2.  This was not the case.\n"));
  const std::string noJmm = "jComponent::AttachToEntity() - '" + Path() +
                            "' - Attach failed, no valid jmm mesh was specified (or no fragments were generated, or the .loadshape that was called didn't have an zSkinShapeNode2 named 'shape0' in it).\n";
  EXPECT_FALSE(e->AddComponent("crowd"));
  EXPECT_TRUE(this->log.Has(noJmm));

  // A skin shape0 with a mesh name but no fragments, then with them.
  this->jmmComp->LoadShape(SaveTree("zskinshapenode2", "shape0").c_str());
  ASSERT_NE(nullptr, Shape0());
  // A skin shape0 with a mesh name still fails to attach until GenerateFragments runs; after that
  // the attach succeeds and the count is 1.
  this->jmmComp->AddMeshByID(Register(10));
  this->log.text.clear();
  EXPECT_FALSE(e->AddComponent("crowd"));
  EXPECT_TRUE(this->log.Has(noJmm));
  this->jmmComp->GenerateFragments();
  EXPECT_TRUE(e->AddComponent("crowd")) << this->log.text;
  EXPECT_EQ(1, this->jmmComp->GetAttachCount());
}

}  // namespace
}  // namespace rendertest
