/*
 * Gives each mixer and timeline test a fresh kernel with the script, variable, resource and
 * animation modules, plus a timeline subclass whose Sample writes a pose the test sets. SetUp must
 * add every module before the servers are created by class name. TearDown releases the /usr and
 * /load trees and the servers before it deletes the kernel. The helpers run Tcl with the captured
 * log attached to any failure, write files into a temporary folder made for each test, and save an
 * object, reload it under /load and save the copy so a test can compare both texts.
 */
#include "mixer_fixture.h"

#include "common/testenv.h"
#include "kernel/zclass.h"
#include "kernel/zpersistserver.h"

// Each module declared here is added to the kernel in SetUp by Z_ADD_MODULE, so the two lists go
// together.
Z_DECLARE_MODULE(zvariableserver);
Z_DECLARE_MODULE(ztclserver);
Z_DECLARE_MODULE(zresource);
Z_DECLARE_MODULE(zresourceserver);
Z_DECLARE_MODULE(zanimation);
Z_DECLARE_MODULE(zmemoryanimation);
Z_DECLARE_MODULE(zanimationserver);
Z_DECLARE_MODULE(zanimtimeline);
Z_DECLARE_MODULE(zanimmixer);
Z_DECLARE_MODULE(zmemoryanimtimeline);

namespace mixertest {

// The base Sample runs first; then each key of each range from GetKeyRanges is overwritten from
// pose, and keys between ranges, such as a disabled bone's, keep whatever the buffer held.
void TestTimeline::Sample(vector4* keys, int numKeys) {
  zAnimTimeline::Sample(keys, numKeys);
  this->samples++;
  for (const KeyRange& r : this->GetKeyRanges()) {
    // Three bounds, because a range may reach past the buffer (a 24-bone timeline has a range at
    // key 69 while the buffer holds 60) or past a pose sized for fewer bones.
    for (int k = r.firstKey; k < r.firstKey + r.numKeys && k < numKeys && k < int(this->pose.size()); k++) {
      keys[k] = this->pose[size_t(k)];
    }
  }
}

}  // namespace mixertest

using mixertest::TestTimeline;
Z_IMPLEMENT_CLASS_NOCMDS(TestTimeline, ztesttimeline, "zanimtimeline")

namespace mixertest {

// The log handler is set before anything else so errors from module setup and object creation are
// captured; a failed ASSERT here returns early and leaves the later pointers null.
void MixerTest::SetUp() {
  this->ks = new zKernelServer;
  this->ks->SetLogHandler(&this->log);
  Z_ADD_MODULE(this->ks, zvariableserver);
  Z_ADD_MODULE(this->ks, ztclserver);
  Z_ADD_MODULE(this->ks, zresource);
  Z_ADD_MODULE(this->ks, zresourceserver);
  Z_ADD_MODULE(this->ks, zanimation);
  Z_ADD_MODULE(this->ks, zmemoryanimation);
  Z_ADD_MODULE(this->ks, zanimationserver);
  Z_ADD_MODULE(this->ks, zanimtimeline);
  Z_ADD_MODULE(this->ks, zanimmixer);
  Z_ADD_MODULE(this->ks, zmemoryanimtimeline);
  Z_ADD_MODULE(this->ks, ztesttimeline);
  this->vs = this->New<zVariableServer>("zvariableserver", "/sys/servers/variable");
  ASSERT_NE(nullptr, this->vs);
  this->tcl = this->New<zScriptServer>("ztclserver", "/sys/servers/script");
  ASSERT_NE(nullptr, this->tcl);
  this->tcl->SetFailOnError(false);
  this->rs = this->ks->New("zresourceserver", "/sys/servers/resource");
  ASSERT_NE(nullptr, this->rs);
  this->as = this->ks->New("zanimationserver", "/sys/servers/anim");
  ASSERT_NE(nullptr, this->as);
  this->dir = ztest::MakeTempDir("mixer");
}

// Every pointer is checked because an ASSERT in SetUp may have left it null; the log handler is
// detached before the kernel is deleted.
void MixerTest::TearDown() {
  if (zRoot* usr = this->ks->Lookup("/usr")) usr->Release();
  if (zRoot* load = this->ks->Lookup("/load")) load->Release();
  this->ks->SetCwd(nullptr);
  if (this->as) this->as->Release();
  if (this->rs) this->rs->Release();
  if (this->tcl) this->tcl->Release();
  if (this->vs) this->vs->Release();
  this->ks->SetLogHandler(nullptr);
  delete this->ks;
}

// A failed run puts the script, its result and the captured log into the failure message; a null
// result comes back as an empty string.
std::string MixerTest::Tcl(const std::string& text) {
  zString result;
  EXPECT_TRUE(this->tcl->Run(text.c_str(), result)) << text << "\n" << result.Get() << "\n" << this->log.text;
  return result.Get() ? result.Get() : "";
}

std::string MixerTest::Write(const std::string& name, const std::string& data) {
  const std::string path = this->dir + "/" + name;
  EXPECT_TRUE(ztest::WriteFile(path, data));
  return path;
}

// A copy with the same name left under /load by an earlier call is released first so the load gets
// that name; if the load fails, *reloaded is null and again.n2 is not written by this call.
std::string MixerTest::SaveReloadSave(zRoot* obj, std::string& second, zRoot** reloaded) {
  const std::string first = this->dir + "/first.n2";
  const std::string again = this->dir + "/again.n2";
  EXPECT_TRUE(obj->SaveAs(first.c_str())) << this->log.text;
  zRoot* load = this->ks->Lookup("/load");
  if (!load) load = this->ks->New("zroot", "/load");
  if (zRoot* old = load->Find(obj->GetName())) old->Release();
  this->ks->PushCwd(load);
  zRoot* copy = this->ks->LoadAs(first.c_str(), obj->GetName());
  this->ks->PopCwd();
  EXPECT_NE(nullptr, copy) << this->log.text;
  if (copy) {
    EXPECT_TRUE(copy->SaveAs(again.c_str())) << this->log.text;
  }
  if (reloaded) *reloaded = copy;
  second = ztest::ReadFile(again);
  return ztest::ReadFile(first);
}

}  // namespace mixertest
