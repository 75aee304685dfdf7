// The test class, the recording log handler and the fixture of the engine
// Tcl command tests.
#include "cmds_fixture.h"

#include <cstdio>

#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zscriptserver.h"
#include "mathlib/float4.h"

Z_IMPLEMENT_CLASS(zCmdsTestObj, zcmdstestobj, "zroot")

namespace {

zCmdsTestObj* Self(zObject* o) {
  auto* self = static_cast<zCmdsTestObj*>(o);
  self->calls++;
  return self;
}

// i_int_i: returns its input.
void n_int(zObject* o, zCmd* cmd) {
  zCmdsTestObj* self = Self(o);
  self->lastInt = cmd->In()->GetI();
  cmd->Out()->SetI(self->lastInt);
}

// f_float_f: returns its input.
void n_float(zObject* o, zCmd* cmd) {
  zCmdsTestObj* self = Self(o);
  self->lastFloat = cmd->In()->GetF();
  cmd->Out()->SetF(self->lastFloat);
}

// s_str_s: returns its input; a null string stays null.
void n_str(zObject* o, zCmd* cmd) {
  zCmdsTestObj* self = Self(o);
  const char* s = cmd->In()->GetS();
  self->lastStringNull = (s == nullptr);
  self->lastString = s ? s : "";
  cmd->Out()->SetS(s);
}

// b_bool_b: returns its input.
void n_bool(zObject* o, zCmd* cmd) {
  zCmdsTestObj* self = Self(o);
  self->lastBool = cmd->In()->GetB();
  cmd->Out()->SetB(self->lastBool);
}

// o_obj_o: returns its input.
void n_obj(zObject* o, zCmd* cmd) {
  zCmdsTestObj* self = Self(o);
  self->lastObject = cmd->In()->GetO();
  cmd->Out()->SetO(self->lastObject);
}

// v_record_i: appends the input to the call order.
void n_record(zObject* o, zCmd* cmd) {
  Self(o)->order.push_back(cmd->In()->GetI());
}

// s_whoami_v: the object's full path.
void n_whoami(zObject* o, zCmd* cmd) {
  zCmdsTestObj* self = Self(o);
  cmd->Out()->SetS(self->GetFullName().Get());
}

// is_pair_i: the input and its decimal text.
void n_pair(zObject* o, zCmd* cmd) {
  Self(o);
  const int n = cmd->In()->GetI();
  char buf[32];
  snprintf(buf, sizeof(buf), "n%d", n);
  cmd->Out()->SetI(n);
  cmd->Out()->SetS(buf);
}

// l_list_v: 1, 0.1, "x y", null string, true, this object, null, (a Void), {2 z}.
void n_list(zObject* o, zCmd* cmd) {
  zCmdsTestObj* self = Self(o);
  zArg* inner = new zArg[2];
  inner[0].SetI(2);
  inner[1].SetS("z");
  zArg* l = new zArg[9];
  l[0].SetI(1);
  l[1].SetF(0.1f);
  l[2].SetS("x y");
  l[3].SetS(nullptr);
  l[4].SetB(true);
  l[5].SetO(self);
  l[6].SetO(nullptr);
  // l[7] stays Void and is skipped.
  l[8].SetL(inner, 2);
  cmd->Out()->SetL(l, 9);
}

// l_emptylist_v: an empty list.
void n_emptylist(zObject* o, zCmd* cmd) {
  Self(o);
  cmd->Out()->SetL(nullptr, 0);
}

// v_takelist_l: never reached from Tcl.
void n_takelist(zObject* o, zCmd*) {
  Self(o);
}

// v_nothing_v: counts the call.
void n_nothing(zObject* o, zCmd*) {
  Self(o);
}

// ifsbo_all_ifsbo: returns all its inputs.
void n_all(zObject* o, zCmd* cmd) {
  Self(o);
  const int i = cmd->In()->GetI();
  const float f = cmd->In()->GetF();
  const char* s = cmd->In()->GetS();
  const bool b = cmd->In()->GetB();
  zObject* obj = cmd->In()->GetO();
  cmd->Out()->SetI(i);
  cmd->Out()->SetF(f);
  cmd->Out()->SetS(s);
  cmd->Out()->SetB(b);
  cmd->Out()->SetO(obj);
}

// i_badout_v: turns its output into a Float4, which Tcl cannot carry.
void n_badout(zObject* o, zCmd* cmd) {
  Self(o);
  zArg* out = cmd->Out();
  out->Delete();
  out->SetF4(float4{1.0f, 2.0f, 3.0f, 4.0f});
}

// l_badlist_v: a list holding a Float4 element.
void n_badlist(zObject* o, zCmd* cmd) {
  Self(o);
  zArg* l = new zArg[1];
  l[0].SetF4(float4{1.0f, 2.0f, 3.0f, 4.0f});
  cmd->Out()->SetL(l, 1);
}

// v_selfdelete_v: releases the object (the hierarchy's reference), so it dies in its own command.
void n_selfdelete(zObject* o, zCmd*) {
  Self(o);
  static_cast<zRoot*>(o)->Release();
}

// s_eval_s: runs its input as a script in the script server; returns the script's result.
void n_eval(zObject* o, zCmd* cmd) {
  Self(o);
  zScriptServer* script = static_cast<zScriptServer*>(zKernelServer::ks->Lookup("/sys/servers/script"));
  zString result;
  script->Run(cmd->In()->GetS(), result);
  cmd->Out()->SetS(result.Get());
}

}  // namespace

void zcmdstestobj_initcmds(zClass* cl) {
  cl->BeginCmds();
  cl->AddCmd("i_int_i", Z_FOURCC('Q', 'I', 'N', 'T'), n_int);
  cl->AddCmd("f_float_f", Z_FOURCC('Q', 'F', 'L', 'T'), n_float);
  cl->AddCmd("s_str_s", Z_FOURCC('Q', 'S', 'T', 'R'), n_str);
  cl->AddCmd("b_bool_b", Z_FOURCC('Q', 'B', 'O', 'O'), n_bool);
  cl->AddCmd("o_obj_o", Z_FOURCC('Q', 'O', 'B', 'J'), n_obj);
  cl->AddCmd("v_record_i", Z_FOURCC('Q', 'R', 'E', 'C'), n_record);
  cl->AddCmd("s_whoami_v", Z_FOURCC('Q', 'W', 'H', 'O'), n_whoami);
  cl->AddCmd("is_pair_i", Z_FOURCC('Q', 'P', 'A', 'I'), n_pair);
  cl->AddCmd("l_list_v", Z_FOURCC('Q', 'L', 'S', 'T'), n_list);
  cl->AddCmd("l_emptylist_v", Z_FOURCC('Q', 'E', 'L', 'S'), n_emptylist);
  cl->AddCmd("v_takelist_l", Z_FOURCC('Q', 'T', 'L', 'S'), n_takelist);
  cl->AddCmd("v_nothing_v", Z_FOURCC('Q', 'N', 'O', 'T'), n_nothing);
  cl->AddCmd("ifsbo_all_ifsbo", Z_FOURCC('Q', 'A', 'L', 'L'), n_all);
  cl->AddCmd("i_badout_v", Z_FOURCC('Q', 'B', 'O', 'U'), n_badout);
  cl->AddCmd("l_badlist_v", Z_FOURCC('Q', 'B', 'L', 'S'), n_badlist);
  cl->AddCmd("v_selfdelete_v", Z_FOURCC('Q', 'S', 'D', 'L'), n_selfdelete);
  cl->AddCmd("s_eval_s", Z_FOURCC('Q', 'E', 'V', 'L'), n_eval);
  cl->EndCmds();
}

void zcmdstest_package(zKernelServer* ks) {
  Z_ADD_MODULE(ks, zscriptserver);
  Z_ADD_MODULE(ks, ztclserver);
  Z_ADD_MODULE(ks, zcmdstestobj);
}

void CmdsLog::Print(const char* msg, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int len = vsnprintf(nullptr, 0, msg, copy);
  va_end(copy);
  if (len <= 0) return;
  std::string s((size_t)len + 1, '\0');
  vsnprintf(s.data(), s.size(), msg, args);
  s.resize((size_t)len);
  this->text += s;
}

void CmdsLog::Error(const char* msg, va_list args) {
  vfprintf(stderr, msg, args);
  fflush(stderr);
}

void CmdsTest::SetUp() {
  ks = new zKernelServer;
  ks->AddPackage(zcmdstest_package);
  ks->SetLogHandler(&log);
  server = static_cast<zTclServer*>(ks->New("ztclserver", "/sys/servers/script"));
  ASSERT_NE(nullptr, server);
  server->SetFailOnError(false);
  interp = server->GetInterp();
  ASSERT_NE(nullptr, interp);
}

void CmdsTest::TearDown() {
  zScriptServer::SetCurrentTargetObject(nullptr);
  if (server) server->Release();
  server = nullptr;
  ks->SetLogHandler(nullptr);
  delete ks;
  ks = nullptr;
}

int CmdsTest::Eval(const std::string& script) {
  const int code = Tcl_EvalEx(interp, script.c_str(), (int)script.size(), TCL_EVAL_GLOBAL);
  result = Tcl_GetStringResult(interp);
  return code;
}

std::string CmdsTest::Ok(const std::string& script) {
  EXPECT_EQ(TCL_OK, Eval(script)) << script << " -> " << result;
  return result;
}

std::string CmdsTest::Err(const std::string& script) {
  EXPECT_EQ(TCL_ERROR, Eval(script)) << script << " -> " << result;
  return result;
}

zCmdsTestObj* CmdsTest::Obj(const char* path) {
  zRoot* r = ks->New("zcmdstestobj", path);
  EXPECT_NE(nullptr, r) << path;
  return static_cast<zCmdsTestObj*>(r);
}
