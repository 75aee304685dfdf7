// The hierarchy and interpreter commands: new, delete, sel, psel, dir,
// exists, get, puts and exit, with their usage texts.
#include <string>

#include "cmds_fixture.h"
#include "common/testenv.h"

namespace {

using HierarchyTest = CmdsTest;

TEST_F(HierarchyTest, WrongWordCountsGiveUsageTexts) {
  struct Case {
    const char* script;
    const char* usage;
  } cases[] = {
      {"new zroot", "Syntax is 'name = new class name'"},
      {"new zroot a b", "Syntax is 'name = new class name'"},
      {"delete", "Syntax is 'delete name'"},
      {"delete a b", "Syntax is 'delete name'"},
      {"sel", "Syntax is 'name = sel name'"},
      {"psel x", "Syntax is 'name = psel'"},
      {"dir x", "Syntax is 'dir'"},
      {"get", "Syntax is 'name = get filename'"},
      {"exists", "Syntax is 'exists name'"},
      {"exists a b", "Syntax is 'exists name'"},
      {"exit 0", "Syntax is 'exit'"},
      {"unknown", "Syntax is 'unknown object.command ?args?'"},
      {"emit", "Syntax is 'emit object.signal ?args?'"},
      {"post", "Syntax is 'post time object.command ?args?'"},
      {"post 1.0", "Syntax is 'post time object.command ?args?'"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.usage, Err(c.script)) << c.script;
  EXPECT_FALSE(server->GetQuitRequested());
}

TEST_F(HierarchyTest, NewSelPselAndDirWalkTheHierarchy) {
  EXPECT_EQ("/", Ok("psel"));
  EXPECT_EQ("/usr/a", Ok("new zcmdstestobj /usr/a"));
  EXPECT_EQ("/usr", Ok("sel usr"));
  EXPECT_EQ("/usr/b", Ok("new zroot b"));
  EXPECT_EQ("/usr", Ok("psel"));
  EXPECT_EQ("a b ", Ok("dir"));
  EXPECT_EQ("/usr/a", Ok("sel a"));
  EXPECT_EQ("", Ok("dir"));
  EXPECT_EQ("/usr/b", Ok("sel ../b"));
  EXPECT_EQ(ks->Lookup("/usr/b"), ks->GetCwd());
  // An existing object is returned as it is.
  EXPECT_EQ("/usr/a", Ok("new zcmdstestobj /usr/a"));
  EXPECT_EQ("Object '/usr/none' does not exist.", Err("sel /usr/none"));
  EXPECT_EQ("/usr/b", Ok("psel"));
}

TEST_F(HierarchyTest, NewOfAnUnknownClassFailsWithEmptyResult) {
  EXPECT_EQ("", Err("new nosuchclass /usr/x"));
  EXPECT_EQ(nullptr, ks->Lookup("/usr/x"));
}

TEST_F(HierarchyTest, ExistsAnswersOneOrZero) {
  Obj("/usr/a");
  EXPECT_EQ("1", Ok("exists /usr/a"));
  EXPECT_EQ("0", Ok("exists /usr/none"));
  EXPECT_EQ("1", Ok("exists /"));
  EXPECT_EQ("0", Ok("exists " + std::string(600, 'a')));
}

TEST_F(HierarchyTest, DeleteReleasesOneReference) {
  zCmdsTestObj* a = Obj("/usr/a");
  a->AddRef();
  EXPECT_EQ("", Ok("delete /usr/a"));
  EXPECT_EQ(1, a->GetRefCount());
  EXPECT_EQ("", Ok("delete /usr/a"));
  EXPECT_EQ(nullptr, ks->Lookup("/usr/a"));
  EXPECT_EQ("Object '/usr/a' does not exist.", Err("delete /usr/a"));
}

TEST_F(HierarchyTest, DeletingTheCurrentObjectMovesTheCwdToTheRoot) {
  Obj("/usr/a");
  Ok("sel /usr/a");
  Ok("delete .");
  EXPECT_EQ("/", Ok("psel"));
}

// The root and the objects holding the running interpreter stay.
TEST_F(HierarchyTest, DeleteRefusesTheRootAndTheInterpretersAncestors) {
  struct Case {
    const char* path;
  } cases[] = {{"/"}, {"/sys"}, {"/sys/servers"}, {"/sys/servers/script"}};
  for (const Case& c : cases) {
    EXPECT_EQ(std::string("Object '") + c.path + "' cannot be deleted.",
              Err(std::string("delete ") + c.path));
    EXPECT_NE(nullptr, ks->Lookup(c.path)) << c.path;
  }
  EXPECT_NE(std::string::npos, log.text.find("*** Object '/' cannot be deleted.\n"));
}

// Without a channel of the script's own, puts prints the last word through
// the log as it stands (a percent sign is no format directive) and answers
// that word; the words before it (the standard channels, or words that name
// no channel at all) are passed over.
TEST_F(HierarchyTest, PutsPrintsTheLastWordThroughTheLogAndAnswersIt) {
  const struct {
    const char* script;
    const char* answer;
    const char* printed;
  } cases[] = {
      {"puts abc", "abc", "abc\n"},
      {"puts -nonewline abc", "abc", "abc"},
      {"puts {100% %s %d}", "100% %s %d", "100% %s %d\n"},
      {"puts -nonewline {50%}", "50%", "50%"},
      {"puts stdout x", "x", "x\n"},
      {"puts -nonewline stderr {%d%%}", "%d%%", "%d%%"},
      {"puts {}", "", "\n"},
      {"puts", "", ""},
      {"puts nosuch text", "text", "text\n"},
      {"puts -nonewline nosuch text", "text", "text"},
      {"puts nosuch -nonewline text", "text", "text"},
      {"puts stdin {50% done}", "50% done", "50% done\n"},
      {"puts a b c", "c", "c\n"},
  };
  for (const auto& c : cases) {
    log.text.clear();
    EXPECT_EQ(c.answer, Ok(c.script)) << c.script;
    EXPECT_EQ(c.printed, log.text) << c.script;
  }
}

// Run tells a console whether its result is the text the line's last puts
// printed, so that the console does not echo it a second time.
TEST_F(HierarchyTest, RunSaysWhetherItsResultIsTheTextPutsPrinted) {
  const struct {
    const char* script;
    const char* answer;
    bool printed;
  } cases[] = {
      {"puts abc", "abc", true},
      {"puts first; puts second", "second", true},
      {"puts abc; expr {6 * 7}", "42", false},
      {"expr {6 * 7}", "42", false},
      {"set a [puts -nonewline 50%]", "50%", true},
      {"puts", "", false},
  };
  for (const auto& c : cases) {
    zString answer;
    EXPECT_TRUE(server->Run(c.script, answer)) << c.script;
    EXPECT_STREQ(c.answer, answer.Get()) << c.script;
    EXPECT_EQ(c.printed, server->GetResultPrinted()) << c.script;
  }
}

// A channel the script opened gets the text, with and without the line feed;
// nothing reaches the log, the answer is empty, and a channel that cannot
// take it is an error. Once closed, its name is a word like any other.
TEST_F(HierarchyTest, PutsWithAChannelWritesToThatChannel) {
  const std::string path = ztest::MakeTempDir("puts") + "/out.txt";
  log.text.clear();
  EXPECT_EQ("", Ok("set f [open {" + path + "} w]; puts $f first"));
  EXPECT_EQ("", Ok("puts -nonewline $f second; puts $f { third}; close $f"));
  EXPECT_EQ("first\nsecond third\n", ztest::ReadFile(path));
  EXPECT_EQ("", log.text);
  const std::string readOnly = Ok("set f [open {" + path + "} r]");
  const std::string refused = Err("puts $f text");
  EXPECT_EQ("channel \"" + readOnly + "\" wasn't opened for writing", refused);
  Ok("close $f");
  EXPECT_EQ("first\nsecond third\n", ztest::ReadFile(path));
  EXPECT_EQ("", log.text);
  zString answer;
  EXPECT_TRUE(server->Run(("set f [open {" + path + "} a]; puts $f more; close $f").c_str(), answer));
  EXPECT_FALSE(server->GetResultPrinted());
  EXPECT_EQ("first\nsecond third\nmore\n", ztest::ReadFile(path));
  EXPECT_EQ("", log.text);
  EXPECT_EQ("after", Ok("puts $f after"));
  EXPECT_EQ("after\n", log.text);
  EXPECT_EQ("first\nsecond third\nmore\n", ztest::ReadFile(path));
}

TEST_F(HierarchyTest, ExitRequestsTheEndOfTheFrameLoopOnce) {
  EXPECT_TRUE(server->Trigger());
  EXPECT_EQ("", Ok("exit"));
  EXPECT_TRUE(server->GetQuitRequested());
  EXPECT_FALSE(server->Trigger());
  EXPECT_TRUE(server->Trigger());
  // The script goes on after "exit".
  EXPECT_EQ("after", Ok("exit; set x after"));
}

TEST_F(HierarchyTest, GetLoadsAnObjectFileBelowTheCurrentObject) {
  const std::string file = ztest::MakeTempDir("get") + "/tree.n2";
  zRoot* a = ks->New("zroot", "/usr/a");
  ks->New("zroot", "/usr/a/b");
  ASSERT_TRUE(a->SaveAs(file.c_str()));
  Obj("/usr/load");
  Ok("sel /usr/load");
  const std::string path = Ok("get " + file);
  EXPECT_EQ("/usr/load/tree", path);
  EXPECT_EQ("1", Ok("exists /usr/load/tree/b"));
  // Loading leaves the current object where it was.
  EXPECT_EQ("/usr/load", Ok("psel"));
}

// An object file whose object is not in the hierarchy is refused, and the
// loaded object is given back (the leak check of the test build sees it).
TEST_F(HierarchyTest, GetRefusesAnObjectOutsideTheHierarchy) {
  const std::string file = ztest::MakeTempDir("get") + "/plain.n2";
  ASSERT_TRUE(ztest::WriteFile(file,
                               "# ---\n# $parser:ztclserver$ $class:zobject$\n# ---\n"
                               ".getclass\n# ---\n# Eof\n"));
  EXPECT_EQ("Could not load object '" + file + "', not an zRoot", Err("get " + file));
}

TEST_F(HierarchyTest, GetOfAMissingFileFails) {
  const std::string missing = ztest::MakeTempDir("get") + "/none.n2";
  EXPECT_EQ("Could not load object '" + missing + "'", Err("get " + missing));
}

}  // namespace
