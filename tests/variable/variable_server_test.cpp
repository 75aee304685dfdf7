// zVariableServer: handles by name and code, declarations, the global
// context, and the script commands run through the kernel's dispatch.
#include "common/scriptcmd.h"
#include "common/capturelog.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kernel/zcmdproto.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "variable/zvariableserver.h"

namespace {


using CaptureLog = ztest::CaptureLog;

using ScriptCmd = ztest::ScriptCmd;

// A kernel with "zvariableserver" registered and one server at /sys/servers/variable.
class VariableServerTest : public ::testing::Test {
 protected:
  // The module is registered before New can create the class, and the log handler is installed
  // first so that messages from construction on reach `log`.
  void SetUp() override {
    this->ks = new zKernelServer;
    Z_ADD_MODULE(this->ks, zvariableserver);
    this->ks->SetLogHandler(&this->log);
    this->vs = static_cast<zVariableServer*>(this->ks->New("zvariableserver", "/sys/servers/variable"));
    ASSERT_NE(nullptr, this->vs);
  }
  void TearDown() override {
    // `vs` is null when a test has already released the server itself, and this check keeps it
    // from being released twice.
    if (this->vs) this->vs->Release();
    // The handler is detached before the kernel is deleted, so the kernel keeps no pointer to this
    // fixture's log.
    this->ks->SetLogHandler(nullptr);
    delete this->ks;
  }

  // The code text of a handle, as the command getvariableat writes it.
  std::string CodeText(zFourCC code) {
    // Four code characters plus the terminator: FourCCToString asserts that bufSize is at least 5.
    char buf[5];
    return zVariableServer::FourCCToString(code, buf, sizeof(buf));
  }

  zKernelServer* ks = nullptr;
  // The only server instance, owned through its reference count; it is released in TearDown unless
  // a test released it first.
  zVariableServer* vs = nullptr;
  // Collects everything the kernel logs, so tests can search the text for expected messages.
  CaptureLog log;
};

TEST_F(VariableServerTest, IsTheScriptableSingleton) {
  EXPECT_TRUE(this->vs->IsA("zroot"));
  EXPECT_STREQ("zvariableserver", this->vs->GetClass()->GetName());
  EXPECT_STREQ("zVariableServer", this->vs->GetClass()->GetProperName());
  EXPECT_EQ(this->vs, zVariableServer::Instance());
  EXPECT_EQ(this->vs, this->ks->Lookup("/sys/servers/variable"));
  EXPECT_STREQ("/sys/servers/variable", this->vs->GetFullName().Get());

  // a second instance is a programmer error
  EXPECT_DEATH(this->ks->New("zvariableserver", "/sys/servers/variable2"), "expression: 0 == Singleton");

  // Release clears the singleton, after which Instance asserts; setting `vs` to null keeps
  // TearDown from releasing it again.
  this->vs->Release();
  this->vs = nullptr;
  EXPECT_FALSE(zVariableServer::HasInstance());
  EXPECT_DEATH(zVariableServer::Instance(), "expression: Singleton");
}

TEST_F(VariableServerTest, HandlesByNameAreDenseAndStable) {
  // Find* only looks a name up, while Get* registers it when missing. Handles are assigned densely
  // from 0 in the order of first registration.
  EXPECT_EQ(zVariable::InvalidHandle, this->vs->FindVariableHandleByName("time"));
  EXPECT_EQ(0, this->vs->GetNumVariables());

  EXPECT_EQ(0, this->vs->GetVariableHandleByName("time"));
  EXPECT_EQ(1, this->vs->GetVariableHandleByName("color"));
  EXPECT_EQ(0, this->vs->GetVariableHandleByName("time"));
  EXPECT_EQ(1, this->vs->GetVariableHandleByName("color"));
  EXPECT_EQ(2, this->vs->GetNumVariables());

  EXPECT_EQ(1, this->vs->FindVariableHandleByName("color"));
  EXPECT_STREQ("color", this->vs->GetVariableName(1));
  // A variable registered by name alone has code 0.
  EXPECT_EQ(0u, this->vs->GetVariableFourCC(1));
  // A handle that is not registered, or is invalid, gives a null name rather than failing an
  // assertion.
  EXPECT_EQ(nullptr, this->vs->GetVariableName(2));
  EXPECT_EQ(nullptr, this->vs->GetVariableName(zVariable::InvalidHandle));
  EXPECT_EQ(0u, this->vs->GetVariableFourCC(7));

  // names are case-sensitive
  EXPECT_EQ(2, this->vs->GetVariableHandleByName("Time"));
  // the empty name is a name like any other (scripts and object files pass
  // one), kept beside the registry's hash table
  EXPECT_EQ(zVariable::InvalidHandle, this->vs->FindVariableHandleByName(""));
  // The empty name gets a handle like any other name, and asking again returns the same handle.
  EXPECT_EQ(3, this->vs->GetVariableHandleByName(""));
  EXPECT_EQ(3, this->vs->GetVariableHandleByName(""));
  EXPECT_EQ(3, this->vs->FindVariableHandleByName(""));
  EXPECT_STREQ("", this->vs->GetVariableName(3));
  EXPECT_EQ(4, this->vs->GetVariableHandleByName("after"));
  EXPECT_DEATH(this->vs->GetVariableHandleByName(nullptr), "expression: varName");
}

// Five hundred names check that handles stay equal to registration order and that lookups still
// find them as the registry grows.
TEST_F(VariableServerTest, ManyNamesKeepTheirHandles) {
  char name[32];
  for (int i = 0; i < 500; i++) {
    snprintf(name, sizeof(name), "var%d", i);
    ASSERT_EQ(i, this->vs->GetVariableHandleByName(name));
  }
  for (int i = 0; i < 500; i++) {
    snprintf(name, sizeof(name), "var%d", i);
    ASSERT_EQ(i, this->vs->FindVariableHandleByName(name));
    ASSERT_STREQ(name, this->vs->GetVariableName(i));
  }
}

TEST_F(VariableServerTest, HandlesByFourCC) {
  zFourCC code = zVariableServer::StringToFourCC("tim1");
  EXPECT_EQ(zVariable::InvalidHandle, this->vs->FindVariableHandleByFourCC(code));
  EXPECT_EQ(0, this->vs->GetNumVariables());

  zVariable::Handle h = this->vs->GetVariableHandleByFourCC(code);
  EXPECT_EQ(0, h);
  // A variable registered by code alone is named "noname".
  EXPECT_STREQ("noname", this->vs->GetVariableName(h));
  EXPECT_EQ(code, this->vs->GetVariableFourCC(h));
  EXPECT_EQ(h, this->vs->GetVariableHandleByFourCC(code));
  EXPECT_EQ(h, this->vs->FindVariableHandleByFourCC(code));

  zFourCC other = zVariableServer::StringToFourCC("tim2");
  EXPECT_EQ(1, this->vs->GetVariableHandleByFourCC(other));
  EXPECT_EQ(2, this->vs->GetNumVariables());
  // Code 0 means "no code", so it cannot be registered.
  EXPECT_DEATH(this->vs->GetVariableHandleByFourCC(0), "expression: 0 != fourcc");
}

TEST_F(VariableServerTest, DeclareSameNameAndCodeGivesTheSameHandle) {
  zFourCC code = zVariableServer::StringToFourCC("rgba");
  zVariable::Handle h = this->vs->DeclareVariable("color", code);
  EXPECT_EQ(0, h);
  // Declaring the same name and code again returns the existing handle and adds nothing.
  EXPECT_EQ(h, this->vs->DeclareVariable("color", code));
  EXPECT_EQ(h, this->vs->FindVariableHandleByName("color"));
  EXPECT_EQ(h, this->vs->FindVariableHandleByFourCC(code));
  EXPECT_EQ(code, this->vs->GetVariableFourCC(h));
  EXPECT_EQ(1, this->vs->GetNumVariables());
  EXPECT_EQ(1, this->vs->DeclareVariable("time", zVariableServer::StringToFourCC("time")));
}

// Code that declares a variable inconsistently aborts the program with the message below; script
// commands handle the same case differently further down.
TEST_F(VariableServerTest, InconsistentDeclarationsAreFatal) {
  zFourCC code = zVariableServer::StringToFourCC("abcd");
  this->vs->DeclareVariable("first", code);
  this->vs->GetVariableHandleByName("plain");

  // a new name with a code that an earlier declaration used
  EXPECT_DEATH(this->vs->DeclareVariable("second", code),
               "Inconsistent variable declaration: 'second'/'abcd'!\nEither the name or the fourcc code is "
               "already used");
  // a used name with a new code
  EXPECT_DEATH(this->vs->DeclareVariable("first", zVariableServer::StringToFourCC("wxyz")),
               "Inconsistent variable declaration: 'first'/'wxyz'");
  // a name registered without code cannot be declared with one
  EXPECT_DEATH(this->vs->DeclareVariable("plain", zVariableServer::StringToFourCC("pln1")),
               "Inconsistent variable declaration: 'plain'/'pln1'");
  EXPECT_DEATH(this->vs->DeclareVariable("x", 0), "expression: 0 != varFourCC");
  EXPECT_DEATH(this->vs->DeclareVariable(nullptr, code), "expression: varName");
}

TEST_F(VariableServerTest, GetVariableAtFollowsRegistrationOrder) {
  this->vs->GetVariableHandleByName("a");
  this->vs->DeclareVariable("b", zVariableServer::StringToFourCC("bbbb"));
  this->vs->GetVariableHandleByFourCC(zVariableServer::StringToFourCC("cc"));

  const char* name = nullptr;
  // `code` starts non-zero so that the expected 0 shows the output was really written.
  zFourCC code = 1;
  ASSERT_TRUE(this->vs->GetVariableAt(0, name, code));
  EXPECT_STREQ("a", name);
  EXPECT_EQ(0u, code);
  ASSERT_TRUE(this->vs->GetVariableAt(1, name, code));
  EXPECT_STREQ("b", name);
  EXPECT_EQ("bbbb", this->CodeText(code));
  ASSERT_TRUE(this->vs->GetVariableAt(2, name, code));
  EXPECT_STREQ("noname", name);
  // A code from fewer than four characters is padded with spaces.
  EXPECT_EQ("cc  ", this->CodeText(code));
  EXPECT_FALSE(this->vs->GetVariableAt(3, name, code));
  EXPECT_FALSE(this->vs->GetVariableAt(-1, name, code));
  // On failure the name output is set to null.
  EXPECT_EQ(nullptr, name);
}

TEST(VariableFourCC, StringToFourCCKeepsLettersAndDigits) {
  struct Case {
    const char* text;
    const char* codeText;
  };
  const Case cases[] = {
      {"abcd", "abcd"}, {"ab-d", "ab d"}, {"ab", "ab  "},  {"abcdef", "abcd"}, {"", "    "},
      {"A1_z", "A1 z"}, {"x y", "x y "},  {"\xe9t\xe9", " t  "},
  };
  for (const Case& c : cases) {
    char buf[5];
    zFourCC code = zVariableServer::StringToFourCC(c.text);
    EXPECT_STREQ(c.codeText, zVariableServer::FourCCToString(code, buf, sizeof(buf))) << "text: " << c.text;
  }
  // first character in the least significant byte
  EXPECT_EQ(0x64636261u, zVariableServer::StringToFourCC("abcd"));
  EXPECT_EQ(0x20206261u, zVariableServer::StringToFourCC("ab"));
  EXPECT_EQ(0x20202020u, zVariableServer::StringToFourCC(nullptr));
}

TEST(VariableFourCC, FourCCToStringNeedsFiveBytes) {
  char buf[8];
  // The text comes out in reverse of the Z_FOURCC argument order. Only 5 of the 8 bytes are
  // offered, and that is the smallest size allowed.
  EXPECT_STREQ("EVAS", zVariableServer::FourCCToString(Z_FOURCC('S', 'A', 'V', 'E'), buf, 5));
  EXPECT_DEATH(zVariableServer::FourCCToString(1, buf, 4), "expression: bufSize >= 5");
}

TEST_F(VariableServerTest, GlobalContextSetAndGetByHandle) {
  zVariable::Handle f = this->vs->GetVariableHandleByName("f");
  zVariable::Handle i = this->vs->GetVariableHandleByName("i");
  zVariable::Handle v = this->vs->GetVariableHandleByName("v");
  zVariable::Handle s = this->vs->GetVariableHandleByName("s");

  this->vs->SetFloatVariable(f, 1.5f);
  this->vs->SetIntVariable(i, -7);
  this->vs->SetVectorVariable(v, vector4(1, 2, 3, 4));
  this->vs->SetStringVariable(s, "text");
  // The global context holds one entry per handle, and setting a value again changes it in place,
  // so the count stays at four.
  EXPECT_EQ(4, this->vs->GetGlobalVariableContext().GetNumVariables());

  // setting again updates in place
  this->vs->SetFloatVariable(f, 2.5f);
  this->vs->SetIntVariable(i, 8);
  this->vs->SetVectorVariable(v, vector4(5, 6, 7, 8));
  this->vs->SetStringVariable(s, "other");
  EXPECT_EQ(4, this->vs->GetGlobalVariableContext().GetNumVariables());

  EXPECT_EQ(2.5f, this->vs->GetFloatVariable(f));
  EXPECT_EQ(8, this->vs->GetIntVariable(i));
  vector4 got = this->vs->GetVectorVariable(v);
  EXPECT_TRUE(got.IsEqual(vector4(5, 6, 7, 8), 0.0f));
  EXPECT_STREQ("other", this->vs->GetStringVariable(s));

  zVariable* var = this->vs->FindGlobalVariable(s);
  ASSERT_NE(nullptr, var);
  EXPECT_EQ(zVariable::String, var->GetType());
  // Registering a name does not create a value in the global context.
  EXPECT_EQ(nullptr, this->vs->FindGlobalVariable(this->vs->GetVariableHandleByName("unset")));
}

TEST_F(VariableServerTest, VectorGetterReadsTheValueBytesOfAFloat4) {
  zVariable::Handle h = this->vs->GetVariableHandleByName("f4");
  // A Float4 added directly to the context can be read with GetVectorVariable.
  this->vs->GetGlobalVariableContext().AddVariable(zVariable(h, float4{9, 8, 7, 6}));
  EXPECT_TRUE(this->vs->GetVectorVariable(h).IsEqual(vector4(9, 8, 7, 6), 0.0f));
}

TEST_F(VariableServerTest, MissingGlobalVariablesAreFatalForCode) {
  zVariable::Handle h = this->vs->GetVariableHandleByName("missing");
  // For calls from code, a missing variable is fatal, and so is setting a value of a different
  // type than the stored one.
  EXPECT_DEATH(this->vs->GetFloatVariable(h), "Variable  missing does not exist in global variable context!");
  EXPECT_DEATH(this->vs->GetIntVariable(h), "Variable 'missing' does not exist in global variable context!");
  EXPECT_DEATH(this->vs->GetStringVariable(h), "Variable 'missing' does not exist in global variable context!");
  EXPECT_DEATH(this->vs->GetVectorVariable(h), "Variable 'missing' does not exist in global variable context!");
  this->vs->SetIntVariable(h, 1);
  EXPECT_DEATH(this->vs->SetFloatVariable(h, 1.0f), "expression: Float == this->type");
}

// --- script commands ---

TEST_F(VariableServerTest, CommandTableHasTheCodes) {
  struct Entry {
    const char* proto;
    zFourCC code;
  };
  // Each prototype lists the result types, the command name and the argument types, with 'v' for
  // none; for example, getvariableat takes an int and returns two strings.
  const Entry table[] = {
      {"i_declarevariable_ss", Z_FOURCC('D', 'C', 'L', 'V')},
      {"i_getnumvariables_v", Z_FOURCC('G', 'N', 'M', 'V')},
      {"ss_getvariableat_i", Z_FOURCC('G', 'V', 'A', 'T')},
      {"f_getfloatvariable_s", Z_FOURCC('G', 'F', 'L', 'V')},
      {"i_getintvariable_s", Z_FOURCC('G', 'I', 'N', 'V')},
      {"ffff_getvectorvariable_s", Z_FOURCC('G', 'V', 'C', 'V')},
      {"s_getstringvariable_s", Z_FOURCC('G', 'S', 'T', 'V')},
      {"v_setfloatvariable_sf", Z_FOURCC('S', 'F', 'L', 'V')},
      {"v_setintvariable_si", Z_FOURCC('S', 'I', 'N', 'V')},
      {"v_setvectorvariable_sffff", Z_FOURCC('S', 'V', 'C', 'V')},
      {"v_setstringvariable_ss", Z_FOURCC('S', 'S', 'T', 'V')},
  };
  zClass* cl = this->vs->GetClass();
  for (const Entry& e : table) {
    // Commands are looked up by their code, and the stored prototype must match the table.
    zCmdProto* byId = cl->FindCmdById(e.code);
    ASSERT_NE(nullptr, byId) << e.proto;
    EXPECT_EQ(e.proto, std::string(byId->GetProtoDef())) << e.proto;
  }
  // inherited commands still answer
  EXPECT_NE(nullptr, cl->FindCmdByName("getfullname"));
}

TEST_F(VariableServerTest, DeclareAndListThroughCommands) {
  ScriptCmd decl(this->vs, "declarevariable");
  ASSERT_TRUE(decl.Found());
  // The code argument goes through StringToFourCC, so "rg-b" is stored as "rg b".
  EXPECT_EQ(0, decl.S("color").S("rg-b").Run().Out()->GetI());

  ScriptCmd again(this->vs, "declarevariable");
  EXPECT_EQ(0, again.S("color").S("rg-b").Run().Out()->GetI());

  ScriptCmd num(this->vs, "getnumvariables");
  EXPECT_EQ(1, num.Run().Out()->GetI());

  ScriptCmd at(this->vs, "getvariableat");
  at.I(0).Run();
  EXPECT_STREQ("color", at.Out()->GetS());
  EXPECT_STREQ("rg b", at.Out()->GetS());
  EXPECT_EQ(0, this->vs->FindVariableHandleByFourCC(zVariableServer::StringToFourCC("rg b")));
}

// For script commands, bad input is logged and answered with a default value instead of aborting
// the program.
TEST_F(VariableServerTest, CommandsNeverEndTheProgramOnBadScriptInput) {
  // an inconsistent declaration is logged and answered with -1
  this->vs->DeclareVariable("first", zVariableServer::StringToFourCC("abcd"));
  {
    ScriptCmd decl(this->vs, "declarevariable");
    // The failed declaration registers neither the name nor the code.
    EXPECT_EQ(-1, decl.S("second").S("abcd").Run().Out()->GetI());
    EXPECT_NE(std::string::npos, this->log.text.find("Inconsistent variable declaration: 'second'/'abcd'!"));
    EXPECT_EQ(zVariable::InvalidHandle, this->vs->FindVariableHandleByName("second"));
  }
  // a missing or empty name registers nothing
  {
    ScriptCmd decl(this->vs, "declarevariable");
    EXPECT_EQ(-1, decl.S(nullptr).S("abcd").Run().Out()->GetI());
    ScriptCmd get(this->vs, "getfloatvariable");
    EXPECT_EQ(0.0f, get.S("").Run().Out()->GetF());
    ScriptCmd set(this->vs, "setintvariable");
    set.S(nullptr).I(3).Run();
    // Only "first" is registered: a null or empty name passed to a command adds nothing.
    EXPECT_EQ(1, this->vs->GetNumVariables());
  }
  // an index out of range gives two empty texts
  for (int index : {-1, 1, 1000}) {
    ScriptCmd at(this->vs, "getvariableat");
    at.I(index).Run();
    EXPECT_STREQ("", at.Out()->GetS());
    EXPECT_STREQ("", at.Out()->GetS());
  }
  // Only the message for index 1000 is searched for in the log.
  EXPECT_NE(std::string::npos, this->log.text.find("index 1000 out of range"));
  // a null text is refused
  {
    ScriptCmd set(this->vs, "setstringvariable");
    set.S("s").S(nullptr).Run();
    // The null text stores no value, so the context has no entry for "s".
    EXPECT_EQ(nullptr, this->vs->FindGlobalVariable(this->vs->FindVariableHandleByName("s")));
  }
}

// Unlike Find, reading through a command registers the unknown name and logs the miss. The getters
// then answer with zero or an empty string: a float, a string, or four floats.
TEST_F(VariableServerTest, ReadingAnUnsetNameRegistersItAndLogs) {
  ScriptCmd get(this->vs, "getfloatvariable");
  EXPECT_EQ(0.0f, get.S("nothere").Run().Out()->GetF());
  EXPECT_NE(std::string::npos, this->log.text.find("Variable 'nothere' does not exist in global variable context!"));

  ScriptCmd num(this->vs, "getnumvariables");
  EXPECT_EQ(1, num.Run().Out()->GetI());
  EXPECT_EQ(0, this->vs->FindVariableHandleByName("nothere"));

  ScriptCmd gs(this->vs, "getstringvariable");
  EXPECT_STREQ("", gs.S("nothere").Run().Out()->GetS());
  ScriptCmd gv(this->vs, "getvectorvariable");
  gv.S("nothere").Run();
  for (int k = 0; k < 4; k++) EXPECT_EQ(0.0f, gv.Out()->GetF());
}

TEST_F(VariableServerTest, SetThenGetThroughCommands) {
  {
    ScriptCmd set(this->vs, "setvectorvariable");
    set.S("light").F(0.25f).F(-1.0f).F(3.5f).F(1.0f).Run();
    ScriptCmd get(this->vs, "getvectorvariable");
    get.S("light").Run();
    EXPECT_EQ(0.25f, get.Out()->GetF());
    EXPECT_EQ(-1.0f, get.Out()->GetF());
    EXPECT_EQ(3.5f, get.Out()->GetF());
    EXPECT_EQ(1.0f, get.Out()->GetF());
  }
  {
    ScriptCmd set(this->vs, "setfloatvariable");
    set.S("speed").F(4.5f).Run();
    ScriptCmd get(this->vs, "getfloatvariable");
    EXPECT_EQ(4.5f, get.S("speed").Run().Out()->GetF());
  }
  {
    ScriptCmd set(this->vs, "setintvariable");
    set.S("lives").I(3).Run();
    ScriptCmd get(this->vs, "getintvariable");
    EXPECT_EQ(3, get.S("lives").Run().Out()->GetI());
  }
  {
    ScriptCmd set(this->vs, "setstringvariable");
    set.S("title").S("Level 1").Run();
    ScriptCmd get(this->vs, "getstringvariable");
    EXPECT_STREQ("Level 1", get.S("title").Run().Out()->GetS());
  }
  // the commands use the same global context as code
  zVariable::Handle h = this->vs->FindVariableHandleByName("lives");
  EXPECT_EQ(3, this->vs->GetIntVariable(h));
  EXPECT_TRUE(this->vs->GetVectorVariable(this->vs->FindVariableHandleByName("light"))
                  .IsEqual(vector4(0.25f, -1.0f, 3.5f, 1.0f), 0.0f));
  // The four names set through commands give four entries in the global context.
  EXPECT_EQ(4, this->vs->GetGlobalVariableContext().GetNumVariables());
}

TEST_F(VariableServerTest, CommandsKeepTheStoredTypeAndConvertNumbers) {
  zVariable::Handle fh = this->vs->GetVariableHandleByName("f");
  zVariable::Handle ih = this->vs->GetVariableHandleByName("i");
  zVariable::Handle sh = this->vs->GetVariableHandleByName("s");
  zVariable::Handle f4h = this->vs->GetVariableHandleByName("f4");
  this->vs->SetFloatVariable(fh, 2.75f);
  this->vs->SetIntVariable(ih, 7);
  this->vs->SetStringVariable(sh, "text");
  this->vs->GetGlobalVariableContext().AddVariable(zVariable(f4h, float4{1, 2, 3, 4}));

  {
    ScriptCmd get(this->vs, "getintvariable");
    // Getters convert numbers: 2.75 becomes the int 2 and the int 7 becomes 7.0.
    EXPECT_EQ(2, get.S("f").Run().Out()->GetI());
    ScriptCmd getf(this->vs, "getfloatvariable");
    EXPECT_EQ(7.0f, getf.S("i").Run().Out()->GetF());
  }
  {
    // int into a Float variable and float into an Int variable keep the stored types
    ScriptCmd seti(this->vs, "setintvariable");
    seti.S("f").I(5).Run();
    ScriptCmd setf(this->vs, "setfloatvariable");
    // A float stored into an Int variable is truncated toward zero, so -3.9 becomes -3.
    setf.S("i").F(-3.9f).Run();
    EXPECT_EQ(5.0f, this->vs->GetFloatVariable(fh));
    EXPECT_EQ(-3, this->vs->GetIntVariable(ih));
    ScriptCmd huge(this->vs, "setfloatvariable");
    huge.S("i").F(1e30f).Run();
    // A float too large for an int is stored as the largest int value.
    EXPECT_EQ(2147483647, this->vs->GetIntVariable(ih));
  }
  {
    // a Float4 variable answers the vector commands
    ScriptCmd setv(this->vs, "setvectorvariable");
    // The vector setter writes into the existing Float4 variable, and the vector getter reads it
    // back.
    setv.S("f4").F(5).F(6).F(7).F(8).Run();
    const float4& got = this->vs->FindGlobalVariable(f4h)->GetFloat4();
    EXPECT_EQ(5.0f, got.x);
    EXPECT_EQ(8.0f, got.w);
    ScriptCmd getv(this->vs, "getvectorvariable");
    getv.S("f4").Run();
    EXPECT_EQ(5.0f, getv.Out()->GetF());
  }
  {
    // other mismatches are logged and change nothing
    ScriptCmd setf(this->vs, "setfloatvariable");
    setf.S("s").F(1.0f).Run();
    EXPECT_STREQ("text", this->vs->GetStringVariable(sh));
    ScriptCmd sets(this->vs, "setstringvariable");
    sets.S("i").S("abc").Run();
    EXPECT_EQ(2147483647, this->vs->GetIntVariable(ih));
    ScriptCmd gets(this->vs, "getstringvariable");
    EXPECT_STREQ("", gets.S("f").Run().Out()->GetS());
    ScriptCmd getf(this->vs, "getfloatvariable");
    EXPECT_EQ(0.0f, getf.S("s").Run().Out()->GetF());
    ScriptCmd getv(this->vs, "getvectorvariable");
    getv.S("i").Run();
    EXPECT_EQ(0.0f, getv.Out()->GetF());
    EXPECT_NE(std::string::npos, this->log.text.find("variable 's' holds another type"));
  }
  // None of the rejected mismatches added a variable, so the count is still four.
  EXPECT_EQ(4, this->vs->GetGlobalVariableContext().GetNumVariables());
}

}  // namespace
