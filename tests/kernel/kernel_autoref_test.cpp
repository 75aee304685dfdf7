// Path references that resolve lazily, and hard references.
#include <gtest/gtest.h>

#include "kernel/zautoref.h"
#include "kernel/zhardref.h"
#include "kernel_fixture.h"

using AutoRefTest = KernelTest;

TEST_F(AutoRefTest, ResolvesOnFirstUseAndAgainAfterTheTargetDies) {
  // The reference is built from a path where nothing exists yet, so isvalid reports false until an
  // object appears at that path.
  zAutoRef<zTestNode> ref("/sys/servers/test");
  EXPECT_FALSE(ref.isvalid());  // nothing there yet
  zRoot* first = ks->New("ztestnode", "/sys/servers/test");
  EXPECT_TRUE(ref.isvalid());
  EXPECT_EQ(first, ref.get());
  EXPECT_EQ(0, ref->value);
  // Resolving the path does not add a reference: the count stays at the 1 that New gave the
  // object.
  EXPECT_EQ(1, first->GetRefCount());  // no count taken

  first->Release();
  EXPECT_EQ(nullptr, ref.getunsafe());  // cleared without a lookup
  zRoot* second = ks->New("ztestnode", "/sys/servers/test");
  // Once the first target is gone, get resolves the path again and finds the new object at the
  // same path.
  EXPECT_EQ(second, ref.get());
  second->Release();
}

TEST_F(AutoRefTest, RelativePathUsesTheCwdAtLookupTime) {
  zRoot* a = ks->New("ztestnode", "/a/x");
  zRoot* b = ks->New("ztestnode", "/b/x");
  // The path "x" is resolved against the working object at the first get, not at construction:
  // here it is built while the root is current and first resolved with /b current.
  zAutoRef<zRoot> ref("x");
  ks->SetCwd(ks->Lookup("/b"));
  EXPECT_EQ(b, ref.get());
  ks->SetCwd(ks->Lookup("/a"));
  EXPECT_EQ(b, ref.get());  // cached
  // A null working object makes the root current again. Releasing /a and /b then destroys /a/x and
  // /b/x with them.
  ks->SetCwd(nullptr);
  ks->Lookup("/a")->Release();
  ks->Lookup("/b")->Release();
  (void)a;
}

TEST_F(AutoRefTest, ObjectOfAnotherTypeIsNoTarget) {
  zRoot* plain = ks->New("zroot", "/plain");
  // The object at /plain is a plain zroot, so a reference typed for zTestNode finds no target
  // there.
  zAutoRef<zTestNode> ref("/plain");
  EXPECT_FALSE(ref.isvalid());
  // A reference typed for zRoot accepts the same object.
  zAutoRef<zRoot> any("/plain");
  EXPECT_EQ(plain, any.get());
  plain->Release();
}

TEST_F(AutoRefTest, DynAutoRefKeepsItsOwnPath) {
  zRoot* one = ks->New("ztestnode", "/one");
  zRoot* two = ks->New("ztestnode", "/two");
  zDynAutoRef<zRoot> ref;
  EXPECT_FALSE(ref.isvalid());
  {
    std::string path = "/one";
    ref.set(path.c_str());
  }  // the reference keeps its own copy
  EXPECT_EQ(one, ref.get());
  // Assigning a C string sets the path just as set does.
  ref = "/two";
  EXPECT_EQ(two, ref.get());
  ref.set(ref.getname());  // re-setting from its own text
  EXPECT_EQ(two, ref.get());
  // A null path clears both the stored name and the target.
  ref.set(nullptr);
  EXPECT_EQ(nullptr, ref.getname());
  EXPECT_FALSE(ref.isvalid());
  one->Release();
  two->Release();
}

TEST(AutoRefDeathTest, MissingTargetIsFatal) {
  // Each death block builds its own kernel. A default-constructed reference has no path, and the
  // message shows 'NOT INITIALIZED' in its place.
  EXPECT_DEATH(
      {
        zKernelServer* ks = new zKernelServer;
        (void)ks;
        zAutoRef<zRoot> ref;
        ref.get();
      },
      "zAutoRef: no target object 'NOT INITIALIZED'!");
  // Access through operator-> fails in the same way as get and names the path that found nothing.
  EXPECT_DEATH(
      {
        zKernelServer* ks = new zKernelServer;
        (void)ks;
        zAutoRef<zRoot> ref("/sys/nothing");
        ref->GetName();
      },
      "zAutoRef: no target object '/sys/nothing'!");
}

TEST_F(AutoRefTest, HardRefResolvesNowOrWhenTheObjectIsCreated) {
  zRoot* existing = ks->New("ztestnode", "/h/existing");
  zHardRef<zTestNode> now;
  // The target already exists, so Initialize resolves it at once and nothing is left pending with
  // the hard-ref server.
  now.Initialize(ks, "/h/existing");
  EXPECT_TRUE(now.isvalid());
  EXPECT_EQ(existing, now.get());
  EXPECT_EQ(0, ks->GetHardRefServer()->GetNumPending());

  zHardRef<zTestNode> later;
  // No object exists at /h/later, so the reference is registered as pending and GetPath returns
  // the stored path meanwhile.
  later.Initialize(ks, "/h/later");
  EXPECT_FALSE(later.isvalid());
  EXPECT_STREQ("/h/later", later.GetPath().Get());
  EXPECT_EQ(1, ks->GetHardRefServer()->GetNumPending());
  // Creating an object at some other path leaves the pending reference unresolved.
  ks->New("ztestnode", "/h/other");
  EXPECT_FALSE(later.isvalid());
  // Creating an object at exactly the pending path resolves the reference and removes it from the
  // pending count.
  zRoot* created = ks->New("ztestnode", "/h/later");
  EXPECT_TRUE(later.isvalid());
  EXPECT_EQ(created, later.get());
  EXPECT_EQ(0, ks->GetHardRefServer()->GetNumPending());
  // While valid the path is the target's name.
  created->SetName("renamed");
  EXPECT_STREQ("/h/renamed", later.GetPath().Get());

  // A reference that dies while pending leaves the list.
  {
    zHardRef<zRoot> gone;
    gone.Initialize(ks, "/h/never");
    EXPECT_EQ(1, ks->GetHardRefServer()->GetNumPending());
  }
  EXPECT_EQ(0, ks->GetHardRefServer()->GetNumPending());
  // Releasing /h destroys the target along with its parent, and the reference then reads invalid.
  ks->Lookup("/h")->Release();
  EXPECT_FALSE(later.isvalid());
}
