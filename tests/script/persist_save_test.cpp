// Saving object trees as Tcl text and as binary files, loading them back,
// cloning, the save level and the choice of the saver.
#include <sstream>

#include "kernel/zfileserver2.h"
#include "persist_fixture.h"

namespace {

// Every node of the tree got exactly `count` commands.
void ExpectCmdCount(zRoot* root, int count) {
  // Only objects of class zpersisttestnode carry the command counter that is compared. Objects of
  // any other class in the tree are passed over, but the walk still descends into their children.
  if (root->IsA("zpersisttestnode")) {
    EXPECT_EQ(count, static_cast<zPersistTestNode*>(root)->cmdCount) << root->GetFullName().Get();
  }
  // Children are visited through the sibling list, depth first, so every descendant is checked at
  // any depth.
  for (zRoot* c = root->GetHead(); c; c = c->GetSucc()) ExpectCmdCount(c, count);
}

}  // namespace

// Each TEST_P below runs once for every saver class name listed in INSTANTIATE_TEST_SUITE_P, so
// each round trip is checked in both the text format and the binary format.
class PersistRoundTrip : public PersistTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PersistRoundTrip, SavedTreeLoadsBackTheSame) {
  const char* saver = GetParam();
  // The saver has to be chosen before SaveAs, because the persistence server writes with whichever
  // class is set at that moment.
  ps->SetSaverClass(saver);
  EXPECT_STREQ(saver, ps->GetSaverClass().Get());

  zPersistTestNode* tree = BuildTree("/usr/tree");
  zRoot* before = ks->GetCwd();
  ASSERT_TRUE(tree->SaveAs("test:tree.n2"));
  // SaveAs may change the working object while it writes, but it must restore it afterwards.
  EXPECT_EQ(before, ks->GetCwd());

  const std::string bytes = Read("tree.n2");
  // A binary file starts with the four bytes "0BOZ". A text file starts with a Tcl comment block
  // that holds the parser and class entries the loader reads.
  if (std::string(saver) == "zbinscriptserver") {
    EXPECT_EQ(0, bytes.compare(0, 4, "0BOZ"));
  } else {
    const std::string header = "# ---\n# $parser:ztclserver$ $class:zpersisttestnode$\n# ---\n";
    EXPECT_EQ(header, bytes.substr(0, header.size()));
  }

  zRoot* dest = ks->New("zroot", "/load");
  ks->SetCwd(dest);
  // Load creates the object under the working object and names it after the file's base name
  // without its extension. For example, "test:tree.n2" loaded in /load becomes /load/tree.
  zObject* loaded = ks->Load("test:tree.n2");
  ASSERT_NE(nullptr, loaded);
  EXPECT_EQ(dest, ks->GetCwd());
  ASSERT_TRUE(loaded->IsA("zroot"));
  auto* root = static_cast<zRoot*>(loaded);
  EXPECT_STREQ("/load/tree", root->GetFullName().Get());
  ExpectSameTree(tree, root);
  // Each command reached its own object once, none its parent.
  ExpectCmdCount(root, 6);

  // LoadAs names the object itself.
  zRoot* second = ks->LoadAs("test:tree.n2", "second");
  ASSERT_NE(nullptr, second);
  EXPECT_STREQ("/load/second", second->GetFullName().Get());
  ExpectSameTree(tree, second);
  // Loading sets a static current target object only while it runs, and it must be cleared again
  // afterwards.
  EXPECT_EQ(nullptr, zScriptServer::GetCurrentTargetObject());
}

TEST_P(PersistRoundTrip, ObjectOutsideTheHierarchyLoadsThroughTheTarget) {
  ps->SetSaverClass(GetParam());
  // CreateObject makes an object that has no place in the named hierarchy, so loading it cannot
  // put it under the working object.
  auto* thing = static_cast<zPersistTestThing*>(ks->CreateObject("zpersisttestthing"));
  ASSERT_NE(nullptr, thing);
  thing->number = 77;
  // Braces, quotes, dollar signs and brackets have meaning in Tcl. Carrying them through a save
  // and a load therefore tests the text writer's quoting.
  thing->text = "{braces} and \"quotes\" $x [y]";
  ASSERT_TRUE(thing->SaveAs("test:thing.n2"));

  zRoot* cwd = Node("/usr/cwd");
  ks->SetCwd(cwd);
  zObject* loaded = ks->Load("test:thing.n2");
  ASSERT_NE(nullptr, loaded);
  ASSERT_TRUE(loaded->IsA("zpersisttestthing"));
  auto* copy = static_cast<zPersistTestThing*>(loaded);
  EXPECT_EQ(77, copy->number);
  EXPECT_EQ(thing->text, copy->text);
  // The commands went to the loaded object, not to the working object.
  EXPECT_EQ(0, static_cast<zPersistTestNode*>(cwd)->cmdCount);
  EXPECT_EQ(cwd, ks->GetCwd());
  EXPECT_EQ(nullptr, zScriptServer::GetCurrentTargetObject());
  // The loaded object belongs to the caller with one reference, so both it and the original must
  // be released here.
  EXPECT_EQ(1, loaded->GetRefCount());
  loaded->Release();
  thing->Release();
}

TEST_P(PersistRoundTrip, SaveLevelAboveZeroWritesNoCommands) {
  ps->SetSaverClass(GetParam());
  zPersistTestNode* tree = BuildTree("/usr/tree");
  // With a save level above zero, only the object structure is written and no commands are.
  ps->SetSaveLevel(1);
  EXPECT_EQ(1, ps->GetSaveLevel());
  ASSERT_TRUE(tree->SaveAs("test:level.n2"));
  ps->SetSaveLevel(0);

  if (std::string(GetParam()) == "ztclserver") {
    std::istringstream lines(Read("level.n2"));
    std::string line;
    int newLines = 0;
    while (std::getline(lines, line)) {
      // Leading tabs are skipped so that each indented line is judged by its first real character.
      // A dot there would start a command line.
      const size_t start = line.find_first_not_of('\t');
      if (start == std::string::npos) continue;
      EXPECT_NE('.', line[start]) << line;
      if (line.compare(start, 4, "new ") == 0) newLines++;
    }
    EXPECT_EQ(3, newLines);
  }

  ks->SetCwd(ks->New("zroot", "/load"));
  zObject* loaded = ks->Load("test:level.n2");
  ASSERT_NE(nullptr, loaded);
  auto* root = static_cast<zRoot*>(loaded);
  // The structure is there, the state is not.
  ASSERT_NE(nullptr, ks->Lookup("/load/level/a/c"));
  ASSERT_NE(nullptr, ks->Lookup("/load/level/b"));
  ExpectCmdCount(root, 0);
  // The number stays at its default of 0 because no command that sets it was saved.
  EXPECT_EQ(0, static_cast<zPersistTestNode*>(root)->number);
}

INSTANTIATE_TEST_SUITE_P(Savers, PersistRoundTrip, ::testing::Values("ztclserver", "zbinscriptserver"));

TEST_F(PersistTest, TreeBuiltByScriptSurvivesBothFormats) {
  zString result;
  const char* script =
      "new zroot /usr\n"
      "new zpersisttestnode /usr/t\n"
      "sel /usr/t\n"
      ".setnumber 5\n"
      ".settext {a \"b\" $c [d] \\e}\n"
      ".setflag true\n"
      "new zpersisttestnode kid\n"
      "kid.settarget /usr/t\n"
      "kid.setmixed 1 {x y} 0.5 true\n"
      "new zpersisttestnode kid/grandkid\n"
      "kid/grandkid.setvalue -7.25\n"
      "/usr/t.saveas test:t.n2\n"
      "/sys/servers/persist.setsaverclass zbinscriptserver\n"
      "/usr/t.saveas test:t.nb\n"
      "new zroot /fromtext\n"
      "sel /fromtext\n"
      "get test:t.n2\n"
      "new zroot /frombin\n"
      "sel /frombin\n"
      "get test:t.nb\n"
      "sel /\n";
  ASSERT_TRUE(tcl->Run(script, result)) << result.Get() << log.text;
  // The saver class set by the script stays in effect after the script has run.
  EXPECT_STREQ("zbinscriptserver", ps->GetSaverClass().Get());

  auto* original = static_cast<zPersistTestNode*>(ks->Lookup("/usr/t"));
  ASSERT_NE(nullptr, original);
  EXPECT_EQ("a \"b\" $c [d] \\e", original->text);
  ExpectSameTree(original, ks->Lookup("/fromtext/t"));
  ExpectSameTree(original, ks->Lookup("/frombin/t"));
  EXPECT_EQ(0, Read("t.nb").compare(0, 4, "0BOZ"));
  EXPECT_EQ(0, Read("t.n2").compare(0, 5, "# ---"));
}

TEST_F(PersistTest, CloneCopiesChildrenAndLeavesTheWorkingObjectAlone) {
  zPersistTestNode* src = BuildTree("/usr/src");
  zPersistTestNode* reference = BuildTree("/usr/reference");
  // The reference's target is the source's, as the copy's is.
  static_cast<zPersistTestNode*>(ks->Lookup("/usr/reference/b"))->target = ks->Lookup("/usr/src/a/c");
  zRoot* work = ks->New("zroot", "/usr/work");
  ks->SetCwd(work);

  // Clone places the copy under the working object with the given name and leaves the working
  // object as it was.
  zObject* copy = src->Clone("copy");
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(work, ks->GetCwd());
  EXPECT_EQ(ks->Lookup("/usr/work/copy"), copy);
  // After cloning, the persistence server's save mode must be back at 0.
  EXPECT_EQ(0, ps->GetSaveMode());
  ExpectSameTree(src, static_cast<zRoot*>(copy));
  ExpectCmdCount(static_cast<zRoot*>(copy), 6);

  // The copies are new objects; the source and its children are untouched.
  EXPECT_NE(ks->Lookup("/usr/src/a/c"), ks->Lookup("/usr/work/copy/a/c"));
  ExpectSameTree(reference, src);
  // Cloning reads the source without running any of its commands on it, so the source's counters
  // stay at 0.
  ExpectCmdCount(src, 0);

  // A second clone from another working object lands there.
  zRoot* other = ks->New("zroot", "/usr/other");
  ks->SetCwd(other);
  zObject* again = static_cast<zRoot*>(copy)->Clone("again");
  ASSERT_NE(nullptr, again);
  EXPECT_STREQ("/usr/other/again", static_cast<zRoot*>(again)->GetFullName().Get());
  ExpectSameTree(src, static_cast<zRoot*>(again));
  EXPECT_EQ(other, ks->GetCwd());
}

TEST_F(PersistTest, CloneOfAnObjectOutsideTheHierarchy) {
  auto* thing = static_cast<zPersistTestThing*>(ks->CreateObject("zpersisttestthing"));
  thing->number = 12;
  thing->text = "x";
  zRoot* cwd = ks->GetCwd();
  // With a null name and an object outside the hierarchy, Clone returns a new unnamed object with
  // one reference, which the caller releases.
  zObject* copy = thing->Clone(nullptr);
  ASSERT_NE(nullptr, copy);
  EXPECT_NE(static_cast<zObject*>(thing), copy);
  ASSERT_TRUE(copy->IsA("zpersisttestthing"));
  EXPECT_EQ(12, static_cast<zPersistTestThing*>(copy)->number);
  EXPECT_EQ("x", static_cast<zPersistTestThing*>(copy)->text);
  EXPECT_EQ(1, copy->GetRefCount());
  EXPECT_EQ(cwd, ks->GetCwd());
  copy->Release();
  thing->Release();
}

TEST_F(PersistTest, SaverClassChoosesMainServerOrCreatesOneOnce) {
  EXPECT_STREQ("ztclserver", ps->GetSaverClass().Get());

  // A saver class other than the main script server's is created once, as a child of the
  // persistence server named after that class.
  ps->SetSaverClass("zbinscriptserver");
  zRoot* saver = ks->Lookup("/sys/servers/persist/zbinscriptserver");
  ASSERT_NE(nullptr, saver);
  EXPECT_TRUE(saver->IsA("zbinscriptserver"));
  EXPECT_STREQ("zbinscriptserver", ps->GetSaverClass().Get());

  // Setting the same class again reuses that child, so the persistence server still has exactly
  // one child.
  ps->SetSaverClass("zbinscriptserver");
  int count = 0;
  for (zRoot* c = ps->GetHead(); c; c = c->GetSucc()) count++;
  EXPECT_EQ(1, count);
  EXPECT_EQ(saver, ks->Lookup("/sys/servers/persist/zbinscriptserver"));
  EXPECT_EQ(static_cast<zScriptServer*>(saver), ps->GetLoader("zbinscriptserver"));

  zPersistTestNode* node = Node("/usr/n");
  ASSERT_TRUE(node->SaveAs("test:n.n2"));
  EXPECT_EQ(0, Read("n.n2").compare(0, 4, "0BOZ"));

  // The main script server's class selects the main server, no private one.
  ps->SetSaverClass("ztclserver");
  EXPECT_EQ(nullptr, ps->Find("ztclserver"));
  EXPECT_STREQ("ztclserver", ps->GetSaverClass().Get());
  EXPECT_EQ(static_cast<zScriptServer*>(tcl), ps->GetLoader("ztclserver"));
}

TEST_F(PersistTest, ScriptCommandsOfThePersistenceServer) {
  zString result;
  // Run yields the result of the script's last command, here the getsavelevel reply.
  ASSERT_TRUE(tcl->Run("/sys/servers/persist.setsavelevel 3; /sys/servers/persist.getsavelevel", result));
  EXPECT_STREQ("3", result.Get());
  EXPECT_EQ(3, ps->GetSaveLevel());

  // A name that is no script server class is refused with a log line.
  for (const char* bad : {"zroot", "znosuchclass", "zpersisttestnode"}) {
    log.text.clear();
    ASSERT_TRUE(tcl->Run((std::string("/sys/servers/persist.setsaverclass ") + bad).c_str(), result));
    EXPECT_NE(std::string::npos, log.text.find("is no script server class")) << bad;
    EXPECT_STREQ("ztclserver", ps->GetSaverClass().Get()) << bad;
  }
  EXPECT_EQ(nullptr, ps->GetHead());

  ASSERT_TRUE(tcl->Run("/sys/servers/persist.setsaverclass zbinscriptserver; "
                       "/sys/servers/persist.getsaverclass",
                       result));
  EXPECT_STREQ("zbinscriptserver", result.Get());
}

TEST_F(PersistTest, SaveIntoMissingFolderFailsBeginObject) {
  zPersistTestNode* node = Node("/usr/n");
  for (const char* saver : {"ztclserver", "zbinscriptserver"}) {
    ps->SetSaverClass(saver);
    log.text.clear();
    // For both savers, BeginObject fails when the folder is missing and logs the file name. The
    // folder is not created.
    EXPECT_FALSE(ps->BeginObject(node, "test:no/such/folder/n.n2", true)) << saver;
    EXPECT_NE(std::string::npos, log.text.find("zPersistServer: could not open file 'test:no/such/folder/n.n2' for writing!"))
        << log.text;
  }
}

TEST_F(PersistTest, UnknownCommandCodeInSaveCmdsIsFatal) {
  zPersistTestNode* node = Node("/usr/n");
  // The fatal message shows the four characters of the code in the reverse order of the Z_FOURCC
  // arguments.
  EXPECT_DEATH(ps->GetCmd(node, Z_FOURCC('N', 'O', 'P', 'E')),
               "zPersistServer::GetCmd\\(\\): unknown command 'EPON' for object '/usr/n' of class zpersisttestnode");
}
