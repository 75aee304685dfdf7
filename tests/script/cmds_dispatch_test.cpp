// Command dispatch through "unknown": splitting of target words, the error
// texts, and the conversion of words to inputs and of outputs to results.
#include <string>

#include "cmds_fixture.h"
#include "kernel/zscriptserver.h"

namespace {

// Builds /usr/scene with light, sub and sub/child and makes sub the working object, so relative
// words resolve from sub: ".." is scene and "child" is sub/child.
class DispatchTest : public CmdsTest {
 protected:
  void SetUp() override {
    CmdsTest::SetUp();
    light = Obj("/usr/scene/light");
    sub = Obj("/usr/scene/sub");
    child = Obj("/usr/scene/sub/child");
    ks->SetCwd(sub);
  }
  zCmdsTestObj* light = nullptr;
  zCmdsTestObj* sub = nullptr;
  zCmdsTestObj* child = nullptr;
};

// Which object a target word reaches (the command "whoami" answers its path).
TEST_F(DispatchTest, TargetWordsSplitAtTheFirstDotNotStartingARelativePath) {
  struct Case {
    const char* word;
    const char* reached;
  } cases[] = {
      {"/usr/scene/light.whoami", "/usr/scene/light"},
      {"../light.whoami", "/usr/scene/light"},
      {"./child.whoami", "/usr/scene/sub/child"},
      {"child.whoami", "/usr/scene/sub/child"},
      {"../../scene/sub/child.whoami", "/usr/scene/sub/child"},
      {".whoami", "/usr/scene/sub"},
      {"whoami", "/usr/scene/sub"},
      {"../../scene/../scene/light.whoami", "/usr/scene/light"},
  };
  // The split falls at the first dot that does not begin a "./" or "../" segment, so
  // "../light.whoami" splits before whoami. ".." inside a path still resolves. A word with no
  // object part, such as "whoami" or ".whoami", goes to the working object.
  for (const Case& c : cases) {
    EXPECT_EQ(c.reached, Ok(c.word)) << c.word;
  }
}

// Every dispatch failure: its text, its log line and that nothing ran.
TEST_F(DispatchTest, DispatchFailuresReportTheirTextsAndRunNothing) {
  // A missing object keeps the path as written ('../a'), while a refused command names the full
  // path. Out-of-range or wrongly typed words such as "1.5" for an int or "1e300" for a float are
  // refused, not converted. Too few or too many inputs are refused the same way.
  struct Case {
    const char* script;
    const char* error;
    bool logged;  // also logged behind "*** "
  } cases[] = {
      {"missing.whoami", "Object 'missing' does not exist.", false},
      {"/usr/nothere/x.int 1", "Object '/usr/nothere/x' does not exist.", false},
      {"child.", "No command.", false},
      {".", "No command.", false},
      {"nosuchcmd 1 2", "unknown command 'nosuchcmd'", false},
      {"../light.nosuchcmd", "Object '/usr/scene/light' doesn't accept command 'nosuchcmd'", true},
      {"../a.b", "Object '../a' does not exist.", false},
      {".nosuchcmd", "Object '/usr/scene/sub' doesn't accept command 'nosuchcmd'", true},
      {"../light.int", "Broken input args, object '/usr/scene/light', command 'int'", true},
      {"../light.int 1 2", "Broken input args, object '/usr/scene/light', command 'int'", true},
      {"../light.nothing 1", "Broken input args, object '/usr/scene/light', command 'nothing'", true},
      {"../light.int abc", "Broken input args, object '/usr/scene/light', command 'int'", true},
      {"../light.int 1.5", "Broken input args, object '/usr/scene/light', command 'int'", true},
      {"../light.float x", "Broken input args, object '/usr/scene/light', command 'float'", true},
      {"../light.float 1e300", "Broken input args, object '/usr/scene/light', command 'float'", true},
      {"../light.bool maybe", "Broken input args, object '/usr/scene/light', command 'bool'", true},
      {"../light.obj /usr/none", "Broken input args, object '/usr/scene/light', command 'obj'", true},
      {"../light.takelist {1 2}", "Broken input args, object '/usr/scene/light', command 'takelist'", true},
      {"../light.all 1 2.0 s true", "Broken input args, object '/usr/scene/light', command 'all'", true},
      {"../light.all 1 2.0 s notabool /", "Broken input args, object '/usr/scene/light', command 'all'", true},
  };
  // Each error text must match exactly. The "*** " log line must appear only for refused commands
  // and bad inputs, never for missing objects or unknown commands.
  for (const Case& c : cases) {
    log.text.clear();
    EXPECT_EQ(c.error, Err(c.script)) << c.script;
    const std::string line = std::string("*** ") + c.error + "\n";
    EXPECT_EQ(c.logged, log.text.find(line) != std::string::npos) << c.script << ": " << log.text;
  }
  // Every case fails before its handler runs, so no call count moves.
  EXPECT_EQ(0, light->calls);
  EXPECT_EQ(0, sub->calls);
  EXPECT_EQ(0, child->calls);
}

// Besides the error text, these two refusals each log a line giving the reason.
TEST_F(DispatchTest, UnresolvedObjectInputAndListInputAreLogged) {
  Err("../light.obj /usr/none");
  EXPECT_NE(std::string::npos, log.text.find("could not lookup '/usr/none' as object!\n"));
  Err("../light.takelist {}");
  EXPECT_NE(std::string::npos, log.text.find("List values aren't acceptable in arguments.\n"));
}

// Words convert by the command's input type: "yes" and "0" are bool words, "child" resolves from
// sub, and "null" gives a null object that prints back as "null". A braced word passes its text
// with no substitution.
TEST_F(DispatchTest, InputsReachTheHandlerByType) {
  EXPECT_EQ("-7", Ok("../light.int -7"));
  EXPECT_EQ(-7, light->lastInt);
  Ok("../light.float 0.25");
  EXPECT_EQ(0.25f, light->lastFloat);
  Ok("../light.bool yes");
  EXPECT_TRUE(light->lastBool);
  Ok("../light.bool 0");
  EXPECT_FALSE(light->lastBool);
  EXPECT_EQ("/usr/scene/sub/child", Ok("../light.obj child"));
  EXPECT_EQ(child, light->lastObject);
  EXPECT_EQ("null", Ok("../light.obj null"));
  EXPECT_EQ(nullptr, light->lastObject);
  EXPECT_EQ("a $b [c]", Ok("../light.str {a $b [c]}"));
  EXPECT_EQ("a $b [c]", light->lastString);
}

// Five inputs of different types come back as a five-element Tcl list. "{two words}" is one
// element, and the object "../light" is returned as its full path.
TEST_F(DispatchTest, EveryInputTypeInOneCommandAndFiveOutputsAsAList) {
  const std::string r = Ok("/usr/scene/light.all 3 1.5 {two words} false ../light");
  Tcl_Obj* list = Tcl_GetObjResult(interp);
  int n = 0;
  ASSERT_EQ(TCL_OK, Tcl_ListObjLength(interp, list, &n));
  ASSERT_EQ(5, n) << r;
  Tcl_Obj* e = nullptr;
  const char* expected[] = {"3", "1.5", "two words", "false", "/usr/scene/light"};
  for (int k = 0; k < 5; k++) {
    Tcl_ListObjIndex(interp, list, k, &e);
    EXPECT_STREQ(expected[k], Tcl_GetString(e)) << k;
  }
}

// ":null:" as a whole word passes a null string, and a null output prints back as ":null:". An
// empty braced word is an empty non-null string, and ":null:" inside longer text is ordinary text.
TEST_F(DispatchTest, NullStringTravelsBothWays) {
  EXPECT_EQ(":null:", Ok("../light.str :null:"));
  EXPECT_TRUE(light->lastStringNull);
  EXPECT_EQ("", Ok("../light.str {}"));
  EXPECT_FALSE(light->lastStringNull);
  EXPECT_EQ("", light->lastString);
  EXPECT_EQ(":null: x", Ok("../light.str {:null: x}"));
  EXPECT_FALSE(light->lastStringNull);
}

// Whole numbers get ".0" ("1" gives "1.0"), and large or small values use exponent form, as in
// "3.4e+38" and "1e-7".
TEST_F(DispatchTest, FloatOutputsUseTheShortestDecimalForm) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"0.1", "0.1"}, {"1", "1.0"}, {"-2.5", "-2.5"}, {"3.4e38", "3.4e+38"}, {"1e-7", "1e-7"}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.out, Ok(std::string("../light.float ") + c.in)) << c.in;
  }
  // The number reads back in Tcl as the same float.
  EXPECT_EQ("1", Ok("expr {[../light.float 0.1] == 0.1}"));
}

TEST_F(DispatchTest, OutputShapes) {
  // No output: empty result.
  EXPECT_EQ("", Ok("../light.nothing"));
  // Two outputs: a two-element list.
  EXPECT_EQ("5 n5", Ok("../light.pair 5"));
  // The two outputs form a real Tcl list of two elements, not one string.
  EXPECT_EQ("2", Ok("llength [../light.pair 5]"));
  // A single list output is the list itself, Void elements skipped, nested lists kept.
  EXPECT_EQ("1 0.1 {x y} :null: true /usr/scene/light null {2 z}", Ok("../light.list"));
  // Nine entries minus the one Void leave 8 elements. Index 7 is the nested list {2 z}, and its
  // index 1 is "z".
  EXPECT_EQ("8", Ok("llength [../light.list]"));
  EXPECT_EQ("z", Ok("lindex [../light.list] 7 1"));
  EXPECT_EQ("0", Ok("llength [../light.emptylist]"));
  EXPECT_EQ("true", Ok("../light.bool 1"));
}

// A word longer than the 511 characters of the word buffer is refused, not cut.
TEST_F(DispatchTest, OverLongTargetWordsAreRefused) {
  // A word of exactly 511 characters fits and reaches the normal unknown-command path.
  const std::string fits(511, 'w');
  EXPECT_EQ("unknown command '" + fits + "'", Err(fits));
  log.text.clear();
  // A 600-character word whose first 511 characters would name a real object.
  std::string longWord = "/usr/scene/light.whoami";
  longWord += std::string(600 - longWord.size(), 'x');
  const std::string msg = Err(longWord);
  EXPECT_NE(std::string::npos, msg.find("longer than 511 characters")) << msg;
  EXPECT_NE(std::string::npos, log.text.find("*** Word '")) << log.text;
  EXPECT_EQ(0, light->calls);
}

// With a current target object set, words without an object part go to it instead of the working
// object.
TEST_F(DispatchTest, WordsWithoutObjectGoToTheCurrentTargetObject) {
  // An object outside the hierarchy.
  zObject* loose = ks->CreateObject("zcmdstestobj");
  ASSERT_NE(nullptr, loose);
  zScriptServer::SetCurrentTargetObject(loose);
  Ok(".record 4");
  Ok("record 5");
  // An object path still reaches the named object.
  EXPECT_EQ("/usr/scene/light", Ok("../light.whoami"));
  // order is 4 then 5, so both the ".record" and "record" forms reached the loose object in order;
  // sub->calls 0 shows that the working object was bypassed.
  EXPECT_EQ((std::vector<int>{4, 5}), static_cast<zCmdsTestObj*>(loose)->order);
  EXPECT_EQ(0, sub->calls);
  // The target is cleared before the object is released, so the server holds no pointer to a
  // released object.
  zScriptServer::SetCurrentTargetObject(nullptr);
  loose->Release();

  // Errors that name a target outside the hierarchy call it "zObject".
  zObject* plain = ks->CreateObject("zobject");
  ASSERT_NE(nullptr, plain);
  zScriptServer::SetCurrentTargetObject(plain);
  // An object with no place in the hierarchy still answers commands, and its errors below use
  // 'zObject' in place of a path.
  EXPECT_EQ("zobject", Ok(".getclass"));
  EXPECT_EQ("Object 'zObject' doesn't accept command 'nope'", Err(".nope"));
  // "isa" with no argument is refused as broken input.
  EXPECT_EQ("Broken input args, object 'zObject', command 'isa'", Err(".isa"));
  zScriptServer::SetCurrentTargetObject(nullptr);
  plain->Release();
}

TEST_F(DispatchTest, TooFewWordsGiveAUsageText) {
  // "unknown" alone has no object.command word, so it gives the usage text.
  EXPECT_EQ("Syntax is 'unknown object.command ?args?'", Err("unknown"));
}

// A script error from a dispatch reaches the server's result.
TEST_F(DispatchTest, ServerRunReportsTheDispatchError) {
  // Run returns false, and the Tcl error text arrives in res.
  zString res;
  EXPECT_FALSE(server->Run("nosuchcmd", res));
  EXPECT_STREQ("unknown command 'nosuchcmd'", res.Get());
}

using DispatchDeathTest = DispatchTest;

TEST_F(DispatchDeathTest, OutputsTclCannotCarryAreFatal) {
  // A Float4 output, alone or inside a list, has no Tcl form, so the server ends the process with
  // these messages. Each call runs in a child process.
  EXPECT_DEATH(Eval("../light.badout"), "zTclServer::_putOutArgs\\(\\): unsupported data type!");
  EXPECT_DEATH(Eval("../light.badlist"),
               "zTclServer _putOutListArg\\(\\): unsupported argument type!");
}

}  // namespace
