// The script server base: failing defaults, the quit request, the
// fail-on-error flag and the current target object.
#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/zscriptserver.h"
#include "tcl_fixture.h"

using ScriptServerBaseTest = TclServerTest;

// A plain zscriptserver can be created and is a zroot. Each of its run and write operations fails,
// leaves the result string as it was, and creates no file.
TEST_F(ScriptServerBaseTest, BaseOperationsFailAndLeaveTheResultAlone) {
  auto* base = static_cast<zScriptServer*>(ks->New("zscriptserver", "/sys/servers/base"));
  ASSERT_NE(nullptr, base);
  EXPECT_TRUE(base->IsA("zroot"));

  zString result("untouched");
  EXPECT_FALSE(base->Run("puts x", result));
  EXPECT_FALSE(base->RunFunction("proc", result));
  EXPECT_FALSE(base->RunScript("test:x.tcl", result));
  EXPECT_STREQ("untouched", result.Get());
  EXPECT_STREQ("", base->Prompt().Get());

  zRoot* child = ks->New("zroot", "/sys/servers/base/child");
  EXPECT_EQ(nullptr, base->WriteBegin("test:never.n2", child));
  EXPECT_FALSE(zFileServer2::Instance()->FileExists("test:never.n2"));
  // The file object is never opened. It only has to exist to be passed to the write methods before
  // it is released.
  zFile* file = zFileServer2::Instance()->NewFileObject();
  EXPECT_FALSE(base->WriteBeginNewObject(file, child, base));
  EXPECT_FALSE(base->WriteBeginNewObjectCmd(file, child, base, nullptr));
  EXPECT_FALSE(base->WriteBeginSelObject(file, child, base));
  EXPECT_FALSE(base->WriteCmd(file, nullptr));
  EXPECT_FALSE(base->WriteEndObject(file, child, base));
  EXPECT_FALSE(base->WriteEnd(file));
  file->Release();
  base->Release();
}

TEST_F(ScriptServerBaseTest, OneQuitRequestStopsExactlyOneTrigger) {
  EXPECT_TRUE(tcl->GetFailOnError());
  EXPECT_TRUE(tcl->Trigger());
  EXPECT_TRUE(tcl->Trigger());

  // A quit request makes exactly one Trigger return false and is then used up, so the next Trigger
  // returns true again.
  tcl->SetQuitRequested(true);
  EXPECT_FALSE(tcl->Trigger());
  EXPECT_TRUE(tcl->Trigger());

  // The script's "exit" only asks for the end of the frame loop.
  zString result;
  // Tcl's exit only sets the quit request here. The rest of the script still runs, which is why
  // the result is 1 from set after.
  ASSERT_TRUE(tcl->Run("exit; set after 1", result)) << result.Get();
  EXPECT_STREQ("1", result.Get());
  EXPECT_FALSE(tcl->Trigger());
  EXPECT_TRUE(tcl->Trigger());
}

TEST_F(ScriptServerBaseTest, FailOnErrorAndCurrentTarget) {
  auto* base = static_cast<zScriptServer*>(ks->New("zscriptserver", "/sys/servers/base"));
  // Fail-on-error is set by default on a new server.
  EXPECT_TRUE(base->GetFailOnError());
  base->SetFailOnError(false);
  EXPECT_FALSE(base->GetFailOnError());
  // The quit request of one server does not touch another.
  base->SetQuitRequested(true);
  EXPECT_TRUE(tcl->Trigger());
  EXPECT_FALSE(base->Trigger());
  base->Release();

  EXPECT_EQ(nullptr, zScriptServer::GetCurrentTargetObject());
  zRoot* obj = ks->New("zroot", "/usr/target");
  // The current target object is static and shared by every script server. Setting it to null
  // clears it.
  zScriptServer::SetCurrentTargetObject(obj);
  EXPECT_EQ(obj, zScriptServer::GetCurrentTargetObject());
  zScriptServer::SetCurrentTargetObject(nullptr);
  EXPECT_EQ(nullptr, zScriptServer::GetCurrentTargetObject());
}
