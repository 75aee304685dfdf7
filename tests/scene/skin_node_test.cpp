// The skinned shape nodes: fragment and palette commands with the refusals
// of bad indices and sizes, what each saves (Tcl and binary), and drawing
// without a pose.
#include "animmixer/zanimmixer.h"
#include "scene/zskinshapenode.h"
#include "scene/zskinshapenode2.h"
#include "scene_fixture.h"

// Declares the zanimmixer module. The fixture constructor adds it to the kernel server so that the
// drawing test can create a real mixer at /usr/mixer.
Z_DECLARE_MODULE(zanimmixer);

namespace scenetest {
namespace {

class SkinNodeTest : public SceneTest {
 protected:
  SkinNodeTest() { Z_ADD_MODULE(this->ks, zanimmixer); }
};

// Both skin shape classes are driven through the same commands. Each pass releases /usr/k at its
// end, so the next class can be created at the same path.
TEST_F(SkinNodeTest, FragmentCommandsAndTheirRefusals) {
  for (const char* cls : {"zskinshapenode", "zskinshapenode2"}) {
    SCOPED_TRACE(cls);
    ks->New(cls, "/usr/k");
    EXPECT_EQ("0", Tcl("/usr/k.getnumfragments"));
    // Two fragments are begun, and only fragment 1 gets a group index. Fragment 0 keeps the
    // default of 0.
    Tcl("/usr/k.beginfragments 2; /usr/k.setfraggroupindex 1 3");
    EXPECT_EQ("2", Tcl("/usr/k.getnumfragments"));
    EXPECT_EQ("3", Tcl("/usr/k.getfraggroupindex 1"));
    EXPECT_EQ("0", Tcl("/usr/k.getfraggroupindex 0"));

    Tcl("/usr/k.beginjointpalette 1 10");
    EXPECT_EQ("10", Tcl("/usr/k.getjointpalettesize 1"));
    EXPECT_EQ("0", Tcl("/usr/k.getjointindex 1 9")) << "new slots name joint 0";
    // The arguments are the fragment, the first slot, then eight joint indices. Starting at slot 8
    // of a 10-slot palette, only 21 and 22 land (slots 8 and 9). 23 to 28 are dropped and the
    // palette keeps its size.
    Tcl("/usr/k.setjointindices 1 8 21 22 23 24 25 26 27 28");
    EXPECT_EQ("21", Tcl("/usr/k.getjointindex 1 8"));
    EXPECT_EQ("22", Tcl("/usr/k.getjointindex 1 9"));
    EXPECT_EQ("10", Tcl("/usr/k.getjointpalettesize 1")) << "indices past the palette are dropped";

    log.text.clear();
    // 73 joints is one over the limit, so the palette stays at 10. The next call shows that
    // exactly 72 is accepted.
    Tcl("/usr/k.beginjointpalette 1 73");
    EXPECT_TRUE(log.Has("a palette of 73 joints, at most 72 can be drawn, refused")) << log.text;
    EXPECT_EQ("10", Tcl("/usr/k.getjointpalettesize 1"));
    Tcl("/usr/k.beginjointpalette 0 72");
    EXPECT_EQ("72", Tcl("/usr/k.getjointpalettesize 0"));

    struct Refusal {
      const char* script;
      const char* logged;
    };
    // Each script is paired with a substring its log message must contain. The limits are
    // exclusive: fragment 2 of 2 and slot 10 of 10 are refused, while slot 8 was accepted above.
    const Refusal refusals[] = {
        {"/usr/k.beginfragments 0", "beginfragments: 0 fragments"},
        {"/usr/k.beginfragments -3", "beginfragments: -3 fragments"},
        {"/usr/k.setfraggroupindex 2 1", "setfraggroupindex: fragment 2 outside the 2 fragments"},
        {"/usr/k.getfraggroupindex -1", "getfraggroupindex: fragment -1 outside"},
        {"/usr/k.beginjointpalette 5 3", "beginjointpalette: fragment 5 outside"},
        {"/usr/k.beginjointpalette 0 -1", "a palette of -1 joints"},
        {"/usr/k.setjointindices 7 0 1 2 3 4 5 6 7 8", "setjointindices: fragment 7 outside"},
        {"/usr/k.setjointindices 1 10 1 2 3 4 5 6 7 8", "slot 10 outside the palette of 10 joints"},
        {"/usr/k.setjointindices 1 -1 1 2 3 4 5 6 7 8", "slot -1 outside"},
        {"/usr/k.getjointpalettesize 2", "getjointpalettesize: fragment 2 outside"},
        {"/usr/k.getjointindex 1 10", "getjointindex: slot 10 outside the palette of 10 joints"},
        {"/usr/k.getjointindex 9 0", "getjointindex: fragment 9 outside"},
    };
    for (const Refusal& r : refusals) {
      SCOPED_TRACE(r.script);
      // The log is cleared before each script, so a message left by an earlier refusal cannot
      // satisfy this check.
      log.text.clear();
      Tcl(r.script);
      EXPECT_TRUE(log.Has(r.logged)) << log.text;
    }
    EXPECT_EQ("2", Tcl("/usr/k.getnumfragments")) << "refusals change nothing";
    EXPECT_EQ("3", Tcl("/usr/k.getfraggroupindex 1"));
    EXPECT_EQ("22", Tcl("/usr/k.getjointindex 1 9"));
    // Beginning fragments again replaces them all. Fragment 0's 72-slot palette becomes an empty
    // one.
    Tcl("/usr/k.beginfragments 1");
    EXPECT_EQ("0", Tcl("/usr/k.getjointpalettesize 0")) << "new fragments drop the old ones";
    // Frees the path for the next class in the loop.
    ks->Lookup("/usr/k")->Release();
  }
}

// Each size goes to fragment size / 20, so 10, 24 and 40 land in fragments 0, 1 and 2. Joint i is
// given 100 + i, so every slot can be told apart.
TEST_F(SkinNodeTest, SetJointPaletteWritesEveryGroupOfEight) {
  auto* node = New<zSkinShapeNode2>("zskinshapenode2", "/usr/k");
  zSkinFragments& f = node->GetFragments();
  ASSERT_TRUE(f.BeginFragments(3));
  for (int size : {10, 24, 40}) {
    SCOPED_TRACE(size);
    std::vector<int> joints;
    for (int i = 0; i < size; i++) joints.push_back(100 + i);
    ASSERT_TRUE(f.SetJointPalette(size / 20, joints));
    ASSERT_EQ(size, f.GetJointPaletteSize(size / 20));
    for (int i = 0; i < size; i++) EXPECT_EQ(100 + i, f.GetJointIndex(size / 20, i));
  }
  // Writing 73 joints at once is refused like beginjointpalette 73, and fragment 0 keeps its
  // earlier 10 entries.
  EXPECT_FALSE(f.SetJointPalette(0, std::vector<int>(73, 1)));
  EXPECT_EQ(10, f.GetJointPaletteSize(0)) << "a refused palette changes nothing";
}

// Save rules of both skin shape nodes, as (script, saved lines in order, lines never saved).
struct SaveCase {
  // Class to create at /usr/k.
  const char* cls;
  // Run with /usr selected, so "k." names the new node.
  const char* script;
  // Substrings that must appear in the Tcl save in this order.
  std::vector<const char*> saved;
  // Substrings that must appear nowhere in the Tcl save.
  std::vector<const char*> absent;
};

TEST_F(SkinNodeTest, SaveReloadSaveIsByteIdenticalAndFollowsTheRules) {
  // The second case saves a 10-slot palette as groups of eight at slots 0 and 8, with no group at
  // 16. Fragment 0's palette, never begun, is not saved. In the zskinshapenode case, a 3-slot
  // palette keeps 4 5 6 and zero-fills the other five of the group. The default group index 0 is
  // still written.
  const std::vector<SaveCase> cases = {
      {"zskinshapenode2", "", {".setvertexshaderneed true"},
       {"setanimmixervar", "beginfragments", "endfragments"}},
      {"zskinshapenode2",
       "k.setanimmixervar mixer; k.beginfragments 2; k.setfraggroupindex 0 1; k.setfraggroupindex 1 2;"
       " k.beginjointpalette 1 10; k.setjointindices 1 0 1 2 3 4 5 6 7 8; k.setjointindices 1 8 9 10 0 0 0 0 0 0",
       {".setanimmixervar \"mixer\"", ".beginfragments 2", ".setfraggroupindex 0 1", ".setfraggroupindex 1 2",
        ".beginjointpalette 1 10", ".setjointindices 1 0 1 2 3 4 5 6 7 8", ".setjointindices 1 8 9 10 0 0 0 0 0 0",
        ".endjointpalette 1", ".endfragments"},
       {".beginjointpalette 0", ".setjointindices 1 16"}},
      {"zskinshapenode", "", {".setvertexshaderneed true"}, {"setskinanimator", "beginfragments"}},
      {"zskinshapenode",
       "k.setskinanimator ../anim; k.beginfragments 1; k.beginjointpalette 0 3;"
       " k.setjointindices 0 0 4 5 6 7 7 7 7 7",
       {".setskinanimator \"../anim\"", ".beginfragments 1", ".setfraggroupindex 0 0", ".beginjointpalette 0 3",
        ".setjointindices 0 0 4 5 6 0 0 0 0 0", ".endjointpalette 0", ".endfragments"},
       {}},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + ": " + c.script);
    zRoot* node = ks->New(c.cls, "/usr/k");
    Tcl(std::string("sel /usr; ") + c.script + "; sel /");
    ASSERT_NE(nullptr, node);
    std::string again;
    // Returns the Tcl save and fills `again` with the save of the reloaded copy. A round trip must
    // reproduce it byte for byte.
    const std::string tcl = SaveReloadSave(node, "ztclserver", again);
    EXPECT_EQ(tcl, again);
    std::vector<const char*> order(c.saved.begin(), c.saved.end());
    bool inOrder = true;
    size_t at = 0;
    // Each search starts at `at`, which moves one past the previous match. A line found only
    // earlier counts as missing, and a missing line leaves `at` where it was.
    for (const char* line : order) {
      const size_t p = tcl.find(line, at);
      EXPECT_NE(std::string::npos, p) << line << "\n" << tcl;
      if (std::string::npos == p) inOrder = false;
      else at = p + 1;
    }
    EXPECT_TRUE(inOrder) << tcl;
    for (const char* line : c.absent) EXPECT_EQ(std::string::npos, tcl.find(line)) << line << "\n" << tcl;
    const std::string bin = SaveReloadSave(node, "zbinscriptserver", again);
    // The binary save must start with its four-byte header and must also round-trip unchanged.
    EXPECT_EQ("0BOZ", bin.substr(0, 4));
    EXPECT_EQ(bin, again);
    node->Release();
  }
  // The reloaded copy holds the same fragments.
  ks->New("zskinshapenode2", "/usr/k");
  Tcl("sel /usr; k.beginfragments 1; k.beginjointpalette 0 10;"
      " k.setjointindices 0 0 1 2 3 4 5 6 7 8; k.setjointindices 0 8 9 10 0 0 0 0 0 0; sel /");
  std::string again;
  zRoot* copy = nullptr;
  // `copy` receives the reloaded object, so its fragments can be checked directly.
  SaveReloadSave(ks->Lookup("/usr/k"), "zbinscriptserver", again, &copy);
  auto* k2 = dynamic_cast<zSkinShapeNode2*>(copy);
  ASSERT_NE(nullptr, k2);
  EXPECT_EQ(10, k2->GetFragments().GetJointPaletteSize(0));
  // Slot 9 was written by the second group, starting at slot 8, whose second value is 10.
  EXPECT_EQ(10, k2->GetFragments().GetJointIndex(0, 9));
  EXPECT_EQ(nullptr, k2->GetAnimMixerVar()) << "unset until setanimmixervar";
  EXPECT_EQ(zVariable::InvalidHandle, k2->GetAnimMixerVarHandle());
}

TEST_F(SkinNodeTest, MixerVariableNamesAndMeshUsage) {
  auto* k = New<zSkinShapeNode2>("zskinshapenode2", "/usr/k");
  EXPECT_EQ(132, k->GetMeshUsage());
  // While no variable name is set, the getter answers ":null:".
  EXPECT_EQ(":null:", Tcl("/usr/k.getanimmixervar")) << "no name while unset";
  Tcl("/usr/k.setanimmixervar heroMixer");
  EXPECT_EQ("heroMixer", Tcl("/usr/k.getanimmixervar"));
  // Setting the name gives the node the handle the variable server holds for that name.
  EXPECT_EQ(vs->GetVariableHandleByName("heroMixer"), k->GetAnimMixerVarHandle());
  auto* s = New<zSkinShapeNode>("zskinshapenode", "/usr/s");
  EXPECT_EQ(129, s->GetMeshUsage());
  EXPECT_EQ(nullptr, s->GetSkinAnimator());
  EXPECT_EQ(nullptr, s->GetCharSkeleton());
}

TEST_F(SkinNodeTest, DrawingWithoutAPoseDrawsNothingAndLogsOnce) {
  auto* k = New<zSkinShapeNode2>("zskinshapenode2", "/usr/k");
  zRenderContext rc;
  // No variable set, then a variable the context lacks, then one holding no mixer.
  EXPECT_FALSE(k->RenderGeometry(scene, &rc));
  // A second draw with no variable set must not log again: two calls, one message.
  EXPECT_FALSE(k->RenderGeometry(scene, &rc));
  EXPECT_EQ(1, log.Count("Anim mixer variable '' was not found")) << log.text;
  Tcl("/usr/k.setanimmixervar mixer");
  log.text.clear();
  // The name is now set, but `rc` holds no variable of that handle.
  EXPECT_FALSE(k->RenderGeometry(scene, &rc));
  EXPECT_TRUE(log.Has("the render context lacks the variable")) << log.text;
  int notAMixer = 42;
  zRenderContext other;
  // The context holds a pointer to an int rather than a mixer.
  other.AddVariable(zVariable(vs->GetVariableHandleByName("mixer"), static_cast<void*>(&notAMixer)));
  zRenderContext asInt;
  // The context holds a plain integer value rather than an object.
  asInt.AddVariable(zVariable(vs->GetVariableHandleByName("mixer"), 7));
  Tcl("/usr/k.setanimmixervar mixer");
  log.text.clear();
  EXPECT_FALSE(k->RenderGeometry(scene, &other));
  EXPECT_TRUE(log.Has("the variable holds no anim mixer")) << log.text;
  // This second kind of bad variable adds no message, so the count stays at one.
  EXPECT_FALSE(k->RenderGeometry(scene, &asInt));
  EXPECT_EQ(1, log.Count("holds no anim mixer")) << "logged once";
  // A live mixer is found; one released is no longer.
  auto* mixer = New<zAnimMixer>("zanimmixer", "/usr/mixer");
  ASSERT_NE(nullptr, mixer);
  zRenderContext live;
  live.AddVariable(zVariable(vs->GetVariableHandleByName("mixer"), static_cast<void*>(mixer)));
  // Called with no reason pointer, it just returns the mixer found in the context.
  EXPECT_EQ(mixer, zSkinShapeNode2::FindAnimMixer(&live, k->GetAnimMixerVarHandle(), nullptr));
  mixer->Release();
  const char* why = nullptr;
  // After Release, the same context no longer yields the mixer, and the reason string is written
  // through `why`.
  EXPECT_EQ(nullptr, zSkinShapeNode2::FindAnimMixer(&live, k->GetAnimMixerVarHandle(), &why));
  EXPECT_STREQ("the variable holds no anim mixer", why);

  auto* s = New<zSkinShapeNode>("zskinshapenode", "/usr/s");
  log.text.clear();
  // The older node draws nothing, with no animator and with a path to an absent node. The two
  // calls log one message between them.
  EXPECT_FALSE(s->RenderGeometry(scene, &rc));
  Tcl("/usr/s.setskinanimator ../nothing");
  EXPECT_FALSE(s->RenderGeometry(scene, &rc));
  EXPECT_EQ(1, log.Count("no skeleton from the skin animator")) << log.text;
  EXPECT_EQ(nullptr, s->GetCharSkeleton());
}

}  // namespace
}  // namespace scenetest
