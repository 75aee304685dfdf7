// Lines, shapes, text and occlusion queries of the Direct3D 9 server,
// drawn offscreen on OpenGL and read back.
#include <cstring>

#include "gfx2/zd3d9occlusionquery.h"
#include "gl_fixture.h"
#include "platform/zpdevice.h"

namespace shapetest {
namespace {

// A right-handed view: x and y halved, looking down -z, depth 0.5 - 0.1 z.
matrix44 Projection() {
  return matrix44(0.5f, 0, 0, 0,  //
                  0, 0.5f, 0, 0,  //
                  0, 0, -0.1f, 0,  //
                  0, 0, 0.5f, 1);
}

// A scale and translation.
matrix44 Place(float size, float x, float y, float z) {
  return matrix44(size, 0, 0, 0, 0, size, 0, 0, 0, 0, size, 0, x, y, z, 1);
}

class DrawTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    Open(true);
    matrix44 identity;
    gfx->SetTransform(zGfxServer2::Model, identity);
    gfx->SetTransform(zGfxServer2::View, identity);
    gfx->SetTransform(zGfxServer2::Projection, Projection());
  }
};

TEST_F(DrawTest, LinesInPixelsLandOnTheirPixels) {
  BeginDraw();
  gfx->BeginLines();
  // a horizontal strip on row 20 and a vertical one on column 40 (relative to 64 x 64)
  const vector2 across[] = {vector2(8 / 64.0f, 20 / 64.0f), vector2(56 / 64.0f, 20 / 64.0f)};
  const vector2 down[] = {vector2(40 / 64.0f, 4 / 64.0f), vector2(40 / 64.0f, 60 / 64.0f)};
  gfx->DrawLines2d(across, 2, vector4(1, 0, 0, 1));
  gfx->DrawLines2d(down, 2, vector4(0, 1, 0, 1));
  gfx->EndLines();
  EndDraw();
  zpImage img = Read();
  for (int x = 9; x < 55; x++) {
    if (x == 40) continue;
    EXPECT_TRUE(Is(img, x, 20, 0xff0000)) << "x " << x;
    EXPECT_TRUE(Is(img, x, 19, 0x000000)) << "x " << x;
    EXPECT_TRUE(Is(img, x, 21, 0x000000)) << "x " << x;
  }
  for (int y = 5; y < 59; y++) {
    if (y == 20) continue;
    EXPECT_TRUE(Is(img, 40, y, 0x00ff00)) << "y " << y;
    EXPECT_TRUE(Is(img, 39, y, 0x000000)) << "y " << y;
    EXPECT_TRUE(Is(img, 41, y, 0x000000)) << "y " << y;
  }
  EXPECT_TRUE(Is(img, 4, 20, 0x000000));   // before the strip starts
  EXPECT_TRUE(Is(img, 60, 20, 0x000000));  // after it ends
  EXPECT_FALSE(gfx->InBeginLines());
}

TEST_F(DrawTest, LinesIn3dGoThroughTheMatrix) {
  BeginDraw();
  gfx->BeginLines();
  // y 0.3 -> clip 0.15 -> row 27; x from -1 to 1 -> clip -0.5..0.5 -> columns 16..48
  const vector3 pts[] = {vector3(-1.0f, 0.3f, 0.0f), vector3(1.0f, 0.3f, 0.0f)};
  gfx->DrawLines3d(pts, 2, vector4(1, 1, 1, 1));
  gfx->EndLines();
  EndDraw();
  zpImage img = Read();
  for (int x = 17; x < 47; x++) EXPECT_TRUE(Is(img, x, 27, 0xffffff)) << "x " << x;
  EXPECT_TRUE(Is(img, 8, 27, 0x000000));
  EXPECT_TRUE(Is(img, 56, 27, 0x000000));
  EXPECT_TRUE(Is(img, 32, 30, 0x000000));
}

TEST_F(DrawTest, ShapesDrawWithTheirSizeAndColour) {
  BeginDraw();
  gfx->BeginShapes();
  // a unit box scaled by 1 covers clip -0.25..0.25: pixels 24..39
  gfx->DrawShape(zGfxServer2::Box, Place(1.0f, 0, 0, 0), vector4(0, 0, 1, 1));
  // a sphere of radius 1 scaled by 0.25 at x = 1.2: clip x 0.475..0.725 -> pixels 47..55
  gfx->DrawShape(zGfxServer2::Sphere, Place(0.25f, 1.2f, 0, 0), vector4(1, 1, 0, 1));
  gfx->EndShapes();
  EXPECT_EQ(nullptr, gfx->GetVertexMesh());
  EXPECT_EQ(nullptr, gfx->GetDevice()->GetStreamSource(0));
  EXPECT_EQ(nullptr, gfx->GetDevice()->GetIndices());
  EndDraw();
  zpImage img = Read();
  EXPECT_TRUE(Is(img, 32, 32, 0x0000ff));
  EXPECT_TRUE(Is(img, 25, 25, 0x0000ff));
  EXPECT_TRUE(Is(img, 38, 38, 0x0000ff));
  EXPECT_TRUE(Is(img, 22, 32, 0x000000));
  EXPECT_TRUE(Is(img, 41, 32, 0x000000));
  EXPECT_TRUE(Is(img, 51, 32, 0xffff00));
  EXPECT_TRUE(Is(img, 51, 24, 0x000000));
  for (int t = zGfxServer2::Box; t <= zGfxServer2::Teapot; t++) {
    EXPECT_NE(nullptr, gfx->GetShapeMesh(zGfxServer2::ShapeType(t))) << t;
  }
}

TEST_F(DrawTest, ShapePrimitivesUseTheirOwnVertices) {
  // one triangle of position and normal in the upper left quarter of the view, wound
  // counterclockwise on the screen so that the shape shader's culling keeps it
  const float verts[] = {-1.8f, 1.8f, 0, 0, 0, 1, -1.8f, 0.2f, 0, 0, 0, 1, -0.2f, 1.8f, 0, 0, 0, 1};
  const unsigned short idx[] = {0, 1, 2};
  BeginDraw();
  gfx->BeginShapes();
  gfx->DrawShapePrimitives(zGfxServer2::TriangleList, 1, verts, 6, matrix44(), vector4(0, 1, 1, 1));
  // the same triangle indexed, moved to the lower right
  gfx->DrawShapeIndexedPrimitives(zGfxServer2::TriangleList, 1, verts, 3, 6, idx, 0, Place(1.0f, 2.0f, -2.0f, 0),
                                  vector4(1, 0, 1, 1));
  gfx->EndShapes();
  EndDraw();
  zpImage img = Read();
  EXPECT_TRUE(Is(img, 14, 14, 0x00ffff));
  EXPECT_TRUE(Is(img, 46, 46, 0xff00ff));
  EXPECT_TRUE(Is(img, 46, 14, 0x000000));
}

TEST_F(DrawTest, QueriedBoxIsVisibleUnlessANearerBoxHidesIt) {
  zOcclusionQuery* query = gfx->NewOcclusionQuery();
  ASSERT_NE(nullptr, query);
  int a = 1, b = 2, c = 3;
  BeginDraw();
  // the occluder: a box in front (z = +2 is nearer in this view) over the left half
  gfx->BeginShapes();
  gfx->DrawShape(zGfxServer2::Box, Place(1.5f, -1.0f, 0, 2.0f), vector4(1, 1, 1, 1));
  gfx->EndShapes();
  zpImage before = Read();

  query->Begin();
  query->AddShapeQuery(zGfxServer2::Box, Place(0.5f, -1.0f, 0, -1.0f), &a);  // behind the occluder
  query->AddShapeQuery(zGfxServer2::Box, Place(0.5f, 1.0f, 0, -1.0f), &b);   // beside it, in the open
  query->AddShapeQuery(zGfxServer2::Box, Place(0.5f, -1.0f, 0, 3.0f), &c);   // in front of it
  query->End();
  ASSERT_EQ(3, query->GetNumQueries());
  EXPECT_EQ(&a, query->GetUserData(0));
  EXPECT_EQ(&c, query->GetUserData(2));
  EXPECT_TRUE(query->GetOcclusionStatus(0));
  EXPECT_FALSE(query->GetOcclusionStatus(1));
  EXPECT_FALSE(query->GetOcclusionStatus(2));
  EndDraw();
  // the queried boxes wrote neither colour nor depth
  zpImage after = Read();
  EXPECT_EQ(before.data, after.data);

  // a second batch reuses the shader and forgets the first
  zShader2* shader = static_cast<zD3D9OcclusionQuery*>(query)->GetShader();
  BeginDraw();
  query->Begin();
  query->End();
  EXPECT_EQ(0, query->GetNumQueries());
  EXPECT_EQ(shader, static_cast<zD3D9OcclusionQuery*>(query)->GetShader());
  EndDraw();
  query->Release();
}

TEST_F(DrawTest, StandardShapesShowTheirOutsideThroughTheShapeShader) {
  // The shape shader culls clockwise faces; in the engine's right-handed view the
  // shapes' outside faces must survive, so their depth hides a small box inside them.
  const zGfxServer2::ShapeType types[] = {zGfxServer2::Box, zGfxServer2::Cylinder, zGfxServer2::Sphere,
                                          zGfxServer2::Teapot};
  zOcclusionQuery* query = gfx->NewOcclusionQuery();
  for (zGfxServer2::ShapeType type : types) {
    SCOPED_TRACE(type);
    BeginDraw();
    gfx->BeginShapes();
    gfx->DrawShape(type, Place(1.0f, 0, 0, 0), vector4(1, 1, 1, 1));
    gfx->EndShapes();
    query->Begin();
    query->AddShapeQuery(zGfxServer2::Box, Place(0.2f, 0, 0, 0), nullptr);
    query->End();
    ASSERT_EQ(1, query->GetNumQueries());
    EXPECT_TRUE(query->GetOcclusionStatus(0));
    query->Clear();
    EndDraw();
  }
  query->Release();
}

// A device query whose result cannot be read.
class BrokenQuery : public zpQuery {
 public:
  explicit BrokenQuery(zpDevice* dev) : zpQuery(dev) {}
  bool Begin() override { return true; }
  bool End() override { return true; }
  int GetData(uint32_t& samples, bool) override {
    samples = 0;
    return -1;
  }
};

TEST_F(DrawTest, AQueryThatFailsReportsTheShapeVisible) {
  zD3D9OcclusionQuery query;
  int data = 7;
  query.AppendEntry(new BrokenQuery(gfx->GetDevice()), &data);
  query.AppendEntry(nullptr, &data);  // queries unavailable
  ASSERT_EQ(2, query.GetNumQueries());
  EXPECT_FALSE(query.GetOcclusionStatus(0));
  EXPECT_TRUE(log.Has("GetData failed"));
  EXPECT_FALSE(query.GetOcclusionStatus(1));
  query.Clear();
  EXPECT_EQ(0, query.GetNumQueries());
}

TEST_F(DrawTest, NumQueriesInsideABatchIsFatal) {
  zD3D9OcclusionQuery query;
  BeginDraw();
  query.Begin();
  EXPECT_DEATH(query.GetNumQueries(), kAssertBanner);
  query.End();
  EndDraw();
}

TEST_F(DrawTest, WordBreakOnAnEmptyTextDrawsNothing) {
  const rectangle full(vector2(0.0f, 0.0f), vector2(1.0f, 1.0f));
  BeginDraw();
  gfx->DrawText("", vector4(1, 1, 1, 1), full, zGfxServer2::WordBreak);
  gfx->DrawText("", vector4(1, 1, 1, 1), full, 0);
  EndDraw();
  zpImage empty = Read();
  for (size_t i = 0; i < empty.data.size(); i += 4) {
    ASSERT_EQ(0, empty.data[i] | empty.data[i + 1] | empty.data[i + 2]) << "pixel " << i / 4;
  }
  // the same call with a text does draw
  BeginDraw();
  gfx->DrawText("Hello world", vector4(1, 1, 1, 1), full, zGfxServer2::WordBreak);
  EndDraw();
  zpImage drawn = Read();
  int lit = 0;
  for (size_t i = 0; i < drawn.data.size(); i += 4) lit += drawn.data[i + 1] > 128 ? 1 : 0;
  EXPECT_GT(lit, 10);
}

TEST_F(DrawTest, TextExtentCountsTrailingSpaces) {
  const vector2 a = gfx->GetTextExtent("a");
  const vector2 aSpace = gfx->GetTextExtent("a ");
  EXPECT_GT(a.x, 0.0f);
  EXPECT_GT(a.y, 0.0f);
  EXPECT_GT(aSpace.x, a.x);
  EXPECT_FLOAT_EQ(a.y, aSpace.y);
}

TEST_F(DrawTest, QueuedTextDrawsAShadowThenTheText) {
  BeginDraw();
  gfx->Text("I", vector4(1, 1, 1, 1), -1.0f, -1.0f);
  gfx->Text("I", vector4(1, 1, 1, 1), 0.0f, 0.0f);
  EXPECT_EQ(2, gfx->GetNumQueuedTexts());
  gfx->DrawTextBuffer();
  EXPECT_EQ(0, gfx->GetNumQueuedTexts());
  EndDraw();
  zpImage img = Read();
  // something white in the top left quarter and in the lower right one
  int topLeft = 0, lowerRight = 0;
  for (int y = 0; y < 32; y++) {
    for (int x = 0; x < 32; x++) {
      topLeft += Is(img, x, y, 0xffffff) ? 1 : 0;
      lowerRight += Is(img, x + 32, y + 32, 0xffffff) ? 1 : 0;
    }
  }
  EXPECT_GT(topLeft, 0);
  EXPECT_GT(lowerRight, 0);
}

class RecordingDrawTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    Open(false);
  }
};

TEST_F(RecordingDrawTest, WithoutDeviceQueriesShapesAreNotOccluded) {
  zOcclusionQuery* query = gfx->NewOcclusionQuery();
  int a = 1;
  BeginDraw();
  query->Begin();
  query->AddShapeQuery(zGfxServer2::Box, matrix44(), &a);
  query->End();
  ASSERT_EQ(1, query->GetNumQueries());
  EXPECT_EQ(&a, query->GetUserData(0));
  EXPECT_FALSE(query->GetOcclusionStatus(0));
  EndDraw();
  query->Release();
}

TEST_F(RecordingDrawTest, EmptyTextBufferDoesNotTouchTheDevice) {
  BeginDraw();
  gfx->DrawTextBuffer();
  EXPECT_EQ(0, gfx->GetNumQueuedTexts());
  EndDraw();
}

}  // namespace
}  // namespace shapetest
