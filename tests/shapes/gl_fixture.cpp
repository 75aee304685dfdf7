/*
 * Implements the GfxTest helpers: opening a square display on the GL or recording backend,
 * wrapping a draw in frame and scene calls after a black clear, and reading the back buffer.
 */
#include "gl_fixture.h"

#include <cstdlib>

namespace shapetest {

void GfxTest::Open(bool gl) { GfxKernel::Open(gl ? zpBackend::GL : zpBackend::Recording, Size, Size); }

void GfxTest::BeginDraw() {
  ASSERT_TRUE(this->gfx->BeginFrame());
  ASSERT_TRUE(this->gfx->BeginScene());
  this->gfx->Clear(zGfxServer2::AllBuffers, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
}

void GfxTest::EndDraw() {
  this->gfx->EndScene();
  this->gfx->PresentScene();
  this->gfx->EndFrame();
}

zpImage GfxTest::Read() {
  zpImage img;
  zpDevice* dev = this->gfx->GetDevice();
  EXPECT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
  return img;
}

bool GfxTest::Is(const zpImage& img, int x, int y, uint32_t rgb) {
  const uint32_t p = img.GetARGB(x, y);
  // Only the blue, green and red bytes are compared; alpha is ignored. For example, 0xf8 against
  // 0xff differs by 7 and passes.
  for (int shift : {0, 8, 16}) {
    const int a = int((p >> shift) & 0xff), b = int((rgb >> shift) & 0xff);
    if (std::abs(a - b) > 8) return false;
  }
  return true;
}

}  // namespace shapetest
