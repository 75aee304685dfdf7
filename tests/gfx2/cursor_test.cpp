// zMouseCursor and the graphics server's cursor: shared, counted textures
// and the copy into the server.
#include "gfx_fixture.h"

namespace gfxtest {
namespace {

class CursorTest : public GfxTest {
 protected:
  zResource* Pooled(const char* file) { return rs->FindResource(file, zResource::Texture); }
};

TEST_F(CursorTest, LoadTakesTheNamedTextureAndUnloadGivesItBack) {
  zMouseCursor cursor;
  EXPECT_EQ(nullptr, cursor.GetFilename());
  EXPECT_FALSE(cursor.IsLoaded());
  cursor.SetFilename("textures:System/cursor.dds");
  EXPECT_STREQ("textures:System/cursor.dds", cursor.GetFilename());
  EXPECT_TRUE(cursor.Load());
  ASSERT_TRUE(cursor.IsLoaded());
  zResource* tex = Pooled("textures:System/cursor.dds");
  ASSERT_NE(nullptr, tex);
  EXPECT_EQ(As<zTexture2>(tex), cursor.GetTexture());
  EXPECT_STREQ("textures:System/cursor.dds", tex->GetFilename().Get());
  EXPECT_EQ(1, tex->GetRefCount());

  // A second cursor of the same file shares the texture.
  zMouseCursor second;
  second.SetFilename("textures:System/cursor.dds");
  EXPECT_TRUE(second.Load());
  EXPECT_EQ(cursor.GetTexture(), second.GetTexture());
  EXPECT_EQ(2, tex->GetRefCount());

  // A new file name unloads the cursor.
  second.SetFilename("textures:other.dds");
  EXPECT_FALSE(second.IsLoaded());
  EXPECT_EQ(1, tex->GetRefCount());

  cursor.Unload();
  EXPECT_FALSE(cursor.IsLoaded());
  EXPECT_EQ(nullptr, Pooled("textures:System/cursor.dds"));  // the last reference went
}

TEST_F(CursorTest, CopiesCountTheTextureAndDestructionReleasesIt) {
  zMouseCursor cursor;
  cursor.SetFilename("textures:arrow.dds");
  cursor.SetHotspotX(3);
  cursor.SetHotspotY(4);
  ASSERT_TRUE(cursor.Load());
  zResource* tex = Pooled("textures:arrow.dds");
  {
    zMouseCursor copy(cursor);
    EXPECT_EQ(2, tex->GetRefCount());
    EXPECT_EQ(3, copy.GetHotspotX());
    EXPECT_EQ(4, copy.GetHotspotY());
    EXPECT_EQ(cursor.GetTexture(), copy.GetTexture());
  }
  EXPECT_EQ(1, tex->GetRefCount());

  zMouseCursor loaded(cursor);
  EXPECT_DEATH(loaded = cursor, std::string(kAssertBanner) + "\nexpression: !this->refTexture.isvalid\\(\\)\n");
  EXPECT_DEATH(cursor.SetFilename(nullptr), std::string(kAssertBanner) + "\nexpression: path\n");
}

TEST_F(CursorTest, SetMouseCursorReplacesTheServersCursorAndMarksItDirty) {
  zMouseCursor first;
  first.SetFilename("textures:a.dds");
  ASSERT_TRUE(first.Load());
  zResource* texA = Pooled("textures:a.dds");
  gfx->ClearCursorDirty();
  gfx->SetMouseCursor(first);
  EXPECT_TRUE(gfx->IsCursorDirty());
  EXPECT_EQ(2, texA->GetRefCount());

  // The server's loaded cursor is cleared before the new one is copied in.
  zMouseCursor second;
  second.SetFilename("textures:b.dds");
  second.SetHotspotX(7);
  gfx->SetMouseCursor(second);
  EXPECT_EQ(1, texA->GetRefCount());
  EXPECT_STREQ("textures:b.dds", gfx->GetMouseCursor().GetFilename());
  EXPECT_EQ(7, gfx->GetMouseCursor().GetHotspotX());
  EXPECT_FALSE(gfx->GetMouseCursor().IsLoaded());

  // Handing the server its own cursor keeps it.
  gfx->ClearCursorDirty();
  gfx->SetMouseCursor(gfx->GetMouseCursor());
  EXPECT_STREQ("textures:b.dds", gfx->GetMouseCursor().GetFilename());
  EXPECT_TRUE(gfx->IsCursorDirty());
}

}  // namespace
}  // namespace gfxtest
