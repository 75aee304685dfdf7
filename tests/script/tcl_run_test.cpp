// Running script text and files through the Tcl server: results, the
// fail-on-error rule, error texts with file and line, missing files, the
// file-server "source" and the prompt.
#include <cstdlib>

#include "tcl_fixture.h"

using TclRunTest = TclServerTest;

TEST_F(TclRunTest, RunReturnsTheInterpreterResult) {
  zString result;
  EXPECT_TRUE(tcl->Run("set x 5; return [expr {$x * 2}]; set x 99", result));
  EXPECT_STREQ("10", result.Get());
  EXPECT_TRUE(tcl->Run("set x", result));
  EXPECT_STREQ("5", result.Get());

  EXPECT_TRUE(tcl->Run("proc greet {} { return hello }", result));
  EXPECT_TRUE(tcl->RunFunction("greet", result));
  EXPECT_STREQ("hello", result.Get());
}

TEST_F(TclRunTest, TclLibraryIsInitialised) {
  // clock loads its script part through "source -encoding", which the
  // engine's own "source" must therefore understand.
  zString result;
  ASSERT_TRUE(tcl->Run("clock format 0 -gmt 1 -format %Y", result)) << result.Get();
  EXPECT_STREQ("1970", result.Get());
  // Library procedures load on first use although the engine owns "unknown":
  // parray, and the package machinery that clock's locales need.
  log.text.clear();
  ASSERT_TRUE(tcl->Run("array set arr {k v}; parray arr", result)) << result.Get();
  EXPECT_NE(std::string::npos, log.text.find("arr(k) = v")) << log.text;
  ASSERT_TRUE(tcl->Run("package require msgcat", result)) << result.Get();
  ASSERT_TRUE(tcl->Run("clock format 0 -gmt 1 -format %B -locale de", result)) << result.Get();
  EXPECT_STREQ("Januar", result.Get());
}

TEST_F(TclRunTest, RunErrorWithoutFailOnErrorIsLoggedAndFalse) {
  tcl->SetFailOnError(false);
  zString result;
  EXPECT_FALSE(tcl->Run("set a 1\nerror {it broke}", result));
  EXPECT_STREQ("it broke", result.Get());
  EXPECT_NE(std::string::npos, log.text.find("*** Tcl error 'it broke'\n")) << log.text;

  log.text.clear();
  EXPECT_FALSE(tcl->RunFunction("noSuchProcedureAnywhere", result));
  EXPECT_FALSE(result.IsEmpty());
  EXPECT_NE(std::string::npos, log.text.find("*** Tcl error '")) << log.text;

  // The interpreter stays usable after an error.
  EXPECT_TRUE(tcl->Run("set a", result));
  EXPECT_STREQ("1", result.Get());
}

TEST_F(TclRunTest, RunErrorWithFailOnErrorIsFatal) {
  ASSERT_TRUE(tcl->GetFailOnError());
  zString result;
  EXPECT_DEATH(tcl->Run("error {it broke}", result), "\\*\\*\\* Tcl error 'it broke'");
}

TEST_F(TclRunTest, RunScriptErrorNamesFileAndLine) {
  Write("err.tcl", "set a 1\nset b 2\nerror boom\nset c 3\n");
  tcl->SetFailOnError(false);
  zString result;
  EXPECT_FALSE(tcl->RunScript("test:err.tcl", result));
  EXPECT_STREQ("boom", result.Get());
  EXPECT_NE(std::string::npos, log.text.find("*** Tcl error 'boom' in file test:err.tcl line 3.\n"))
      << log.text;
  ASSERT_TRUE(tcl->Run("set errorInfo", result));
  EXPECT_NE(std::string::npos, std::string(result.Get()).find("(file \"test:err.tcl\" line 3)"))
      << result.Get();

  tcl->SetFailOnError(true);
  EXPECT_DEATH(tcl->RunScript("test:err.tcl", result),
               "\\*\\*\\* Tcl error 'boom' in file test:err.tcl line 3\\.");
}

TEST_F(TclRunTest, RunScriptReadsThroughAssignsAndKeepsResult) {
  Write("ok.tcl", "set fromFile 42\nreturn \"done $fromFile\"\nset fromFile 0\n");
  zString result;
  ASSERT_TRUE(tcl->RunScript("test:ok.tcl", result)) << result.Get();
  EXPECT_STREQ("done 42", result.Get());
  ASSERT_TRUE(tcl->Run("set fromFile", result));
  EXPECT_STREQ("42", result.Get());
}

// A missing file used to end the program even for a line typed at a console;
// it is fatal only while fail-on-error is set, otherwise a Tcl error.
TEST_F(TclRunTest, MissingFileIsAnErrorWithoutFailOnError) {
  tcl->SetFailOnError(false);
  zString result;
  EXPECT_FALSE(tcl->RunScript("test:nofile.tcl", result));
  EXPECT_STREQ("Tcl_Eval(): could not open tcl script 'test:nofile.tcl'", result.Get());
  EXPECT_NE(std::string::npos,
            log.text.find("*** Tcl error 'Tcl_Eval(): could not open tcl script 'test:nofile.tcl''"))
      << log.text;

  EXPECT_FALSE(tcl->Run("source test:nofile.tcl", result));
  EXPECT_STREQ("Tcl_Eval(): could not open tcl script 'test:nofile.tcl'", result.Get());
  // The error can be caught like any other.
  ASSERT_TRUE(tcl->Run("catch {source test:nofile.tcl} msg; set msg", result));
  EXPECT_STREQ("Tcl_Eval(): could not open tcl script 'test:nofile.tcl'", result.Get());
}

TEST_F(TclRunTest, MissingFileIsFatalWithFailOnError) {
  zString result;
  EXPECT_DEATH(tcl->RunScript("test:nofile.tcl", result),
               "Tcl_Eval\\(\\): could not open tcl script 'test:nofile.tcl'");
  EXPECT_DEATH(tcl->Run("source test:nofile.tcl", result),
               "Tcl_Eval\\(\\): could not open tcl script 'test:nofile.tcl'");
}

TEST_F(TclRunTest, SourceReadsThroughAssignsAndHandlesReturn) {
  Write("lib.tcl", "proc libDouble {n} { return [expr {$n * 2}] }\nset libLoaded yes\n");
  Write("ret.tcl", "return fromfile\nset neverSet 1\n");
  Write("nested.tcl", "source test:lib.tcl\nreturn [libDouble 4]\n");
  zString result;
  ASSERT_TRUE(tcl->Run("source test:lib.tcl; libDouble 21", result)) << result.Get();
  EXPECT_STREQ("42", result.Get());

  // "return" ends the sourced file only, not the script that sourced it.
  ASSERT_TRUE(tcl->Run("set v [source test:ret.tcl]; return \"after-$v\"", result)) << result.Get();
  EXPECT_STREQ("after-fromfile", result.Get());
  ASSERT_TRUE(tcl->Run("proc p {} { set v [source test:ret.tcl]; return \"in-proc-$v\" }; p", result))
      << result.Get();
  EXPECT_STREQ("in-proc-fromfile", result.Get());
  ASSERT_TRUE(tcl->Run("info exists neverSet", result));
  EXPECT_STREQ("0", result.Get());

  // Files that source files, run as a script file themselves.
  ASSERT_TRUE(tcl->RunScript("test:nested.tcl", result)) << result.Get();
  EXPECT_STREQ("8", result.Get());

  // A return with a level above one still leaves the enclosing procedure.
  Write("ret2.tcl", "return -level 2 outer\n");
  ASSERT_TRUE(tcl->Run("proc q {} { source test:ret2.tcl; return inner }; q", result));
  EXPECT_STREQ("outer", result.Get());

  // [info script] names the running file natively, and is restored afterwards.
  Write("where.tcl", "return [info script]\n");
  ASSERT_TRUE(tcl->Run("list [source test:where.tcl] [info script]", result)) << result.Get();
  EXPECT_EQ(dir + "/where.tcl {}", std::string(result.Get()));

  tcl->SetFailOnError(false);
  EXPECT_FALSE(tcl->Run("source", result));
  EXPECT_NE(std::string::npos, std::string(result.Get()).find("wrong # args")) << result.Get();
}

TEST_F(TclRunTest, PromptShowsTheCurrentObject) {
  EXPECT_STREQ("/> ", tcl->Prompt().Get());
  zRoot* obj = ks->New("zroot", "/usr/scene");
  ks->SetCwd(obj);
  EXPECT_STREQ("/usr/scene> ", tcl->Prompt().Get());
  ks->SetCwd(nullptr);
}
