// Resource names, pools, sharing by name and reference counts, and the
// checks that keep one file's or class's resource from reaching another user.
#include <cstring>
#include <string>

#include "resource_fixture.h"

namespace {

std::string Id(zResourceServer* rs, const char* name) {
  char buf[Z_MAXNAMELEN];
  return rs->GetResourceId(name, buf, sizeof(buf));
}

TEST_F(ResourceTest, ResourceIdFoldsTheLast31Characters) {
  struct Case {
    const char* name;
    const char* id;
  };
  const Case cases[] = {
      {"textures:System/cursor.dds", "textures_System_cursor_dds"},
      {"a\\b.c", "a_b_c"},
      // 40 characters: the first 9 are dropped.
      {"textures:lvl/zone01/walls/brick_wall.dds", "lvl_zone01_walls_brick_wall_dds"},
      {"0123456789abcdefghijklmnopqrstuvwxyz:/.\\", "9abcdefghijklmnopqrstuvwxyz____"},
      // exactly 31 characters stay whole
      {"abcdefghijklmnopqrstuvwxyz01234", "abcdefghijklmnopqrstuvwxyz01234"},
  };
  for (const Case& c : cases) {
    const std::string id = Id(this->rs, c.name);
    EXPECT_EQ(c.id, id) << c.name;
    EXPECT_LE(id.size(), 31u);
  }
}

TEST_F(ResourceTest, ResourceIdWithoutNameCountsUp) {
  EXPECT_EQ("unique0", Id(this->rs, nullptr));
  EXPECT_EQ("unique1", Id(this->rs, nullptr));
  // An empty name would address the pool itself: it is treated as no name.
  EXPECT_EQ("unique2", Id(this->rs, ""));
}

TEST_F(ResourceTest, ResourceIdNeedsRoomFor31Characters) {
  char small[16];
  EXPECT_DEATH(this->rs->GetResourceId("x", small, sizeof(small)), ZTEST_ASSERT_BANNER ".*bufSize >= Z_MAXNAMELEN");
}

TEST_F(ResourceTest, PoolsLiveUnderSysShareRsrc) {
  const struct {
    zResource::Type type;
    const char* path;
  } pools[] = {
      {zResource::Bundle, "/sys/share/rsrc/bundle"},   {zResource::Mesh, "/sys/share/rsrc/mesh"},
      {zResource::Texture, "/sys/share/rsrc/tex"},     {zResource::Shader, "/sys/share/rsrc/shd"},
      {zResource::Animation, "/sys/share/rsrc/anim"},  {zResource::SoundResource, "/sys/share/rsrc/sndrsrc"},
      {zResource::SoundInstance, "/sys/share/rsrc/sndinst"}, {zResource::Font, "/sys/share/rsrc/font"},
      {zResource::Other, "/sys/share/rsrc/other"},
  };
  for (const auto& p : pools) {
    zRoot* pool = this->rs->GetResourcePool(p.type);
    ASSERT_NE(nullptr, pool);
    EXPECT_STREQ(p.path, pool->GetFullName().Get());
    EXPECT_EQ(pool, this->ks->Lookup(p.path));
  }
  EXPECT_EQ(this->rs, zResourceServer::Instance());
}

TEST_F(ResourceTest, PoolOfNoSingleTypeIsFatal) {
  EXPECT_DEATH(this->rs->GetResourcePool((zResource::Type)(zResource::Mesh | zResource::Texture)),
               ZTEST_ASSERT_BANNER ".*expression: false");
}

TEST_F(ResourceTest, SameNameAndTypeSharesOneObject) {
  TestResource* a = this->NewTest("textures:brick.dds");
  EXPECT_EQ(1, a->GetRefCount());
  EXPECT_STREQ("/sys/share/rsrc/tex/textures_brick_dds", a->GetFullName().Get());
  EXPECT_TRUE(a->IsUnloaded());

  TestResource* b = this->NewTest("textures:brick.dds");
  EXPECT_EQ(a, b);
  EXPECT_EQ(2, a->GetRefCount());

  // Finding does not count.
  EXPECT_EQ(a, this->rs->FindResource("textures:brick.dds", zResource::Texture));
  EXPECT_EQ(2, a->GetRefCount());

  // The same name in another pool is another object.
  TestResource* m = this->NewTest("textures:brick.dds", zResource::Mesh);
  EXPECT_NE(a, m);
  EXPECT_STREQ("/sys/share/rsrc/mesh/textures_brick_dds", m->GetFullName().Get());
  EXPECT_EQ(1, m->GetRefCount());
  EXPECT_EQ(nullptr, this->rs->FindResource("textures:brick.dds", zResource::Shader));

  EXPECT_FALSE(b->Release());
  EXPECT_EQ(1, a->GetRefCount());
  EXPECT_TRUE(a->Release());
  EXPECT_EQ(nullptr, this->rs->FindResource("textures:brick.dds", zResource::Texture));
  m->Release();
}

TEST_F(ResourceTest, FindAbsentCreatesNothing) {
  EXPECT_EQ(nullptr, this->rs->FindResource("textures:none.dds", zResource::Texture));
  EXPECT_EQ(nullptr, this->rs->FindResource("", zResource::Texture));
  EXPECT_EQ(0, this->rs->GetNumResources(zResource::Texture));
}

TEST_F(ResourceTest, UnnamedResourcesAreNeverShared) {
  TestResource* a = this->NewTest(nullptr);
  TestResource* b = this->NewTest(nullptr);
  EXPECT_NE(a, b);
  EXPECT_STREQ("unique0", a->GetName());
  EXPECT_STREQ("unique1", b->GetName());
  EXPECT_EQ(1, a->GetRefCount());

  // A file that happens to be called "unique2" does not capture the next unnamed request.
  TestResource* named = this->NewTest("unique2");
  TestResource* c = this->NewTest(nullptr);
  EXPECT_NE(named, c);
  EXPECT_EQ(1, named->GetRefCount());
  EXPECT_EQ(named, this->rs->FindResource("unique2", zResource::Texture));
  for (TestResource* r : {a, b, named, c}) r->Release();
}

TEST_F(ResourceTest, UniqueIdsCountUpByOne) {
  TestResource* a = this->NewTest("a");
  TestResource* b = this->NewTest("b");
  EXPECT_GT(a->GetUniqueId(), 0);
  EXPECT_EQ(a->GetUniqueId() + 1, b->GetUniqueId());
  a->Release();
  b->Release();
}

// Two files whose names end in the same 31 characters.
TEST_F(ResourceTest, DifferentFilesWithTheSameTailGetTheirOwnResources) {
  const char* fileA = "home:levelA/textures/terrain/ground/rock_01.dds";
  const char* fileB = "home:levelB/textures/terrain/ground/rock_01.dds";
  ASSERT_EQ(Id(this->rs, fileA), Id(this->rs, fileB));
  const std::string id = Id(this->rs, fileA);

  TestResource* a = this->NewTest(fileA);
  a->SetFilename(fileA);
  TestResource* b = this->NewTest(fileB);
  ASSERT_NE(a, b);
  EXPECT_EQ(1, a->GetRefCount());
  EXPECT_EQ(1, b->GetRefCount());
  EXPECT_STREQ(id.c_str(), a->GetName());
  // The later one keeps the tail and a number, within 31 characters.
  const std::string bName = b->GetName();
  EXPECT_LE(bName.size(), 31u);
  EXPECT_EQ("_2", bName.substr(bName.size() - 2));
  EXPECT_STREQ(fileA, a->GetResourceName());
  EXPECT_STREQ(fileB, b->GetResourceName());

  // Each file still shares its own resource and finds it.
  TestResource* b2 = this->NewTest(fileB);
  EXPECT_EQ(b, b2);
  EXPECT_EQ(2, b->GetRefCount());
  EXPECT_EQ(a, this->rs->FindResource(fileA, zResource::Texture));
  EXPECT_EQ(b, this->rs->FindResource(fileB, zResource::Texture));
  EXPECT_STREQ(fileA, a->GetFilename().Get());

  // With A gone, B is still found under its numbered name, not made again.
  a->Release();
  TestResource* b3 = this->NewTest(fileB);
  EXPECT_EQ(b, b3);
  EXPECT_EQ(3, b->GetRefCount());
  EXPECT_EQ(1, this->rs->GetNumResources(zResource::Texture));

  // A third file of the same tail gets the next free number.
  TestResource* c = this->NewTest("proj:levelC/textures/terrain/ground/rock_01.dds");
  EXPECT_NE(b, c);
  EXPECT_EQ(2, this->rs->GetNumResources(zResource::Texture));
  c->Release();
  b->Release();
  b->Release();
  b->Release();
}

// The same name asked for by two classes in one pool.
TEST_F(ResourceTest, SameNameWithAnotherClassGetsItsOwnResource) {
  TestResource* t = this->NewTest("meshes:box.zvx2", zResource::Mesh);
  zResource* o = this->rs->NewResource("zotherresource", "meshes:box.zvx2", zResource::Mesh);
  ASSERT_NE(static_cast<zResource*>(t), o);
  EXPECT_TRUE(o->IsA("zotherresource"));
  EXPECT_EQ(1, t->GetRefCount());
  EXPECT_EQ(1, o->GetRefCount());
  // Requests by each class, or by a base class, land on the right object.
  EXPECT_EQ(o, this->rs->NewResource("zotherresource", "meshes:box.zvx2", zResource::Mesh));
  EXPECT_EQ(t, this->rs->NewResource("ztestresource", "meshes:box.zvx2", zResource::Mesh));
  EXPECT_EQ(t, this->rs->NewResource("zresource", "meshes:box.zvx2", zResource::Mesh));
  EXPECT_EQ(3, t->GetRefCount());
  EXPECT_EQ(2, o->GetRefCount());
  while (!t->Release()) {
  }
  while (!o->Release()) {
  }
}

TEST_F(ResourceTest, ASubclassResourceIsSharedWithItsBaseClass) {
  zResource* sub = this->rs->NewResource("ztestsubresource", "shaders:sky.fx", zResource::Shader);
  zResource* same = this->rs->NewResource("ztestresource", "shaders:sky.fx", zResource::Shader);
  EXPECT_EQ(sub, same);
  EXPECT_EQ(2, sub->GetRefCount());
  // The base class resource is no subclass resource.
  zResource* base = this->rs->NewResource("ztestresource", "shaders:sea.fx", zResource::Shader);
  zResource* sub2 = this->rs->NewResource("ztestsubresource", "shaders:sea.fx", zResource::Shader);
  EXPECT_NE(base, sub2);
  sub->Release();
  sub->Release();
  base->Release();
  sub2->Release();
}

TEST_F(ResourceTest, StatisticsCountAndSumThePool) {
  TestResource* a = this->NewTest("a", zResource::Font);
  TestResource* b = this->NewTest("b", zResource::Font);
  a->byteSize = 100;
  b->byteSize = 23;
  EXPECT_EQ(2, this->rs->GetNumResources(zResource::Font));
  EXPECT_EQ(123, this->rs->GetResourceByteSize(zResource::Font));
  EXPECT_EQ(0, this->rs->GetNumResources(zResource::Texture));
  EXPECT_EQ(0, this->rs->GetResourceByteSize(zResource::Texture));
  a->Release();
  b->Release();
}

TEST_F(ResourceTest, DestroyingALoadedResourceIsFatal) {
  zResource* r = this->rs->NewResource("zleakyresource", "leak", zResource::Other);
  ASSERT_TRUE(r->Load());
  EXPECT_DEATH(r->Release(), ZTEST_ASSERT_BANNER ".*this->GetState\\(\\) == Unloaded");
  r->Unload();  // the base does not unload: its state stays Valid
  r->SetState(zResource::Unloaded);
  r->Release();
}

}  // namespace
