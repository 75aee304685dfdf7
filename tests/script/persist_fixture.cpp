// The test classes, the recording log handler and the persistence fixture.
#include "common/capturelog.h"
#include "persist_fixture.h"

#include <cstdarg>
#include <cstdio>

#include "common/testenv.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zfileserver2.h"

// zPersistTestNode is registered under "zroot", so it lives in the hierarchy, and
// zPersistTestThing under "zobject"; the modules declared below are the ones SetUp adds.
Z_IMPLEMENT_CLASS(zPersistTestNode, zpersisttestnode, "zroot")
Z_IMPLEMENT_CLASS(zPersistTestThing, zpersisttestthing, "zobject")
Z_DECLARE_MODULE(zfilenode);
Z_DECLARE_MODULE(zfileserver2);
Z_DECLARE_MODULE(zpersistserver);
Z_DECLARE_MODULE(zscriptserver);
Z_DECLARE_MODULE(ztclserver);
Z_DECLARE_MODULE(zbinscriptserver);

namespace {

// Every setter goes through here, so cmdCount counts set commands only; the getters cast directly
// and leave it unchanged.
zPersistTestNode* Node(zObject* o) {
  auto* self = static_cast<zPersistTestNode*>(o);
  self->cmdCount++;
  return self;
}

void n_setnumber(zObject* o, zCmd* cmd) { Node(o)->number = cmd->In()->GetI(); }
void n_getnumber(zObject* o, zCmd* cmd) { cmd->Out()->SetI(static_cast<zPersistTestNode*>(o)->number); }
void n_setvalue(zObject* o, zCmd* cmd) { Node(o)->value = cmd->In()->GetF(); }
void n_settext(zObject* o, zCmd* cmd) {
  const char* s = cmd->In()->GetS();
  // A null string input is stored as an empty string.
  Node(o)->text = s ? s : "";
}
void n_gettext(zObject* o, zCmd* cmd) { cmd->Out()->SetS(static_cast<zPersistTestNode*>(o)->text.c_str()); }
void n_setflag(zObject* o, zCmd* cmd) { Node(o)->flag = cmd->In()->GetB(); }
void n_settarget(zObject* o, zCmd* cmd) { Node(o)->target = cmd->In()->GetO(); }
// Reads int, string, float, bool, the order of the prototype's letters isfb; SaveCmds writes them
// in the same order.
void n_setmixed(zObject* o, zCmd* cmd) {
  zPersistTestNode* self = Node(o);
  self->mixInt = cmd->In()->GetI();
  const char* s = cmd->In()->GetS();
  self->mixText = s ? s : "";
  self->mixFloat = cmd->In()->GetF();
  self->mixFlag = cmd->In()->GetB();
}
// A command with a list input, which the binary format cannot store.
void n_setlist(zObject* o, zCmd* cmd) { Node(o); }

void n_thingnumber(zObject* o, zCmd* cmd) { static_cast<zPersistTestThing*>(o)->number = cmd->In()->GetI(); }
void n_thingtext(zObject* o, zCmd* cmd) {
  const char* s = cmd->In()->GetS();
  static_cast<zPersistTestThing*>(o)->text = s ? s : "";
}

}  // namespace

// The getters' codes are written inline and SaveCmds never writes them; v_setlist_l is registered
// but not saved either.
void zpersisttestnode_initcmds(zClass* cl) {
  cl->BeginCmds();
  cl->AddCmd("v_setnumber_i", kCodeSetNumber, n_setnumber);
  cl->AddCmd("i_getnumber_v", Z_FOURCC('P', 'G', 'N', 'M'), n_getnumber);
  cl->AddCmd("v_setvalue_f", kCodeSetValue, n_setvalue);
  cl->AddCmd("v_settext_s", kCodeSetText, n_settext);
  cl->AddCmd("s_gettext_v", Z_FOURCC('P', 'G', 'T', 'X'), n_gettext);
  cl->AddCmd("v_setflag_b", kCodeSetFlag, n_setflag);
  cl->AddCmd("v_settarget_o", kCodeSetTarget, n_settarget);
  cl->AddCmd("v_setmixed_isfb", kCodeSetMixed, n_setmixed);
  cl->AddCmd("v_setlist_l", kCodeSetList, n_setlist);
  cl->EndCmds();
}

void zpersisttestthing_initcmds(zClass* cl) {
  cl->BeginCmds();
  cl->AddCmd("v_setnumber_i", kCodeThingNumber, n_thingnumber);
  cl->AddCmd("v_settext_s", kCodeThingText, n_thingtext);
  cl->EndCmds();
}

bool zPersistTestNode::SaveCmds(zPersistServer* ps) {
  // The base class's commands are written first; if they fail, none of this object's own state is
  // written and false is returned.
  if (!zRoot::SaveCmds(ps)) return false;
  // Each field is one command taken from the server, filled through In() with the type its setter
  // reads, and handed back with PutCmd.
  zCmd* cmd = ps->GetCmd(this, kCodeSetNumber);
  cmd->In()->SetI(this->number);
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, kCodeSetValue);
  cmd->In()->SetF(this->value);
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, kCodeSetText);
  cmd->In()->SetS(this->text.c_str());
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, kCodeSetFlag);
  cmd->In()->SetB(this->flag);
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, kCodeSetTarget);
  cmd->In()->SetO(this->target);
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, kCodeSetMixed);
  cmd->In()->SetI(this->mixInt);
  cmd->In()->SetS(this->mixText.c_str());
  cmd->In()->SetF(this->mixFloat);
  cmd->In()->SetB(this->mixFlag);
  ps->PutCmd(cmd);
  return true;
}

bool zPersistTestThing::SaveCmds(zPersistServer* ps) {
  if (!zObject::SaveCmds(ps)) return false;
  zCmd* cmd = ps->GetCmd(this, kCodeThingNumber);
  cmd->In()->SetI(this->number);
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, kCodeThingText);
  cmd->In()->SetS(this->text.c_str());
  ps->PutCmd(cmd);
  return true;
}

void PersistLog::Print(const char* msg, va_list args) { this->text += ztest::FormatV(msg, args); }
void PersistLog::Message(const char* msg, va_list args) {
  // Also appended to text, so text keeps all three kinds of output in order.
  std::string s = ztest::FormatV(msg, args);
  this->text += s;
  this->messages += s;
}
void PersistLog::Error(const char* msg, va_list args) {
  std::string s = ztest::FormatV(msg, args);
  std::fputs(s.c_str(), stderr);
  // Flushed at once so the text is on standard error even if the process ends right after, as in a
  // death test.
  std::fflush(stderr);
  this->text += s;
}

void PersistTest::SetUp() {
  this->ks = new zKernelServer;
  // Set before any module is added, so everything the kernel prints from here on lands in log.
  this->ks->SetLogHandler(&this->log);
  // Classes the kernel package may already hold are skipped by AddModule.
  Z_ADD_MODULE(this->ks, zfilenode);
  Z_ADD_MODULE(this->ks, zfileserver2);
  Z_ADD_MODULE(this->ks, zpersistserver);
  Z_ADD_MODULE(this->ks, zscriptserver);
  Z_ADD_MODULE(this->ks, ztclserver);
  Z_ADD_MODULE(this->ks, zbinscriptserver);
  Z_ADD_MODULE(this->ks, zpersisttestnode);
  Z_ADD_MODULE(this->ks, zpersisttestthing);
  // Only a file server created here is remembered in ownFileServer and released in TearDown.
  if (!zFileServer2::Instance()) this->ownFileServer = this->ks->New("zfileserver2", "/sys/servers/file2");
  ASSERT_NE(nullptr, zFileServer2::Instance());
  this->dir = ztest::MakeTempDir("persist");
  // Maps the "test:" prefix of TestPath to the fresh folder that NativePath also uses.
  zFileServer2::Instance()->SetAssign("test", this->dir.c_str());

  // SaveAs, Clone and Load reach the persistence server through the kernel,
  // which creates it at /sys/servers/persist when the kernel package
  // registers "zpersistserver".
  this->ps = this->ks->GetPersistServer();
  ASSERT_NE(nullptr, this->ps) << "the kernel package does not register \"zpersistserver\"";
  ASSERT_EQ(this->ps, this->ks->Lookup("/sys/servers/persist"));

  this->tcl = static_cast<zTclServer*>(this->ks->New("ztclserver", "/sys/servers/script"));
  ASSERT_NE(nullptr, this->tcl);
}

void PersistTest::TearDown() {
  // Static script server state, cleared first; otherwise it would keep pointing at an object of
  // the kernel deleted below.
  zScriptServer::SetCurrentTargetObject(nullptr);
  if (this->ks) {
    // The handler is detached before delete, so the kernel no longer refers to this fixture's log.
    this->ks->SetCwd(nullptr);
    if (this->tcl) this->tcl->Release();
    this->tcl = nullptr;
    if (this->ownFileServer) this->ownFileServer->Release();
    this->ownFileServer = nullptr;
    this->ks->SetLogHandler(nullptr);
    delete this->ks;
  }
  // Null afterwards, so a second TearDown skips the block.
  this->ks = nullptr;
}

void PersistTest::Write(const std::string& name, const std::string& bytes) {
  // An ASSERT failure here ends only this helper; the calling test goes on.
  ASSERT_TRUE(ztest::WriteFile(this->NativePath(name), bytes)) << name;
}

std::string PersistTest::Read(const std::string& name) const { return ztest::ReadFile(this->NativePath(name)); }

zPersistTestNode* PersistTest::Node(const char* path) {
  return static_cast<zPersistTestNode*>(this->ks->New("zpersisttestnode", path));
}

zBinScriptServer* PersistTest::Bin() { return static_cast<zBinScriptServer*>(this->ps->GetLoader("zbinscriptserver")); }

zPersistTestNode* PersistTest::BuildTree(const char* path) {
  zPersistTestNode* root = this->Node(path);
  root->number = -42;
  root->value = 0.1f;
  // Holds a quote, a dollar sign, brackets, a backslash and braces, which a Tcl script must quote
  // to give back the same text.
  root->text = "say \"hi\" to $name [now] \\ {x}";
  root->flag = true;
  root->mixInt = 7;
  root->mixText = "";
  root->mixFloat = -2.5f;
  root->mixFlag = true;

  // With root as working object, "a", "a/c" and "b" land below it, a before b; PopCwd restores the
  // previous working object.
  this->ks->PushCwd(root);
  zPersistTestNode* a = this->Node("a");
  zPersistTestNode* c = this->Node("a/c");
  zPersistTestNode* b = this->Node("b");
  this->ks->PopCwd();

  a->number = 1;
  a->text = "$a";
  a->value = 1024.5f;
  c->number = 3;
  c->text = "[c]";
  c->flag = true;
  c->mixText = "two words";
  b->number = 2;
  b->text = "\"quoted\"";
  // A reference into the sibling subtree, so loading must resolve an object outside b's own
  // children.
  b->target = c;
  // Largest int and an exact binary fraction; 0.1f above is inexact, which EXPECT_FLOAT_EQ in
  // ExpectSameTree tolerates.
  b->mixInt = 2147483647;
  b->mixFloat = 0.25f;
  return root;
}

void ExpectSameTree(zRoot* expected, zRoot* actual) {
  ASSERT_NE(nullptr, expected);
  ASSERT_NE(nullptr, actual);
  const std::string where = actual->GetFullName().Get();
  // Classes are compared at every level, roots included; names only for children, in the loop
  // below.
  EXPECT_STREQ(expected->GetClass()->GetName(), actual->GetClass()->GetName()) << where;
  if (expected->IsA("zpersisttestnode") && actual->IsA("zpersisttestnode")) {
    auto* e = static_cast<zPersistTestNode*>(expected);
    auto* a = static_cast<zPersistTestNode*>(actual);
    EXPECT_EQ(e->number, a->number) << where;
    EXPECT_FLOAT_EQ(e->value, a->value) << where;
    EXPECT_EQ(e->text, a->text) << where;
    EXPECT_EQ(e->flag, a->flag) << where;
    EXPECT_EQ(e->mixInt, a->mixInt) << where;
    EXPECT_EQ(e->mixText, a->mixText) << where;
    EXPECT_FLOAT_EQ(e->mixFloat, a->mixFloat) << where;
    EXPECT_EQ(e->mixFlag, a->mixFlag) << where;
    if (e->target) {
      // ASSERT returns from this call only, so a missing target skips this node's children but not
      // the rest of the tree.
      ASSERT_NE(nullptr, a->target) << where;
      EXPECT_STREQ(static_cast<zRoot*>(e->target)->GetFullName().Get(),
                   static_cast<zRoot*>(a->target)->GetFullName().Get())
          << where;
    } else {
      EXPECT_EQ(nullptr, a->target) << where;
    }
  }
  zRoot* ec = expected->GetHead();
  zRoot* ac = actual->GetHead();
  for (; ec && ac; ec = ec->GetSucc(), ac = ac->GetSucc()) {
    EXPECT_STREQ(ec->GetName(), ac->GetName()) << where;
    ExpectSameTree(ec, ac);
  }
  // A pointer left over means one side has more children: 3 expected and 2 actual leaves ec on the
  // third.
  EXPECT_EQ(nullptr, ec) << "missing children below " << where;
  EXPECT_EQ(nullptr, ac) << "extra children below " << where;
}
