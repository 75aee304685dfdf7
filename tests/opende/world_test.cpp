// The package and the world: registration order, four-character codes,
// settings, saving and replaying, the steps and the refused step sizes.
#include <cstdlib>
#include <set>

#include "common/assertbanner.h"
#include "kernel/zclass.h"
#include "kernel/zcmdproto.h"
#include "opende/zopendepackage.h"
#include "opende_fixture.h"

namespace {

// The wrapper classes that exist, in the package's table order, with their superclass.
const std::vector<std::pair<std::string, std::string>> kClasses = {
    {"zopendebody", "zroot"},           {"zopendegeom", "zroot"},           {"zopendejoint", "zroot"},
    {"zopendepickserver", "zroot"},     {"zopendeserver", "zroot"},
    {"zopendeworld", "zroot"},          {"zopendeboxgeom", "zopendegeom"},  {"zopendecapsulegeom", "zopendegeom"},
    {"zopendeplanegeom", "zopendegeom"}, {"zopenderaygeom", "zopendegeom"}, {"zopendespace", "zopendegeom"},
    {"zopendespheregeom", "zopendegeom"}, {"zopendetransformgeom", "zopendegeom"},
    {"zopendetrimeshgeom", "zopendegeom"},
    {"zopendeamotorjoint", "zopendejoint"}, {"zopendeballjoint", "zopendejoint"}, {"zopendefixedjoint", "zopendejoint"},
    {"zopendehinge2joint", "zopendejoint"}, {"zopendehingejoint", "zopendejoint"}, {"zopendesliderjoint", "zopendejoint"},
    {"zopendeuniversaljoint", "zopendejoint"}, {"zopendehashspace", "zopendespace"},
    {"zopendequadtreespace", "zopendespace"}, {"zopendesimplespace", "zopendespace"}};

// The test builds its own kernel instead of using the fixture and snapshots the class list before
// adding the package. Each class the package adds must then come after that snapshot, in exactly
// the order of kClasses. For each class it checks the superclass, checks that no command code
// repeats along the chain, and creates and releases one instance.
TEST(OpendePackage, RegistersItsClassesInTableOrderWithUniqueCodes) {
  zKernelServer* ks = new zKernelServer;
  std::vector<std::string> before;
  for (zHashNode* n = ks->GetClassList()->GetHead(); n; n = n->GetSucc()) before.push_back(n->GetName());
  ks->AddPackage(zopende_package);
  std::vector<std::string> names;
  for (zHashNode* n = ks->GetClassList()->GetHead(); n; n = n->GetSucc()) names.push_back(n->GetName());
  // Only the appended classes count. If the kernel already held 10 classes and the package adds
  // 24, the list must hold 34, and each name is read from index before.size() + i.
  ASSERT_EQ(before.size() + kClasses.size(), names.size());
  for (size_t i = 0; i < kClasses.size(); i++) {
    SCOPED_TRACE(kClasses[i].first);
    EXPECT_EQ(kClasses[i].first, names[before.size() + i]);
    zClass* cl = ks->FindClass(kClasses[i].first.c_str());
    ASSERT_NE(nullptr, cl);
    ASSERT_NE(nullptr, cl->GetSuperClass());
    EXPECT_EQ(kClasses[i].second, cl->GetSuperClass()->GetName());
    // Every code appears once along the chain up to "zobject".
    std::set<zFourCC> codes;
    // numCmds counts every command met on the way up, while the set keeps each code once. Equal
    // sizes therefore mean no code repeats between a class and any ancestor: a subclass reusing a
    // superclass code would give numCmds 5 but a set of 4.
    int numCmds = 0;
    for (zClass* c = cl; c; c = c->GetSuperClass()) {
      // A class with no command list is skipped, but the walk still goes on to its superclass.
      if (!c->GetCmdList()) continue;
      for (zHashNode* n = c->GetCmdList()->GetHead(); n; n = n->GetSucc()) {
        codes.insert(static_cast<zCmdProto*>(n)->GetId());
        numCmds++;
      }
    }
    EXPECT_EQ((size_t)numCmds, codes.size());
    EXPECT_GT(numCmds, 0);
    // Each instance gets its own path, "/o0", "/o1" and so on, so no two classes share a name
    // during the loop.
    zObject* obj = ks->New(kClasses[i].first.c_str(), ("/o" + std::to_string(i)).c_str());
    ASSERT_NE(nullptr, obj);
    obj->Release();
  }
  // Every instance was released inside the loop, so deleting the kernel is the last step.
  delete ks;
}

// The nine commands of a fresh world, in order.
const zFourCC kWorldSave[] = {Z_FOURCC('S', 'G', 'R', 'V'), Z_FOURCC('S', 'E', 'R', 'P'), Z_FOURCC('S', 'C', 'F', 'M'),
                              Z_FOURCC('Q', 'S', 'S', 'I'), Z_FOURCC('S', 'A', 'D', 'F'), Z_FOURCC('S', 'A', 'L', 'T'),
                              Z_FOURCC('S', 'A', 'A', 'T'), Z_FOURCC('S', 'A', 'D', 'S'), Z_FOURCC('S', 'A', 'D', 'T')};

// Every getter of a world, in one comparable list.
std::vector<float> Getters(zOpendeWorld* w) {
  // Integer and flag values are cast to float so the whole world state is one vector, compared
  // with exact equality rather than a tolerance.
  const vector3 g = w->GetGravity();
  return {g.x, g.y, g.z, w->GetERP(), w->GetCFM(), (float)w->GetQuickStepNumIterations(), (float)w->GetAutoDisableFlag(),
          w->GetAutoDisableLinearThreshold(), w->GetAutoDisableAngularThreshold(), (float)w->GetAutoDisableSteps(),
          w->GetAutoDisableTime()};
}

TEST_F(OpendeTest, AFreshWorldSavesNineCommandsWithOdesDefaultsAndReplaysThem) {
  zOpendeWorld* w = this->World();
  // The nine saved commands must come out in kWorldSave's order; the arguments at positions 1, 3
  // and 7 are then compared with a raw ODE world's values.
  const std::vector<SavedCmd> cmds = this->Save(w, "world.n");
  ASSERT_EQ(9u, cmds.size());
  for (size_t i = 0; i < 9; i++) EXPECT_EQ(kWorldSave[i], cmds[i].id) << i;
  // ODE's defaults, read from a raw ODE world.
  dWorldID raw = dWorldCreate();
  // ERP is parsed back to a float before comparing, while the two integers are compared as
  // strings, so the saved text must match std::to_string digit for digit.
  EXPECT_FLOAT_EQ((float)dWorldGetERP(raw), std::strtof(cmds[1].args[0].c_str(), nullptr));
  EXPECT_EQ(std::to_string(dWorldGetQuickStepNumIterations(raw)), cmds[3].args[0]);
  EXPECT_EQ(std::to_string(dWorldGetAutoDisableSteps(raw)), cmds[7].args[0]);
  dWorldDestroy(raw);
  // Replayed from the binary form, whose floats are exact (the text form writes six
  // decimals, so ODE's default CFM of 1e-10 reads back as 0 from it).
  const std::vector<float> before = Getters(w);
  // The copy loads under "/w2" while "/w" still lives. Comparing both with the earlier snapshot
  // shows that saving leaves the source world unchanged.
  zOpendeWorld* again = static_cast<zOpendeWorld*>(this->SaveBinaryAndLoad(w, "world.b", "/w2"));
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(before, Getters(again));
  EXPECT_EQ(before, Getters(w));
}

TEST_F(OpendeTest, ChangedSettingsSurviveSaveAndLoad) {
  zOpendeWorld* w = this->World();
  // Each value here has at most six decimals, so the text form reads it back to the same float and
  // the text-loaded world can be compared exactly.
  this->Tcl("/w.SetGravity 0 -9.5 0.25; /w.SetERP 0.5; /w.SetCFM 0.001; /w.SetQuickStepNumIterations 7;"
            "/w.SetAutoDisableFlag 1; /w.SetAutoDisableLinearThreshold 0.125; /w.SetAutoDisableAngularThreshold 0.25;"
            "/w.SetAutoDisableSteps 12; /w.SetAutoDisableTime 1.5");
  EXPECT_EQ(std::vector<float>{0.125f}, Nums(this->Tcl("/w.GetAutoDisableLinearThreshold")));
  EXPECT_EQ((std::vector<float>{0, -9.5f, 0.25f}), Nums(this->Tcl("/w.GetGravity")));
  this->Save(w, "world2.n");
  zOpendeWorld* again = static_cast<zOpendeWorld*>(this->Load("world2.n", "/w2"));
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(Getters(w), Getters(again));
  // The text-loaded copy must be released so the binary load can take the path "/w2" again.
  again->Release();
  again = static_cast<zOpendeWorld*>(this->SaveBinaryAndLoad(w, "world2.b", "/w2"));
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(Getters(w), Getters(again));
}

TEST_F(OpendeTest, ImpulseToForceDividesByTheStepAndLeavesTheWorld) {
  this->World();
  // The first argument is the step. With 0.5, the impulse (1,2,3) becomes the force (2,4,6), each
  // component divided by 0.5.
  EXPECT_EQ((std::vector<float>{2, 4, 6}), Nums(this->Tcl("/w.ImpulseToForce 0.5 1 2 3")));
  EXPECT_EQ((std::vector<float>{0, 0, 0}), Nums(this->Tcl("/w.GetGravity")));
  // A step of 0 returns zeros and logs a refusal instead of dividing.
  EXPECT_EQ((std::vector<float>{0, 0, 0}), Nums(this->Tcl("/w.ImpulseToForce 0 1 2 3")));
  EXPECT_TRUE(this->log.Has("ImpulseToForce: step size 0 refused"));
}

TEST_F(OpendeTest, StepFast1StepsAndRestoresTheIterationCount) {
  zOpendeWorld* w = this->World();
  w->SetGravity(vector3(0, -10, 0));
  w->SetQuickStepNumIterations(13);
  zOpendeBody* b = this->Body("/b");
  // Gravity is -10 and each step is 0.1, so two steps give a velocity of 0 - 1 - 1 = -2.0.
  // Afterwards the world's count is 13 again, even though the calls used 3 and then 5 iterations.
  this->Tcl("/w.StepFast1 0.1 3; /w.StepFast1 0.1 5");
  EXPECT_EQ(13, w->GetQuickStepNumIterations());
  EXPECT_LT(b->GetPosition().y, -0.1f);
  EXPECT_NEAR(-2.0f, b->GetLinearVel().y, 1e-5f);
  // The substitution is logged once.
  EXPECT_EQ(1, this->log.Count("StepFast1: runs as a quick step"));
  // Zero iterations is refused without stepping, so the velocity stays at -2.0.
  this->Tcl("/w.StepFast1 0.1 0");
  EXPECT_TRUE(this->log.Has("StepFast1: 0 iterations refused"));
  EXPECT_NEAR(-2.0f, b->GetLinearVel().y, 1e-5f);
}

// A step size ODE would stop the process on is refused: the world keeps its state.
TEST_F(OpendeTest, StepSizesNotAboveZeroAreRefused) {
  zOpendeWorld* w = this->World();
  w->SetGravity(vector3(0, -10, 0));
  zOpendeBody* b = this->Body("/b");
  // Each step command is tried with zero, and Step and QuickStep also with a negative size. None
  // of them may move the body.
  for (const char* cmd : {"/w.Step 0", "/w.Step -1", "/w.QuickStep 0", "/w.QuickStep -0.5", "/w.StepFast1 0 10"}) {
    SCOPED_TRACE(cmd);
    this->Tcl(cmd);
  }
  EXPECT_EQ(vector3(0, 0, 0), b->GetPosition());
  EXPECT_EQ(vector3(0, 0, 0), b->GetLinearVel());
  EXPECT_TRUE(this->log.Has("step size must be above 0"));
  // A valid step afterwards shows the world still works: -10 times 0.5 gives a velocity of -5.
  this->Tcl("/w.Step 0.5");
  EXPECT_NEAR(-5.0f, b->GetLinearVel().y, 1e-5f);
}

// Bodies and joints outliving their world forget their handles; either order is clean.
TEST_F(OpendeTest, AWorldDestroyedFirstLeavesItsBodiesAndJointsWithoutHandles) {
  // The loop runs twice. Each pass builds a fresh world, two bodies, a hinge joining them and a
  // motor joint attached to nothing, and releases all of them, so the next pass can reuse the same
  // paths.
  for (int worldFirst = 0; worldFirst < 2; worldFirst++) {
    SCOPED_TRACE(worldFirst);
    zOpendeWorld* w = this->World();
    zOpendeBody* a = this->Body("/a");
    zOpendeBody* b = this->Body("/b");
    auto* j = New<zOpendeHingeJoint>("zopendehingejoint", "/j");
    j->Create("/w");
    j->AttachTo("/a", "/b");
    auto* m = New<zOpendeAMotorJoint>("zopendeamotorjoint", "/m");
    m->Create("/w");
    if (worldFirst) {
      w->Release();
      // Releasing the world clears the handle of every body and joint made in it, attached or not.
      EXPECT_EQ(nullptr, a->id);
      EXPECT_EQ(nullptr, b->id);
      EXPECT_EQ(nullptr, j->id);
      EXPECT_EQ(nullptr, m->id);
      a->Release();
      j->Release();
      b->Release();
      m->Release();
    } else {
      // In the other order, joints and bodies are released in mixed order before the world.
      j->Release();
      a->Release();
      m->Release();
      b->Release();
      w->Release();
    }
  }
}

using OpendeDeathTest = OpendeTest;

// The body and ball joint outlive their world. Any call needing the ODE handle must stop on the
// assertion whose text matches the banner and the expression exactly.
TEST_F(OpendeDeathTest, CommandsAfterTheWorldDiedFailTheHandleAssertion) {
  zOpendeWorld* w = this->World();
  zOpendeBody* b = this->Body("/b");
  auto* j = New<zOpendeBallJoint>("zopendeballjoint", "/j");
  j->Create("/w");
  w->Release();
  EXPECT_DEATH(b->GetPosition(), ZTEST_ASSERT_BANNER "\nexpression: this->id && \"zOpendeBody::id not valid!\"");
  EXPECT_DEATH(j->GetAnchor(), ZTEST_ASSERT_BANNER "\nexpression: this->id && \"zOpendeJoint::id not valid!\"");
}

}  // namespace

// ODE answers the world's auto-disable flag as its bit, not as 1: the command,
// the saved file and the reloaded world all keep the flag on.
TEST_F(OpendeTest, TheAutoDisableFlagReadsBackAndSurvivesSaving) {
  zOpendeWorld* w = this->World();
  this->Tcl("/w.SetAutoDisableFlag 1");
  // The script getter answers "1", not the raw value ODE reports.
  EXPECT_EQ("1", this->Tcl("/w.GetAutoDisableFlag"));
  // Only the saved command with this code is kept; it must occur once, with the single argument
  // "1".
  const std::vector<SavedCmd> flag = WithCode(this->Save(w, "adf.n"), Z_FOURCC('S', 'A', 'D', 'F'));
  ASSERT_EQ(1u, flag.size());
  EXPECT_EQ(std::vector<std::string>{"1"}, flag[0].args);
  zOpendeWorld* again = static_cast<zOpendeWorld*>(this->Load("adf.n", "/w2"));
  ASSERT_NE(nullptr, again);
  // The reloaded world is read through the script as well, at its new path.
  EXPECT_EQ("1", this->Tcl("/w2.GetAutoDisableFlag"));
  again->Release();
  // Clearing the flag must read back as "0".
  this->Tcl("/w.SetAutoDisableFlag 0");
  EXPECT_EQ("0", this->Tcl("/w.GetAutoDisableFlag"));
}
