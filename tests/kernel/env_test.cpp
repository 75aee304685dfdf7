// Environment objects: typed values, the type-fixing assertion and the
// "zenv" script commands through the kernel's class and command dispatch.
#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include <string>

#include "kernel/zenv.h"
#include "kernel/zkernelserver.h"

namespace {

// A kernel for each test.
class EnvTest : public testing::Test {
 protected:
  void SetUp() override { ks = new zKernelServer; }
  void TearDown() override { delete ks; }

  // Creates a zenv at `path` (the hierarchy keeps it).
  zEnv* NewEnv(const char* path) { return static_cast<zEnv*>(ks->New("zenv", path)); }

  // Takes the named command of `obj`'s class ready for its inputs.
  static zCmd* Cmd(zObject* obj, const char* name) {
    zCmdProto* proto = obj->GetClass()->FindCmdByName(name);
    EXPECT_NE(nullptr, proto) << name;
    return proto ? proto->NewCmd() : nullptr;
  }
  // Dispatches a filled command and hands it back to its prototype.
  static void Run(zObject* obj, zCmd* cmd) {
    obj->Dispatch(cmd);
  }
  static void Done(zCmd* cmd) { cmd->GetProto()->RelCmd(cmd); }

  // The answer of s_gettype_v.
  static std::string TypeOf(zObject* obj) {
    zCmd* cmd = Cmd(obj, "gettype");
    Run(obj, cmd);
    std::string t = cmd->Out()->GetS();
    Done(cmd);
    return t;
  }

  zKernelServer* ks = nullptr;
};

}  // namespace

TEST_F(EnvTest, ClassIsRegisteredWithItsCommands) {
  zClass* cl = ks->FindClass("zenv");
  ASSERT_NE(nullptr, cl);
  EXPECT_STREQ("zEnv", cl->GetProperName());
  ASSERT_NE(nullptr, cl->GetSuperClass());
  EXPECT_STREQ("zroot", cl->GetSuperClass()->GetName());
  EXPECT_EQ((int)sizeof(zEnv), cl->GetInstanceSize());
  struct {
    const char* name;
    zFourCC id;
  } cmds[] = {
      {"gettype", Z_FOURCC('G', 'T', 'Y', 'P')}, {"geti", Z_FOURCC('G', 'E', 'T', 'I')},
      {"getf", Z_FOURCC('G', 'E', 'T', 'F')},    {"getb", Z_FOURCC('G', 'E', 'T', 'B')},
      {"gets", Z_FOURCC('G', 'E', 'T', 'S')},    {"geto", Z_FOURCC('G', 'E', 'T', 'O')},
      {"getf4", Z_FOURCC('G', 'T', 'V', '4')},   {"seti", Z_FOURCC('S', 'E', 'T', 'I')},
      {"setf", Z_FOURCC('S', 'E', 'T', 'F')},    {"setb", Z_FOURCC('S', 'E', 'T', 'B')},
      {"sets", Z_FOURCC('S', 'E', 'T', 'S')},    {"seto", Z_FOURCC('S', 'E', 'T', 'O')},
      {"setf4", Z_FOURCC('S', 'T', 'V', '4')},
  };
  for (const auto& c : cmds) {
    zCmdProto* byName = cl->FindCmdByName(c.name);
    ASSERT_NE(nullptr, byName) << c.name;
    EXPECT_EQ(byName, cl->FindCmdById(c.id)) << c.name;
  }
  // Inherited commands still resolve.
  EXPECT_NE(nullptr, cl->FindCmdByName("getname"));
}

TEST_F(EnvTest, NewEnvIsVoidAndFirstSetFixesTheType) {
  zEnv* env = NewEnv("/test/a");
  EXPECT_EQ(zArg::Void, env->GetType());
  EXPECT_EQ("void", TypeOf(env));

  zCmd* cmd = Cmd(env, "seti");
  cmd->In()->SetI(5);
  Run(env, cmd);
  Done(cmd);
  EXPECT_EQ("int", TypeOf(env));
  cmd = Cmd(env, "geti");
  Run(env, cmd);
  EXPECT_EQ(5, cmd->Out()->GetI());
  Done(cmd);
  EXPECT_EQ(5, env->GetI());
  // The same type may be set again.
  env->SetI(-7);
  EXPECT_EQ(-7, env->GetI());
}

// Each script setter and getter pair, and the type name it leaves.
TEST_F(EnvTest, ScriptSettersAndGettersPerType) {
  zEnv* target = NewEnv("/test/target");

  zEnv* i = NewEnv("/test/i");
  zCmd* c = Cmd(i, "seti");
  c->In()->SetI(42);
  Run(i, c);
  Done(c);
  c = Cmd(i, "geti");
  Run(i, c);
  EXPECT_EQ(42, c->Out()->GetI());
  Done(c);

  zEnv* f = NewEnv("/test/f");
  c = Cmd(f, "setf");
  c->In()->SetF(2.5f);
  Run(f, c);
  Done(c);
  c = Cmd(f, "getf");
  Run(f, c);
  EXPECT_FLOAT_EQ(2.5f, c->Out()->GetF());
  Done(c);

  zEnv* b = NewEnv("/test/b");
  c = Cmd(b, "setb");
  c->In()->SetB(true);
  Run(b, c);
  Done(c);
  c = Cmd(b, "getb");
  Run(b, c);
  EXPECT_TRUE(c->Out()->GetB());
  Done(c);

  zEnv* s = NewEnv("/test/s");
  std::string text = "home:";
  c = Cmd(s, "sets");
  c->In()->SetS(text.c_str());
  Run(s, c);
  Done(c);
  text = "changed";  // the object keeps its own copy
  c = Cmd(s, "gets");
  Run(s, c);
  EXPECT_STREQ("home:", c->Out()->GetS());
  Done(c);

  zEnv* o = NewEnv("/test/o");
  int countBefore = target->GetRefCount();
  c = Cmd(o, "seto");
  c->In()->SetO(target);
  Run(o, c);
  Done(c);
  EXPECT_EQ(countBefore, target->GetRefCount());  // no reference is counted
  c = Cmd(o, "geto");
  Run(o, c);
  EXPECT_EQ(target, c->Out()->GetO());
  Done(c);

  zEnv* v = NewEnv("/test/v");
  c = Cmd(v, "setf4");
  c->In()->SetF(1.0f);
  c->In()->SetF(2.0f);
  c->In()->SetF(3.0f);
  c->In()->SetF(4.0f);
  Run(v, c);
  Done(c);
  c = Cmd(v, "getf4");
  Run(v, c);
  EXPECT_FLOAT_EQ(1.0f, c->Out()->GetF());
  EXPECT_FLOAT_EQ(2.0f, c->Out()->GetF());
  EXPECT_FLOAT_EQ(3.0f, c->Out()->GetF());
  EXPECT_FLOAT_EQ(4.0f, c->Out()->GetF());
  Done(c);

  struct {
    zEnv* env;
    const char* type;
  } names[] = {{i, "int"}, {f, "float"}, {b, "bool"}, {s, "string"}, {o, "object"}, {v, "float4"}};
  for (const auto& n : names) EXPECT_EQ(n.type, TypeOf(n.env));
}

TEST_F(EnvTest, TypeNamesOfListsAndMatricesAreVoid) {
  EXPECT_STREQ("void", zEnv::TypeName(zArg::Void));
  EXPECT_STREQ("void", zEnv::TypeName(zArg::List));
  EXPECT_STREQ("void", zEnv::TypeName(zArg::Matrix44));
}

TEST_F(EnvTest, CodeSettersAndGetters) {
  zEnv* v = NewEnv("/test/v4");
  float4 in = {0.5f, -1.0f, 2.0f, 8.0f};
  v->SetF4(in);
  float4 out = v->GetF4();
  EXPECT_EQ(0.5f, out.x);
  EXPECT_EQ(-1.0f, out.y);
  EXPECT_EQ(2.0f, out.z);
  EXPECT_EQ(8.0f, out.w);
  zEnv* s = NewEnv("/test/null");
  s->SetS(nullptr);
  EXPECT_EQ(zArg::String, s->GetType());
  EXPECT_EQ(nullptr, s->GetS());
  s->SetS("x");
  EXPECT_STREQ("x", s->GetS());
}

TEST_F(EnvTest, KernelMemoryStatisticsAreZeroInts) {
  ks->Trigger();
  for (const char* path : {"/sys/var/mem_highwatersize", "/sys/var/mem_totalsize", "/sys/var/mem_totalcount"}) {
    zRoot* obj = ks->Lookup(path);
    ASSERT_NE(nullptr, obj) << path;
    ASSERT_TRUE(obj->IsA("zenv")) << path;
    EXPECT_EQ(zArg::Int, static_cast<zEnv*>(obj)->GetType()) << path;
    EXPECT_EQ(0, static_cast<zEnv*>(obj)->GetI()) << path;
  }
}

// A value of another type is a programmer error in code, but script input:
// the commands log and refuse it, and the value stays as it was.
TEST_F(EnvTest, TypeMismatchIsFatalInCodeAndRefusedFromScripts) {
  zEnv* env = NewEnv("/test/int");
  env->SetI(1);
  EXPECT_DEATH(env->SetS("text"),
               ZTEST_ASSERT_BANNER "\nexpression: \\(Void == this->type\\) \\|\\| \\(String == this->type\\)\n");
  EXPECT_DEATH(env->GetF(), ZTEST_ASSERT_BANNER "\nexpression: Float == this->type\n");
  // Reading a value that was never set is fatal too.
  zEnv* empty = NewEnv("/test/empty");
  EXPECT_DEATH(empty->GetI(), "expression: Int == this->type\n");

  zCmd* c = Cmd(env, "sets");
  c->In()->SetS("text");
  Run(env, c);
  Done(c);
  EXPECT_EQ(zArg::Int, env->GetType());
  EXPECT_EQ(1, env->GetI());

  c = Cmd(env, "getf");
  Run(env, c);
  EXPECT_EQ(0.0f, c->Out()->GetF());
  Done(c);

  c = Cmd(empty, "gets");
  Run(empty, c);
  EXPECT_STREQ("", c->Out()->GetS());
  Done(c);

  // A matching setter on an unset value still fixes its type.
  c = Cmd(empty, "setf4");
  for (int i = 0; i < 4; i++) c->In()->SetF(float(i));
  Run(empty, c);
  Done(c);
  EXPECT_EQ(zArg::Float4, empty->GetType());
  EXPECT_EQ(3.0f, empty->GetF4().w);
}

// The value persists as one set command: a clone (which replays the saved
// commands on a new object) holds the same value and type.
TEST_F(EnvTest, CloneCarriesTheValue) {
  ASSERT_NE(nullptr, ks->GetPersistServer<zRoot>());
  zEnv* target = NewEnv("/test/target");
  zEnv* s = NewEnv("/test/s");
  s->SetS("home:");
  zEnv* i = NewEnv("/test/i");
  i->SetI(-3);
  zEnv* f = NewEnv("/test/f");
  f->SetF(0.25f);
  zEnv* b = NewEnv("/test/b");
  b->SetB(true);
  zEnv* o = NewEnv("/test/o");
  o->SetO(target);
  zEnv* v = NewEnv("/test/v");
  v->SetF4(float4{1, 2, 3, 4});
  zEnv* empty = NewEnv("/test/empty");

  ks->PushCwd(ks->Lookup("/test"));
  auto clone = [](zEnv* e, const char* name) {
    zObject* c = e->Clone(name);
    EXPECT_NE(nullptr, c);
    return dynamic_cast<zEnv*>(c);
  };
  zEnv* cs = clone(s, "cs");
  zEnv* ci = clone(i, "ci");
  zEnv* cf = clone(f, "cf");
  zEnv* cb = clone(b, "cb");
  zEnv* co = clone(o, "co");
  zEnv* cv = clone(v, "cv");
  zEnv* ce = clone(empty, "ce");
  ks->PopCwd();
  ASSERT_TRUE(cs && ci && cf && cb && co && cv && ce);
  EXPECT_STREQ("home:", cs->GetS());
  EXPECT_NE(s->GetS(), cs->GetS());
  EXPECT_EQ(-3, ci->GetI());
  EXPECT_EQ(0.25f, cf->GetF());
  EXPECT_TRUE(cb->GetB());
  EXPECT_EQ(target, co->GetO());
  EXPECT_EQ(4.0f, cv->GetF4().w);
  EXPECT_EQ(zArg::Void, ce->GetType());
}
