// The test classes, the recording log handler and the Tcl server fixture.
#include "common/capturelog.h"
#include "tcl_fixture.h"

#include <cstdarg>
#include <cstdio>

#include "common/testenv.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zfileserver2.h"

// Both test classes register with zroot as their parent class, so the kernel can create them at a
// path.
Z_IMPLEMENT_CLASS(zTclTestXform, ztcltestxform, "zroot")
Z_IMPLEMENT_CLASS(zTclTestShape, ztcltestshape, "zroot")
Z_DECLARE_MODULE(zfilenode);
// The modules declared here are added to the kernel in SetUp.
Z_DECLARE_MODULE(zfileserver2);

namespace {

void n_setposition(zObject* o, zCmd* cmd) {
  auto* self = static_cast<zTclTestXform*>(o);
  // Exactly three floats are read in order into x, y and z, matching the fff in the command's
  // prototype.
  for (float& p : self->pos) p = cmd->In()->GetF();
}

void n_tclsettext(zObject* o, zCmd* cmd) {
  auto* self = static_cast<zTclTestXform*>(o);
  const char* s = cmd->In()->GetS();
  // A null string argument is allowed. It is recorded in textNull and stored as an empty text.
  self->textNull = (s == nullptr);
  self->text = s ? s : "";
}

void n_tclsetflag(zObject* o, zCmd* cmd) { static_cast<zTclTestXform*>(o)->flag = cmd->In()->GetB(); }

void n_tclsettarget(zObject* o, zCmd* cmd) {
  static_cast<zTclTestXform*>(o)->target = cmd->In()->GetO();
}

void n_setgroupindex(zObject* o, zCmd* cmd) {
  static_cast<zTclTestShape*>(o)->groupIndex = cmd->In()->GetI();
}

}  // namespace

// Each command gets a prototype and a four-character code. The letters after the last underscore
// in the prototype match the In() getters its handler calls.
void ztcltestxform_initcmds(zClass* cl) {
  cl->BeginCmds();
  cl->AddCmd("v_setposition_fff", Z_FOURCC('T', 'P', 'O', 'S'), n_setposition);
  cl->AddCmd("v_settext_s", Z_FOURCC('T', 'T', 'X', 'T'), n_tclsettext);
  cl->AddCmd("v_setflag_b", Z_FOURCC('T', 'F', 'L', 'G'), n_tclsetflag);
  cl->AddCmd("v_settarget_o", Z_FOURCC('T', 'T', 'G', 'T'), n_tclsettarget);
  cl->EndCmds();
}

void ztcltestshape_initcmds(zClass* cl) {
  cl->BeginCmds();
  cl->AddCmd("v_setgroupindex_i", Z_FOURCC('T', 'G', 'R', 'I'), n_setgroupindex);
  cl->EndCmds();
}

// Print and Message are recorded only. Error is also written to standard error and flushed there,
// so the text is already out if the process dies right after it.
void TclLog::Print(const char* msg, va_list args) { this->text += ztest::FormatV(msg, args); }
void TclLog::Message(const char* msg, va_list args) { this->text += ztest::FormatV(msg, args); }
void TclLog::Error(const char* msg, va_list args) {
  std::string s = ztest::FormatV(msg, args);
  std::fputs(s.c_str(), stderr);
  std::fflush(stderr);
  this->text += s;
}

void TclServerTest::SetUp() {
  this->ks = new zKernelServer;
  // The log handler is installed first so that messages from adding modules and creating servers
  // are recorded.
  this->ks->SetLogHandler(&this->log);
  Z_ADD_MODULE(this->ks, zfilenode);
  Z_ADD_MODULE(this->ks, zfileserver2);
  Z_ADD_MODULE(this->ks, zscriptserver);
  Z_ADD_MODULE(this->ks, ztclserver);
  Z_ADD_MODULE(this->ks, ztcltestxform);
  Z_ADD_MODULE(this->ks, ztcltestshape);
  // A file server is created only when none exists yet. The one made here is kept in ownFileServer
  // so that TearDown releases it.
  if (!zFileServer2::Instance()) this->ownFileServer = this->ks->New("zfileserver2", "/sys/servers/file2");
  ASSERT_NE(nullptr, zFileServer2::Instance());
  this->dir = ztest::MakeTempDir("tcl");
  // The "test" assign points at a fresh temporary folder, so that test: paths resolve inside it.
  zFileServer2::Instance()->SetAssign("test", this->dir.c_str());
  this->tcl = static_cast<zTclServer*>(this->ks->New("ztclserver", "/sys/servers/script"));
  ASSERT_NE(nullptr, this->tcl);
}

void TclServerTest::TearDown() {
  // The current target object is static, so it is cleared to let the next test start with none.
  zScriptServer::SetCurrentTargetObject(nullptr);
  if (this->tcl) this->tcl->Release();
  this->tcl = nullptr;
  if (this->ownFileServer) this->ownFileServer->Release();
  this->ownFileServer = nullptr;
  // The log handler is a fixture member, so it is detached before the kernel is deleted.
  this->ks->SetLogHandler(nullptr);
  delete this->ks;
  this->ks = nullptr;
}

void TclServerTest::Write(const std::string& name, const std::string& text) {
  // ASSERT_TRUE here returns only from this helper on failure, and the calling test goes on.
  ASSERT_TRUE(ztest::WriteFile(this->dir + "/" + name, text)) << name;
}

std::string TclServerTest::Read(const std::string& name) { return ztest::ReadFile(this->dir + "/" + name); }
