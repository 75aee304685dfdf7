// The text object format: the writer protocol, value texts, and reading a
// written file back by running it.
#include <string>

#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zcmdproto.h"
#include "kernel/zfile.h"
#include "tcl_fixture.h"

namespace {

// A command of `obj`'s class by name, ready for its inputs.
zCmd* TakeCmd(zObject* obj, const char* name) {
  // The prototype is found by name through the object's class. A missing name fails the test with
  // that name shown, but null is still returned so the caller can assert on it.
  zCmdProto* proto = obj->GetClass()->FindCmdByName(name);
  EXPECT_NE(nullptr, proto) << name;
  return proto ? proto->NewCmd() : nullptr;
}

// Pairs with TakeCmd: the command goes back, through GetProto, to the prototype that made it.
void GiveBack(zCmd* cmd) { cmd->GetProto()->RelCmd(cmd); }

}  // namespace

// Builds on TclServerTest and uses its `tcl` server, `ks` kernel, `log`, TestPath and Read.
class TclWriterTest : public TclServerTest {
 protected:
  // Writes one file holding `obj` with a single command set up by `fill`.
  template <class Fill>
  void WriteOneCmd(const char* file, zRoot* obj, const char* cmdName, Fill fill) {
    // WriteBegin gives null when the file cannot be opened (UnwritableFileGivesNull checks this).
    // The ASSERT then leaves the helper before any command is written.
    zFile* f = tcl->WriteBegin(TestPath(file).c_str(), obj);
    ASSERT_NE(nullptr, f);
    zCmd* cmd = TakeCmd(obj, cmdName);
    ASSERT_NE(nullptr, cmd);
    // Rewind comes before `fill`, so the inputs it sets start from the first argument.
    cmd->Rewind();
    fill(cmd);
    EXPECT_TRUE(tcl->WriteCmd(f, cmd));
    // The command is given back only after WriteCmd has used it, and before WriteEnd closes the
    // file.
    GiveBack(cmd);
    EXPECT_TRUE(tcl->WriteEnd(f));
  }

  // Runs an object file with `obj` as the current working object.
  bool Load(const char* file, zRoot* obj) {
    // With fail-on-error off, a script error comes back through `ok` and `result`, which the
    // EXPECT below prints.
    tcl->SetFailOnError(false);
    // The file's commands act on the current working object. Pushing `obj` therefore makes a file
    // written from one object rebuild inside another. PopCwd restores the previous object, which
    // TreeWithOneChild checks against the root.
    ks->PushCwd(obj);
    zString result;
    bool ok = tcl->RunScript(TestPath(file).c_str(), result);
    ks->PopCwd();
    EXPECT_TRUE(ok) << result.Get();
    return ok;
  }

  // The body line of a file with one command (the fourth line).
  std::string BodyLine(const char* file) {
    std::string text = Read(file);
    size_t start = 0;
    // Each pass moves `start` just past the next newline. After the three header lines it sits at
    // the first command line, for example ".setflag true".
    for (int i = 0; i < 3 && start != std::string::npos; i++) start = text.find('\n', start) + 1;
    // The substring stops before the newline, so the returned line has no line end.
    size_t end = text.find('\n', start);
    return text.substr(start, end - start);
  }
};

// The golden text shows the format. A three-line header names the parser and the class, and each
// object command starts with '.'. A child is written as "new class name" followed by "sel name",
// with its commands one tab deeper. "sel .." returns to the parent, and a "# Eof" footer closes
// the file.
TEST_F(TclWriterTest, TreeWithOneChildMatchesTheGoldenText) {
  auto* xform = static_cast<zTclTestXform*>(ks->New("ztcltestxform", "/usr/xform"));
  auto* mesh = static_cast<zTclTestShape*>(ks->New("ztcltestshape", "/usr/xform/mesh"));

  zFile* f = tcl->WriteBegin(TestPath("xform.n2").c_str(), xform);
  ASSERT_NE(nullptr, f);
  zCmd* cmd = TakeCmd(xform, "setposition");
  cmd->Rewind();
  cmd->In()->SetF(1.0f);
  cmd->In()->SetF(2.0f);
  cmd->In()->SetF(3.0f);
  EXPECT_TRUE(tcl->WriteCmd(f, cmd));
  GiveBack(cmd);
  // WriteBeginNewObject writes the child's "new" line and its "sel" line. Everything written until
  // WriteEndObject sits one tab deeper.
  EXPECT_TRUE(tcl->WriteBeginNewObject(f, mesh, xform));
  cmd = TakeCmd(mesh, "setgroupindex");
  cmd->Rewind();
  cmd->In()->SetI(0);
  EXPECT_TRUE(tcl->WriteCmd(f, cmd));
  GiveBack(cmd);
  EXPECT_TRUE(tcl->WriteEndObject(f, mesh, xform));
  EXPECT_TRUE(tcl->WriteEnd(f));

  EXPECT_EQ(
      "# ---\n"
      "# $parser:ztclserver$ $class:ztcltestxform$\n"
      "# ---\n"
      ".setposition 1.000000 2.000000 3.000000\n"
      "new ztcltestshape mesh\n"
      "\tsel mesh\n"
      "\t.setgroupindex 0\n"
      "sel ..\n"
      "# ---\n"
      "# Eof\n",
      Read("xform.n2"));

  // Running the file inside a fresh object rebuilds the tree there.
  auto* copy = static_cast<zTclTestXform*>(ks->New("ztcltestxform", "/usr/copy"));
  ASSERT_TRUE(Load("xform.n2", copy));
  // The inputs 1, 2 and 3 were written as "1.000000 2.000000 3.000000" and parse back exactly.
  EXPECT_EQ(2.0f, copy->pos[1]);
  EXPECT_EQ(3.0f, copy->pos[2]);
  auto* copyMesh = static_cast<zTclTestShape*>(ks->Lookup("/usr/copy/mesh"));
  ASSERT_NE(nullptr, copyMesh);
  EXPECT_TRUE(copyMesh->IsA("ztcltestshape"));
  EXPECT_EQ(0, copyMesh->groupIndex);
  // Load popped the object it pushed, and the file's "sel .." undid "sel mesh", so the root is
  // current again.
  EXPECT_EQ(ks->GetRoot(), ks->GetCwd());
}

TEST_F(TclWriterTest, SelectAndConstructorEntriesNest) {
  zRoot* root = ks->New("ztcltestxform", "/usr/a");
  zRoot* b = ks->New("ztcltestxform", "/usr/a/b");
  zRoot* c = ks->New("ztcltestshape", "/usr/a/b/c");
  zFile* f = tcl->WriteBegin(TestPath("nest.n2").c_str(), root);
  ASSERT_NE(nullptr, f);
  // WriteBeginSelObject writes only "sel b", with no constructor, for an object the file does not
  // create. It is already indented at the first level.
  EXPECT_TRUE(tcl->WriteBeginSelObject(f, b, root));
  zCmd* ctor = TakeCmd(b, "settext");
  ctor->Rewind();
  ctor->In()->SetS("made c");
  // The constructor command is written at b's depth in place of a "new" line, followed by "sel c"
  // one tab deeper.
  EXPECT_TRUE(tcl->WriteBeginNewObjectCmd(f, c, b, ctor));
  GiveBack(ctor);
  EXPECT_TRUE(tcl->WriteEndObject(f, c, b));
  EXPECT_TRUE(tcl->WriteEndObject(f, b, root));
  EXPECT_TRUE(tcl->WriteEnd(f));
  EXPECT_EQ(
      "# ---\n# $parser:ztclserver$ $class:ztcltestxform$\n# ---\n"
      "\tsel b\n"
      "\t.settext \"made c\"\n"
      "\t\tsel c\n"
      "\tsel ..\n"
      "sel ..\n"
      "# ---\n# Eof\n",
      Read("nest.n2"));

  // An unbalanced file is reported by WriteEnd.
  f = tcl->WriteBegin(TestPath("open.n2").c_str(), root);
  ASSERT_NE(nullptr, f);
  EXPECT_TRUE(tcl->WriteBeginNewObject(f, b, root));
  // A WriteBeginNewObject with no matching WriteEndObject leaves the nesting open, and WriteEnd
  // reports it by returning false.
  EXPECT_FALSE(tcl->WriteEnd(f));
}

TEST_F(TclWriterTest, ValueTexts) {
  auto* obj = static_cast<zTclTestXform*>(ks->New("ztcltestxform", "/usr/values"));
  zRoot* other = ks->New("zroot", "/usr/other");
  struct Case {
    const char* cmd;
    void (*fill)(zCmd*, zRoot*);
    const char* line;
  };
  // Floats print with six decimals, a null object as "null", an object by its path, booleans as
  // true or false, a string in double quotes, and a null string as ":null:".
  const Case cases[] = {
      {"setposition", [](zCmd* c, zRoot*) { c->In()->SetF(0.1f); c->In()->SetF(-2.5f); c->In()->SetF(1e6f); },
       ".setposition 0.100000 -2.500000 1000000.000000"},
      {"settarget", [](zCmd* c, zRoot*) { c->In()->SetO(nullptr); }, ".settarget null"},
      {"settarget", [](zCmd* c, zRoot* o) { c->In()->SetO(o); }, ".settarget /usr/other"},
      {"setflag", [](zCmd* c, zRoot*) { c->In()->SetB(true); }, ".setflag true"},
      {"setflag", [](zCmd* c, zRoot*) { c->In()->SetB(false); }, ".setflag false"},
      {"settext", [](zCmd* c, zRoot*) { c->In()->SetS("plain"); }, ".settext \"plain\""},
      {"settext", [](zCmd* c, zRoot*) { c->In()->SetS(nullptr); }, ".settext :null:"},
  };
  // Every case rewrites value.n2, so after the loop it holds the last case: settext with a null
  // string.
  for (const Case& k : cases) {
    WriteOneCmd("value.n2", obj, k.cmd, [&](zCmd* c) { k.fill(c, other); });
    EXPECT_EQ(k.line, BodyLine("value.n2"));
  }
  // The null text and the object come back as they were written.
  obj->text = "something";
  ASSERT_TRUE(Load("value.n2", obj));
  EXPECT_TRUE(obj->textNull);
  // The file is written with an object path, then loaded to check that the path resolves back to
  // the same `other`.
  WriteOneCmd("value.n2", obj, "settarget", [&](zCmd* c) { c->In()->SetO(other); });
  ASSERT_TRUE(Load("value.n2", obj));
  EXPECT_EQ(other, obj->target);
}

TEST_F(TclWriterTest, StringsSurviveAWriteAndReadRoundTrip) {
  auto* obj = static_cast<zTclTestXform*>(ks->New("ztcltestxform", "/usr/strings"));
  // The texts cover Tcl's special characters: quotes, $ substitution, brackets, backslashes,
  // unbalanced braces, semicolons and hashes. They also include an empty text, a tab and newline,
  // a trailing backslash and a non-ASCII letter. Each must come back byte for byte.
  const char* texts[] = {
      "a \"quoted\" word", "$price and $::env(HOME)", "[exit] [list a b]", "back\\slash\\n",
      "{braces} }odd{",    "semi;colon # hash",       "",                   "tab\there\nnewline",
      "trailing\\",        "ümlaut",
  };
  for (const char* text : texts) {
    WriteOneCmd("str.n2", obj, "settext", [&](zCmd* c) { c->In()->SetS(text); });
    // With "stale" set first, an equal text after loading can only have come from the file.
    obj->text = "stale";
    ASSERT_TRUE(Load("str.n2", obj)) << text;
    EXPECT_FALSE(obj->textNull);
    EXPECT_EQ(text, obj->text) << Read("str.n2");
  }
  EXPECT_TRUE(tcl->Trigger()) << "a bracketed word in a string must not run";
}

TEST_F(TclWriterTest, SavingAgainReplacesTheFile) {
  zRoot* obj = ks->New("ztcltestxform", "/usr/again");
  WriteOneCmd("again.n2", obj, "settext", [](zCmd* c) { c->In()->SetS("a much longer first text"); });
  std::string first = Read("again.n2");
  WriteOneCmd("again.n2", obj, "setflag", [](zCmd* c) { c->In()->SetB(true); });
  std::string second = Read("again.n2");
  // The headers before the first command must be equal, because the object and class are the same.
  EXPECT_EQ(first.substr(0, first.find(".settext")), second.substr(0, second.find(".setflag")));
  EXPECT_EQ(".setflag true", BodyLine("again.n2"));
  // "longer" occurs only in the first, longer body. Its absence shows the second write left no
  // tail of the first file behind.
  EXPECT_EQ(std::string::npos, second.find("longer"));
}

TEST_F(TclWriterTest, UnwritableFileGivesNull) {
  zRoot* obj = ks->New("zroot", "/usr/nowrite");
  // The log is cleared so the search below sees only this call's output.
  log.text.clear();
  // The path names a directory that does not exist.
  EXPECT_EQ(nullptr, tcl->WriteBegin("test:no/such/dir/x.n2", obj));
  EXPECT_NE(std::string::npos,
            log.text.find("zTclServer::WriteBegin(): failed to open file 'test:no/such/dir/x.n2' for writing!\n"))
      << log.text;
}

TEST_F(TclWriterTest, DeepNestingStaysReadable) {
  // More levels than a 63-character indentation buffer would hold.
  const int depth = 70;
  std::string path = "/usr/deep";
  zRoot* top = ks->New("zroot", path.c_str());
  zRoot* objs[depth + 1];
  objs[0] = top;
  for (int i = 1; i <= depth; i++) {
    path += "/n";
    objs[i] = ks->New("zroot", path.c_str());
  }
  zFile* f = tcl->WriteBegin(TestPath("deep.n2").c_str(), top);
  ASSERT_NE(nullptr, f);
  // Objects are opened from outermost to innermost and closed in reverse order, which keeps the
  // nesting balanced for WriteEnd.
  for (int i = 1; i <= depth; i++) EXPECT_TRUE(tcl->WriteBeginNewObject(f, objs[i], objs[i - 1]));
  for (int i = depth; i >= 1; i--) EXPECT_TRUE(tcl->WriteEndObject(f, objs[i], objs[i - 1]));
  EXPECT_TRUE(tcl->WriteEnd(f));
  // The innermost "sel n" line carries one tab per level, 70 here.
  EXPECT_NE(std::string::npos, Read("deep.n2").find(std::string(depth, '\t') + "sel n\n"));

  zRoot* copy = ks->New("zroot", "/usr/deepcopy");
  ASSERT_TRUE(Load("deep.n2", copy));
  std::string copyPath = "/usr/deepcopy";
  // Each of the 70 "sel n" steps creates one "n" under the last, so the deepest copy is
  // "/usr/deepcopy" followed by 70 "/n".
  for (int i = 0; i < depth; i++) copyPath += "/n";
  EXPECT_NE(nullptr, ks->Lookup(copyPath.c_str()));
}
