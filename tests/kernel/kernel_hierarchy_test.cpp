// The named hierarchy: lookups, creation by path, counts, zRef, paths, cwd.
#include <gtest/gtest.h>

#include <string>

#include "kernel/zref.h"
#include "kernel_fixture.h"

using HierarchyTest = KernelTest;

TEST_F(HierarchyTest, LookupNormalisesPaths) {
  zRoot* servers = ks->Lookup("/sys/servers");
  ASSERT_NE(nullptr, servers);
  zRoot* a = ks->New("ztestnode", "/a");
  zRoot* b = ks->New("ztestnode", "/a/b");
  struct {
    const char* path;
    zRoot* expected;
  } cases[] = {
      {"", nullptr},
      {"/", ks->GetRoot()},
      {"//sys///servers/", servers},
      {"/sys/servers", servers},
      {"..", nullptr},  // from the root
      {".", ks->GetRoot()},
      {"a/b", b},
      {"/a/./b/../b", b},
      {"/a/missing", nullptr},
      {"/a/b/c", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, ks->Lookup(c.path)) << "'" << c.path << "'";

  // Relative paths start at the current working object.
  ks->SetCwd(b);
  // With b as the working object, ".." is its parent a, and "../../sys/servers" climbs to the root
  // first.
  EXPECT_EQ(a, ks->Lookup(".."));
  EXPECT_EQ(servers, ks->Lookup("../../sys/servers"));
  EXPECT_EQ(b, ks->Lookup("."));
  // A null working object puts the root back in its place.
  ks->SetCwd(nullptr);
  EXPECT_EQ(ks->GetRoot(), ks->GetCwd());
  // Releasing a also destroys its child b.
  a->Release();
}

TEST_F(HierarchyTest, OverlongPathNamesNoObject) {
  // An object whose full path has exactly the longest accepted length.
  std::string limit;
  while (limit.size() < (size_t)zKernelServer::MaxPathLength) limit += "/abcdefghij";
  // Repeats "/abcdefghij" until the path is at least MaxPathLength characters, then cuts it to
  // exactly that length; the next assertion makes sure the cut does not end on a slash, which
  // would leave an empty last segment.
  limit.resize((size_t)zKernelServer::MaxPathLength);
  ASSERT_NE('/', limit.back());
  // New creates every missing parent along the long path.
  zRoot* atLimit = ks->New("ztestnode", limit.c_str());
  ASSERT_NE(nullptr, atLimit);
  EXPECT_EQ(atLimit, ks->Lookup(limit.c_str()));
  EXPECT_EQ(limit, atLimit->GetFullName().Get());

  // A longer path whose first 511 characters name that object: it must not
  // resolve to it, nor create anything.
  const std::string longer = limit + "/more";
  EXPECT_EQ(nullptr, ks->Lookup(longer.c_str()));
  EXPECT_EQ(nullptr, ks->NewNoFail("ztestnode", longer.c_str()));
  // The failed calls also created no child under the object at the limit.
  EXPECT_EQ(nullptr, atLimit->GetHead());
  // Releasing the top segment frees the whole chain below it.
  ks->Lookup("/abcdefghij")->Release();
}

TEST_F(HierarchyTest, NewCreatesMissingParentsAndReturnsExisting) {
  // The missing parents /a and /a/b are created as plain zroot objects; only the last segment gets
  // the requested class.
  zRoot* c = ks->New("zenv", "/a/b/c");
  ASSERT_NE(nullptr, c);
  zRoot* a = ks->Lookup("/a");
  zRoot* b = ks->Lookup("/a/b");
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_STREQ("zroot", a->GetClass()->GetName());
  EXPECT_STREQ("zroot", b->GetClass()->GetName());
  EXPECT_STREQ("zenv", c->GetClass()->GetName());
  EXPECT_EQ(1, c->GetRefCount());
  // Same path again: the same object, no new reference, whatever class is asked for.
  EXPECT_EQ(c, ks->New("ztestnode", "/a/b/c"));
  EXPECT_EQ(1, c->GetRefCount());
  EXPECT_STREQ("/a/b/c", c->GetFullName().Get());
  a->Release();
  // Releasing a removes the whole subtree, so /a no longer resolves.
  EXPECT_EQ(nullptr, ks->Lookup("/a"));
}

TEST_F(HierarchyTest, NewNamesLinksAndInitialisesOnce) {
  zTestNode* first = static_cast<zTestNode*>(ks->New("ztestnode", "/p/first"));
  zTestNode* second = static_cast<zTestNode*>(ks->New("ztestnode", "/p/second"));
  zRoot* p = ks->Lookup("/p");
  // Children are linked in creation order: the first is the head, the second the tail, and they
  // point at each other.
  EXPECT_EQ(first, p->GetHead());
  EXPECT_EQ(second, p->GetTail());
  EXPECT_EQ(second, first->GetSucc());
  EXPECT_EQ(first, second->GetPred());
  EXPECT_EQ(nullptr, second->GetSucc());
  EXPECT_EQ(p, first->GetParent());
  EXPECT_EQ(1, first->initializeCalls);
  // Asking for an existing path returns the same object without calling Initialize again.
  ks->New("ztestnode", "/p/first");
  EXPECT_EQ(1, first->initializeCalls);
  p->Release();
}

TEST_F(HierarchyTest, NoFailReportsWhatNewCannotDo) {
  // NewNoFail returns null where New would fail: an empty path, "/" alone, or an unknown class
  // name.
  EXPECT_EQ(nullptr, ks->NewNoFail("ztestnode", ""));
  EXPECT_EQ(nullptr, ks->NewNoFail("ztestnode", "/"));
  EXPECT_EQ(nullptr, ks->NewNoFail("nosuchclass", "/x"));
  // A class outside the hierarchy cannot live at a path.
  EXPECT_EQ(nullptr, ks->NewNoFail("zobject", "/plainobject"));
  EXPECT_EQ(nullptr, ks->Lookup("/plainobject"));
  EXPECT_EQ(nullptr, ks->CreateObject("nosuchclass"));
  // Nothing can be created above the root.
  EXPECT_EQ(nullptr, ks->NewNoFail("ztestnode", "../x"));
  EXPECT_EQ(nullptr, ks->NewNoFail("ztestnode", "/.."));
  // The failed calls left the root with "sys" as its only child.
  EXPECT_EQ(nullptr, ks->GetRoot()->Find("x"));
  EXPECT_STREQ("sys", ks->GetRoot()->GetHead()->GetName());
  EXPECT_EQ(nullptr, ks->GetRoot()->GetHead()->GetSucc());
}

TEST(HierarchyDeathTest, NewWithEmptyPathIsFatal) {
  // Unlike NewNoFail, New treats "/" as an empty name and ends the process.
  EXPECT_DEATH(
      {
        zKernelServer* ks = new zKernelServer;
        ks->New("zroot", "/");
      },
      "zKernelServer: Empty name for new object of class 'zroot'!");
}

TEST_F(HierarchyTest, ReleaseCountsAndDeletes) {
  zRoot* obj = ks->New("ztestnode", "/counted");
  obj->AddRef();
  // Release returns false while references remain and true when the object is deleted.
  EXPECT_FALSE(obj->Release());
  EXPECT_EQ(1, obj->GetRefCount());
  // zRef takes no count, so the next Release deletes the object; the reference is then cleared and
  // the path no longer resolves.
  zRef<zRoot> ref(obj);
  EXPECT_TRUE(obj->Release());
  EXPECT_FALSE(ref.isvalid());
  EXPECT_EQ(nullptr, ks->Lookup("/counted"));
}

TEST_F(HierarchyTest, RefFollowsItsTargetAndReadsNullAfterItDies) {
  zRoot* one = ks->New("ztestnode", "/one");
  zRoot* two = ks->New("ztestnode", "/two");
  zRef<zRoot> ref;
  EXPECT_FALSE(ref.isvalid());
  ref = one;
  EXPECT_EQ(one, ref.get());
  zRef<zRoot> other(one);
  // Re-pointing a reference unregisters it from the first target.
  ref.set(two);
  EXPECT_EQ(two, ref.get());
  one->Release();
  EXPECT_FALSE(other.isvalid());
  EXPECT_TRUE(ref.isvalid());
  EXPECT_STREQ("two", ref->GetName());
  two->Release();
  EXPECT_FALSE(ref.isvalid());
  EXPECT_EQ(nullptr, ref.getunsafe());
}

TEST(RefDeathTest, EmptyRefAccessIsFatal) {
  zRef<zRoot> ref;
  // get on a reference that was never set ends in a fatal message rather than returning null.
  EXPECT_DEATH(ref.get(), "programmer says: Null pointer access through zRef!");
}

TEST_F(HierarchyTest, ParentTakesHeldChildrenWithIt) {
  zRoot* parent = ks->New("ztestnode", "/parent");
  zRoot* child = ks->New("ztestnode", "/parent/child");
  zRoot* grandchild = ks->New("ztestnode", "/parent/child/grandchild");
  // Others hold the child: count 3.
  child->AddRef();
  child->AddRef();
  EXPECT_EQ(3, child->GetRefCount());
  zRef<zRoot> childRef(child);
  zRef<zRoot> grandRef(grandchild);
  // Releasing the parent destroys the child even though two more references are held on it, and
  // destroys the grandchild too; both references are cleared.
  EXPECT_TRUE(parent->Release());
  EXPECT_FALSE(childRef.isvalid());
  EXPECT_FALSE(grandRef.isvalid());
  EXPECT_EQ(nullptr, ks->Lookup("/parent"));
}

TEST(HierarchyDeathTest, ReleaseBelowZeroIsFatal) {
  EXPECT_DEATH(
      {
        zRoot r;
        r.Release();
      },
      "expression: this->refCount > 0");
}

TEST_F(HierarchyTest, FindFullNameRelPathAndSort) {
  zRoot* c = ks->New("ztestnode", "/a/b/c");
  zRoot* a = ks->Lookup("/a");
  zRoot* b = ks->Lookup("/a/b");
  zRoot* d = ks->New("ztestnode", "/a/d");
  // Find handles "." and ".." as well as child names; ".." at the root finds nothing.
  EXPECT_EQ(nullptr, ks->GetRoot()->Find(".."));
  EXPECT_EQ(b, b->Find("."));
  EXPECT_EQ(a, b->Find(".."));
  EXPECT_EQ(c, b->Find("c"));
  // The root's full name is "/".
  EXPECT_STREQ("/", ks->GetRoot()->GetFullName().Get());

  struct {
    zRoot* from;
    zRoot* to;
    const char* rel;
  } cases[] = {
      {c, c, "."}, {c, b, ".."}, {b, c, "c"}, {c, d, "../../d"}, {c, a, "../.."}, {d, c, "../b/c"},
  };
  for (const auto& k : cases) {
    EXPECT_STREQ(k.rel, k.from->GetRelPath(k.to).Get()) << k.from->GetFullName().Get() << " -> " << k.to->GetFullName().Get();
    // The relative path leads back to the object.
    ks->SetCwd(k.from);
    EXPECT_EQ(k.to, ks->Lookup(k.from->GetRelPath(k.to).Get()));
  }
  ks->SetCwd(nullptr);

  zRoot* s = ks->New("zroot", "/s");
  ks->New("zroot", "/s/b");
  ks->New("zroot", "/s/a");
  ks->New("zroot", "/s/c");
  // Sort orders the children by name: created as b, a, c, they become a, b, c.
  s->Sort();
  std::string order;
  for (zRoot* o = s->GetHead(); o; o = o->GetSucc()) order += o->GetName();
  EXPECT_EQ("abc", order);
  s->Release();
  // Releasing a frees b, c and d; /s was released on the line before.
  a->Release();
}

TEST_F(HierarchyTest, FullNameOfADeepChainKeepsEveryAncestor) {
  zRoot* parent = ks->GetRoot();
  std::string expected;
  zRoot* top = nullptr;
  // Builds a chain 140 levels deep by creating objects, naming them and linking each with AddTail,
  // without going through New. The full name of the deepest one is "/n" repeated 140 times, 280
  // characters.
  for (int k = 0; k < 140; k++) {
    zRoot* o = static_cast<zRoot*>(ks->CreateObject("zroot"));
    o->SetName("n");
    parent->AddTail(o);
    if (!top) top = o;
    parent = o;
    expected += "/n";
  }
  EXPECT_EQ(expected, parent->GetFullName().Get());
  // Releasing the top of the chain frees every level below it.
  top->Release();
}

TEST_F(HierarchyTest, CwdStackPushPopAndDyingObjects) {
  zRoot* a = ks->New("ztestnode", "/a");
  zRoot* b = ks->New("ztestnode", "/b");
  // PushCwd saves the current working object and makes its argument current; PopCwd returns the
  // object it leaves and restores the saved one, with the root at the bottom.
  ks->PushCwd(a);
  EXPECT_EQ(a, ks->GetCwd());
  ks->PushCwd(b);
  EXPECT_EQ(b, ks->GetCwd());
  EXPECT_EQ(b, ks->PopCwd());
  EXPECT_EQ(a, ks->GetCwd());
  EXPECT_EQ(a, ks->PopCwd());
  EXPECT_EQ(ks->GetRoot(), ks->GetCwd());

  // The current object dies: the root takes its place.
  ks->SetCwd(b);
  // The current working object dies, and the root becomes current in its place.
  b->Release();
  EXPECT_EQ(ks->GetRoot(), ks->GetCwd());

  // A pushed object dies: popping brings back the root, not a dead object.
  ks->PushCwd(a);
  // Pushing null saves a on the stack and makes the root current; after a dies, popping restores
  // the root instead of a.
  ks->PushCwd(nullptr);
  a->Release();
  ks->PopCwd();
  EXPECT_EQ(ks->GetRoot(), ks->GetCwd());
  // An unmatched pop keeps a usable working object.
  ks->PopCwd();
  EXPECT_EQ(ks->GetRoot(), ks->GetCwd());
  // a was destroyed, so "a" resolves to nothing from the root.
  EXPECT_EQ(nullptr, ks->Lookup("a"));
}

TEST_F(HierarchyTest, RootCommandsNavigateAndRename) {
  zRoot* p = ks->New("zroot", "/p");
  zRoot* x = ks->New("zroot", "/p/x");
  zRoot* y = ks->New("zroot", "/p/y");
  zClass* cl = p->GetClass();

  // The prototype with code 'GCHD' returns the child objects as a list in their link order, x then
  // y.
  zCmdProto* children = cl->FindCmdById(Z_FOURCC('G', 'C', 'H', 'D'));
  zCmd* cmd = children->NewCmd();
  p->Dispatch(cmd);
  zArg* elems = nullptr;
  ASSERT_EQ(2, cmd->Out()->GetL(elems));
  EXPECT_EQ(x, elems[0].GetO());
  EXPECT_EQ(y, elems[1].GetO());
  children->RelCmd(cmd);

  zCmdProto* setname = cl->FindCmdByName("setname");
  cmd = setname->NewCmd();
  cmd->In()->SetS("z");
  // setname renames x in place, so it is now found at /p/z.
  x->Dispatch(cmd);
  setname->RelCmd(cmd);
  EXPECT_EQ(x, ks->Lookup("/p/z"));

  zCmdProto* relpath = cl->FindCmdByName("getrelpath");
  cmd = relpath->NewCmd();
  cmd->In()->SetO(y);
  // The relative path from x to its sibling y goes up to /p and down again.
  x->Dispatch(cmd);
  EXPECT_STREQ("../y", cmd->Out()->GetS());
  relpath->RelCmd(cmd);
  // A null object has no path (no assertion for script input).
  cmd = relpath->NewCmd();
  cmd->In()->SetO(nullptr);
  x->Dispatch(cmd);
  EXPECT_EQ(nullptr, cmd->Out()->GetS());
  relpath->RelCmd(cmd);

  zCmdProto* parentCmd = cl->FindCmdByName("getparent");
  cmd = parentCmd->NewCmd();
  // The root has no parent, so "getparent" answers null.
  ks->GetRoot()->Dispatch(cmd);
  EXPECT_EQ(nullptr, cmd->Out()->GetO());
  parentCmd->RelCmd(cmd);

  zCmdProto* treesize = cl->FindCmdByName("gettreesize");
  cmd = treesize->NewCmd();
  p->Dispatch(cmd);
  // /p holds two children, all three plain zroot objects, so the tree size is three times the size
  // of a zRoot, counting p itself.
  EXPECT_EQ(3 * (int)sizeof(zRoot), cmd->Out()->GetI());
  treesize->RelCmd(cmd);
  p->Release();
}
