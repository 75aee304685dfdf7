// Resolved words: after its first call an `object.command` word is a Tcl
// command of its own that dispatches without going through "unknown". These
// tests hold it to what "unknown" would do: every change of the hierarchy,
// the working object or the current target object is seen; the dispatch may
// delete the object or the word's command; a user's command under the word
// wins; the number of words kept is bounded.
#include <string>

#include "cmds_fixture.h"
#include "kernel/zscriptserver.h"

namespace {

class WordsTest : public CmdsTest {
 protected:
  void SetUp() override {
    CmdsTest::SetUp();
    a = Obj("/usr/w/a");
    b = Obj("/usr/w/b");
    Obj("/usr/w/a/x");
    Obj("/usr/w/b/x");
  }
  // True when `word` is a Tcl command now.
  bool IsCommand(const std::string& word) { return Ok("info commands {" + word + "}") == word; }

  zCmdsTestObj* a = nullptr;
  zCmdsTestObj* b = nullptr;
};

TEST_F(WordsTest, AResolvedWordBecomesACommandThatDispatches) {
  EXPECT_FALSE(IsCommand("/usr/w/a.int"));
  EXPECT_EQ("3", Ok("/usr/w/a.int 3"));
  EXPECT_TRUE(IsCommand("/usr/w/a.int")) << "the word is a command once it resolved";
  EXPECT_EQ("4", Ok("/usr/w/a.int 4"));
  EXPECT_EQ(2, a->calls);
  EXPECT_EQ("Broken input args, object '/usr/w/a', command 'int'", Err("/usr/w/a.int x"));
  // A word that does not resolve makes no command.
  Err("/usr/w/a.nope");
  Err("/usr/w/none.int 1");
  EXPECT_FALSE(IsCommand("/usr/w/a.nope"));
  EXPECT_FALSE(IsCommand("/usr/w/none.int"));
}

TEST_F(WordsTest, DeletedRenamedAndMovedObjectsAreSeen) {
  EXPECT_EQ("/usr/w/a/x", Ok("/usr/w/a/x.whoami"));
  // Deleted: the same text as through "unknown", and the word's command goes.
  Ok("delete /usr/w/a/x");
  EXPECT_EQ("Object '/usr/w/a/x' does not exist.", Err("/usr/w/a/x.whoami"));
  EXPECT_FALSE(IsCommand("/usr/w/a/x.whoami"));
  // A new object at the path answers the word.
  Obj("/usr/w/a/x");
  EXPECT_EQ("/usr/w/a/x", Ok("/usr/w/a/x.whoami"));
  // Renamed.
  Ok("/usr/w/a/x.setname y");
  EXPECT_EQ("Object '/usr/w/a/x' does not exist.", Err("/usr/w/a/x.whoami"));
  EXPECT_EQ("/usr/w/a/y", Ok("/usr/w/a/y.whoami"));
  // Moved under another parent.
  zRoot* y = ks->Lookup("/usr/w/a/y");
  ASSERT_NE(nullptr, y);
  y->Remove();
  b->AddTail(y);
  EXPECT_EQ("Object '/usr/w/a/y' does not exist.", Err("/usr/w/a/y.whoami"));
  EXPECT_EQ("/usr/w/b/y", Ok("/usr/w/b/y.whoami"));
}

TEST_F(WordsTest, RelativeWordsFollowTheWorkingAndTargetObjects) {
  Ok("sel /usr/w/a");
  EXPECT_EQ("/usr/w/a/x", Ok("x.whoami"));
  EXPECT_EQ("/usr/w/a", Ok(".whoami"));
  Ok("sel /usr/w/b");
  EXPECT_EQ("/usr/w/b/x", Ok("x.whoami")) << "the same word, another working object";
  EXPECT_EQ("/usr/w/b", Ok(".whoami"));
  // The current target object comes before the working object for a word without a path.
  zScriptServer::SetCurrentTargetObject(a);
  EXPECT_EQ("/usr/w/a", Ok(".whoami"));
  EXPECT_EQ("/usr/w/b/x", Ok("x.whoami")) << "paths stay relative to the working object";
  zScriptServer::SetCurrentTargetObject(nullptr);
  EXPECT_EQ("/usr/w/b", Ok(".whoami"));
  // Absolute words do not depend on either.
  EXPECT_EQ("/usr/w/a/x", Ok("/usr/w/a/x.whoami"));
  Ok("sel /usr/w/a");
  EXPECT_EQ("/usr/w/a/x", Ok("/usr/w/a/x.whoami"));
}

TEST_F(WordsTest, AUsersProcOrRenameOfTheWordWins) {
  EXPECT_EQ("5", Ok("/usr/w/a.int 5"));
  Ok("proc /usr/w/a.int {v} { return \"proc $v\" }");
  EXPECT_EQ("proc 6", Ok("/usr/w/a.int 6"));
  EXPECT_EQ(1, a->calls);
  Ok("rename /usr/w/a.int {}");
  EXPECT_EQ("7", Ok("/usr/w/a.int 7")) << "without the proc the engine answers again";
  // A renamed word's command is another name of the word; the word itself resolves again.
  Ok("rename /usr/w/a.int mine");
  EXPECT_EQ("8", Ok("mine 8"));
  EXPECT_EQ("9", Ok("/usr/w/a.int 9"));
  Ok("delete /usr/w/a");
  EXPECT_EQ("Object '/usr/w/a' does not exist.", Err("mine 10"));
  EXPECT_EQ("Object '/usr/w/a' does not exist.", Err("/usr/w/a.int 10"));
}

TEST_F(WordsTest, TheDispatchMayDeleteTheObjectOrTheWordsCommand) {
  Obj("/usr/w/gone");
  Ok("/usr/w/gone.whoami");
  Ok("/usr/w/gone.selfdelete");
  EXPECT_EQ(nullptr, ks->Lookup("/usr/w/gone"));
  EXPECT_EQ("Object '/usr/w/gone' does not exist.", Err("/usr/w/gone.selfdelete"));
  // The command deletes its own word's command while it runs.
  Ok("/usr/w/a.eval {}");
  EXPECT_EQ("done", Ok("/usr/w/a.eval {rename /usr/w/a.eval {}; return done}"));
  EXPECT_FALSE(IsCommand("/usr/w/a.eval"));
  EXPECT_EQ("again", Ok("/usr/w/a.eval {return again}"));
  // ... or deletes the object it runs on.
  Obj("/usr/w/c");
  Ok("/usr/w/c.eval {}");
  EXPECT_EQ("", Ok("/usr/w/c.eval {delete /usr/w/c}"));
  EXPECT_EQ("Object '/usr/w/c' does not exist.", Err("/usr/w/c.eval {}"));
}

TEST_F(WordsTest, ComputedWordsKeepABoundedNumberOfCommands) {
  // 3000 spellings of the same two objects: every one resolves, at most 1024 stay commands.
  Ok("for {set i 0} {$i < 1500} {incr i} {"
     "  set s [string repeat / [expr {1 + $i % 40}]];"
     "  set t [string repeat / [expr {1 + $i / 40}]];"
     "  ${s}usr${t}w/a.int $i; ${s}usr${t}w/b.int $i }");
  EXPECT_EQ(1500, a->calls);
  EXPECT_EQ(1500, b->calls);
  const int words = std::stoi(Ok("llength [info commands *w/?.int]"));
  EXPECT_GT(words, 0);
  EXPECT_LE(words, 1024);
}

TEST_F(WordsTest, AUsersOwnUnknownSeesEveryWord) {
  Ok("/usr/w/a.int 1");
  Ok("rename unknown engine_unknown");
  Ok("proc unknown {args} { lappend ::seen [lindex $args 0]; uplevel 1 [list engine_unknown {*}$args] }");
  EXPECT_EQ("2", Ok("/usr/w/a.int 2"));
  EXPECT_EQ("3", Ok("/usr/w/a.int 3"));
  EXPECT_EQ("/usr/w/a.int /usr/w/a.int", Ok("set ::seen")) << "no word skips the user's unknown";
  EXPECT_FALSE(IsCommand("/usr/w/a.int"));
}

}  // namespace
