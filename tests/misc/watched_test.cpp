// Watched statistics: the "zenv" under /sys/var that a zWatched finds or makes.
#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include <string>

#include "kernel/zkernelserver.h"
#include "misc/zwatched.h"

namespace {

class WatchedTest : public testing::Test {
 protected:
  // Every test gets a fresh kernel server, which is deleted again in TearDown.
  void SetUp() override { ks = new zKernelServer; }
  void TearDown() override { delete ks; }
  // Looks up the path in the kernel server's tree. The dynamic_cast gives null when the object
  // found is not a zEnv.
  zEnv* Env(const char* path) { return dynamic_cast<zEnv*>(ks->Lookup(path)); }
  zKernelServer* ks = nullptr;
};

}  // namespace

TEST_F(WatchedTest, CreatesTheEnvWithTheStartValueOfItsType) {
  // Each watcher finds or makes the object /sys/var/<name> for its name.
  zWatched wi("wInt", zArg::Int);
  zWatched wf("wFloat", zArg::Float);
  zWatched ws("wString", zArg::String);
  zWatched wb("wBool", zArg::Bool);
  zWatched wo("wObject", zArg::Object);
  zWatched wv("wFloat4", zArg::Float4);
  zWatched wl("wList", zArg::List);
  EXPECT_EQ(0, Env("/sys/var/wInt")->GetI());
  EXPECT_EQ(0.0f, Env("/sys/var/wFloat")->GetF());
  // A new string value starts as "empty", not as an empty string.
  EXPECT_STREQ("empty", Env("/sys/var/wString")->GetS());
  EXPECT_FALSE(Env("/sys/var/wBool")->GetB());
  EXPECT_EQ(nullptr, Env("/sys/var/wObject")->GetO());
  float4 v = Env("/sys/var/wFloat4")->GetF4();
  EXPECT_EQ(0.0f, v.x);
  EXPECT_EQ(0.0f, v.w);
  // A watcher of list type leaves its value with type Void.
  EXPECT_EQ(zArg::Void, Env("/sys/var/wList")->GetType());
  // The reference resolves to the object it made.
  EXPECT_EQ(Env("/sys/var/wInt"), wi.get());
  EXPECT_STREQ("/sys/var/wInt", wi.getname());
}

TEST_F(WatchedTest, UsesAnExistingEnvUnchangedAndLeavesItBehind) {
  zEnv* fps = static_cast<zEnv*>(ks->New("zenv", "/sys/var/gfxFPS"));
  fps->SetF(59.5f);
  {
    // The env already exists, so the watcher takes it without resetting its 59.5.
    zWatched w("gfxFPS", zArg::Float);
    EXPECT_EQ(fps, w.get());
    EXPECT_EQ(59.5f, w->GetF());
    w->SetF(60.0f);
  }
  // The env outlives the watcher and keeps the value written through it.
  EXPECT_EQ(fps, Env("/sys/var/gfxFPS"));
  EXPECT_EQ(60.0f, fps->GetF());
  // A second watcher of the same name shares the object.
  zWatched a("viewerPos", zArg::Float4);
  zWatched b("viewerPos", zArg::Float4);
  float4 p = {1, 2, 3, 4};
  a->SetF4(p);
  EXPECT_EQ(3.0f, b->GetF4().z);
}

TEST_F(WatchedTest, TooLongNameAsserts) {
  // A 600-character name makes the watcher assert.
  std::string name(600, 'n');
  EXPECT_DEATH(zWatched w(name.c_str(), zArg::Int), ZTEST_ASSERT_BANNER "\n");
}
