// The graphics server's overlays: drawn at PresentScene in a scene of their
// own, after the frame's last scene and before the frame is shown, in the
// order they were added; removed ones are not drawn; without overlays
// PresentScene opens no scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/gfxkernel.h"

namespace {

// An overlay that notes itself in the recording device's log.
class NoteOverlay : public zGfxServer2::Overlay {
 public:
  NoteOverlay(ztest::GfxKernel* k, const char* name) : k(k), name(name) {}
  void DrawOverlay() override {
    this->inScene = this->k->gfx->InBeginScene();
    this->k->Rec()->Note(this->name);
    if (this->removeOther) this->k->gfx->RemoveOverlay(this->removeOther);
  }
  ztest::GfxKernel* k;
  std::string name;
  bool inScene = false;
  zGfxServer2::Overlay* removeOther = nullptr;
};

class OverlayTest : public ::testing::Test, protected ztest::GfxKernel {
 protected:
  void SetUp() override { this->Open(zpBackend::Recording, 64, 64); }
  // One frame with one scene; the device log holds it alone.
  void Frame() {
    this->Rec()->ClearLog();
    ASSERT_TRUE(this->gfx->BeginFrame());
    ASSERT_TRUE(this->gfx->BeginScene());
    this->Rec()->Note("scene");
    this->gfx->EndScene();
    this->gfx->PresentScene();
    this->gfx->EndFrame();
  }
};

TEST_F(OverlayTest, OverlaysDrawInTheirOwnSceneBeforeTheFrameIsShown) {
  NoteOverlay a(this, "a"), b(this, "b");
  this->gfx->AddOverlay(&a);
  this->gfx->AddOverlay(&b);
  this->gfx->AddOverlay(&a);  // once only
  EXPECT_EQ(2, this->gfx->GetNumOverlays());
  this->Frame();
  const int scene = this->Rec()->FindCall("scene");
  const int end1 = this->Rec()->FindCall("EndScene", scene);
  const int begin2 = this->Rec()->FindCall("BeginScene", end1);
  const int na = this->Rec()->FindCall("a", begin2);
  const int nb = this->Rec()->FindCall("b", na);
  const int end2 = this->Rec()->FindCall("EndScene", nb);
  const int present = this->Rec()->FindCall("Present", end2);
  EXPECT_LT(scene, end1);
  EXPECT_LT(end1, begin2);
  EXPECT_LT(begin2, na);
  EXPECT_LT(na, nb);
  EXPECT_LT(nb, end2);
  EXPECT_LT(end2, present);
  EXPECT_TRUE(a.inScene);
  EXPECT_TRUE(b.inScene);
  EXPECT_FALSE(this->gfx->InBeginScene());

  // An overlay that removes the next one while drawing: the next is skipped.
  a.removeOther = &b;
  this->Frame();
  EXPECT_GE(this->Rec()->FindCall("a"), 0);
  EXPECT_EQ(-1, this->Rec()->FindCall("b"));
  EXPECT_EQ(1, this->gfx->GetNumOverlays());

  this->gfx->RemoveOverlay(&a);
  this->gfx->RemoveOverlay(&a);  // not there: nothing
  EXPECT_EQ(0, this->gfx->GetNumOverlays());
  this->Frame();
  EXPECT_EQ(1, this->Rec()->CountCalls("BeginScene"));
  EXPECT_EQ(-1, this->Rec()->FindCall("a"));
}

}  // namespace
