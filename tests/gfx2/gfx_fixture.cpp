/*
 * Implements the recording device's text measurement and texture factory, registers RecordingGfx
 * as class "ztestgfxserver" derived from "zgfxserver2", and builds and tears down the fixture.
 * SetUp installs the log capture and registers every module before creating the servers by class
 * name. TearDown releases whichever servers a test has not already released and only then deletes
 * the kernel.
 */
#include "gfx_fixture.h"

#include <cstring>

namespace gfxtest {

// The width is the character count of the longest line times charWidth, and the height is 0.05 per
// line. For example, "ab\ncde" gives 3 × 0.1 = 0.3 by 0.1, and an empty text gives 0 by 0.05.
vector2 RecordingGfx::GetTextExtent(const char* text) {
  int widest = 0;
  int cur = 0;
  int lines = 1;
  for (const char* p = text; *p; p++) {
    if ('\n' == *p) {
      lines++;
      cur = 0;
    } else {
      cur++;
      if (cur > widest) widest = cur;
    }
  }
  return vector2(widest * this->charWidth, lines * 0.05f);
}

zTexture2* RecordingGfx::NewTexture(const char* rsrcName) {
  // A plain resource in the texture pool of the resource server that the base class holds,
  // converted to the texture class the server knows by name only.
  zResource* res = this->refResource->NewResource("zresource", rsrcName, zResource::Texture);
  return zFwdRefTarget<zTexture2>(res);
}

}  // namespace gfxtest

Z_IMPLEMENT_CLASS_NOCMDS(gfxtest::RecordingGfx, ztestgfxserver, "zgfxserver2")

namespace gfxtest {

void GfxTest::SetUp() {
  this->ks = new zKernelServer;
  // The log handler is installed before any server exists, so messages from creation are captured
  // too.
  this->ks->SetLogHandler(&this->log);
  Z_ADD_MODULE(this->ks, zresource);
  Z_ADD_MODULE(this->ks, zresourceserver);
  Z_ADD_MODULE(this->ks, zgfxserver2);
  Z_ADD_MODULE(this->ks, ztestgfxserver);
  this->rs = static_cast<zResourceServer*>(this->ks->New("zresourceserver", "/sys/servers/resource"));
  ASSERT_NE(nullptr, this->rs);
  // dynamic_cast yields null if the created object is not a RecordingGfx, and the following ASSERT
  // catches that.
  this->gfx = dynamic_cast<RecordingGfx*>(this->ks->New("ztestgfxserver", "/sys/servers/gfx"));
  ASSERT_NE(nullptr, this->gfx);
}

void GfxTest::TearDown() {
  // Tests that release the server themselves set gfx to null, so this release happens at most
  // once.
  if (this->gfx) this->gfx->Release();
  if (this->rs) this->rs->Release();
  // The handler is removed before the kernel goes, so no message is sent to the capture
  // afterwards.
  this->ks->SetLogHandler(nullptr);
  delete this->ks;
}

zResource* GfxTest::NewPlainResource(const char* name, zResource::Type type) {
  return this->rs->NewResource("zresource", name, type);
}

}  // namespace gfxtest
