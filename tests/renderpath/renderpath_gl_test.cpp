// A render path walked on the Direct3D 9 graphics server drawing offscreen
// on OpenGL: a pass that clears and a pass whose effect adds a constant
// colour over a full-screen quad, with the back buffer read back.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/gfxkernel.h"
#include "common/testenv.h"
#include "gfx2/zd3d9server.h"
#include "kernel/zfileserver2.h"
#include "renderpath/zrenderpath2.h"
#include "variable/zvariableserver.h"

Z_DECLARE_MODULE(zvariableserver);

namespace {

// The first technique paints opaque green; "Add" adds (0.5, 0, 0.5) over what
// is there; "Uv" paints the texture coordinates as red and green.
const char* const kSolidFx = R"(<?xml version="1.0"?>
<effect>
  <parameter name="ModelViewProjection" type="float4x4" shared="true"/>
  <shader name="vs"><![CDATA[
layout(location = 0) in vec3 position;
void main() { gl_Position = ModelViewProjection * vec4(position, 1.0); }
]]></shader>
  <technique name="Opaque">
    <pass>
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="false"/>
      <vertex use="vs"/>
      <fragment><![CDATA[out vec4 color; void main() { color = vec4(0.0, 1.0, 0.0, 1.0); }]]></fragment>
    </pass>
  </technique>
  <technique name="Add">
    <pass>
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="false"/>
      <state name="AlphaBlendEnable" value="true"/>
      <state name="SrcBlend" value="One"/>
      <state name="DestBlend" value="One"/>
      <vertex use="vs"/>
      <fragment><![CDATA[out vec4 color; void main() { color = vec4(0.5, 0.0, 0.5, 0.0); }]]></fragment>
    </pass>
  </technique>
  <technique name="Uv">
    <pass>
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="false"/>
      <vertex><![CDATA[
layout(location = 0) in vec3 position;
layout(location = 4) in vec2 uv0;
out vec2 uv;
void main() { gl_Position = ModelViewProjection * vec4(position, 1.0); uv = uv0; }
]]></vertex>
      <fragment><![CDATA[in vec2 uv; out vec4 color; void main() { color = vec4(uv, 0.0, 1.0); }]]></fragment>
    </pass>
  </technique>
</effect>
)";

const char* const kPath = R"(<RenderPath name="gl" shaderPath="shaders:">
  <Shader name="solid" file="rpgl:solid.fx"/>
  <Section name="default">
    <Pass name="clear" clearColor="0.25 0.5 0 1" clearDepth="1"/>
    <Pass name="quad" shader="solid" technique="Add" drawQuad="true"/>
  </Section>
  <Section name="uv">
    <Pass name="uv" shader="solid" technique="Uv" drawQuad="true"/>
  </Section>
  <Section name="clearOnly">
    <Pass name="clear" clearColor="0.25 0.5 0 1" clearDepth="1"/>
  </Section>
</RenderPath>)";

const uint32_t kClearRgb = 0x408000;  // 0.25 0.5 0
const uint32_t kBothRgb = 0xbf8080;   // the clear plus 0.5 0 0.5

class RenderPathGlTest : public ::testing::Test, protected ztest::GfxKernel {
 protected:
  enum { Width = 64, Height = 48 };

  RenderPathGlTest()
      : GfxKernel({"zshader2", "zd3d9shader", "zmesh2", "zd3d9mesh", "ztexture2", "zd3d9texture", "zsurface",
                   "zd3d9surface", "zfont2", "zd3d9font", "zinstancestream"}) {}

  void SetUp() override {
    ASSERT_NE(nullptr, this->rs);
    Z_ADD_MODULE(this->ks, zvariableserver);
    this->vs = static_cast<zVariableServer*>(this->ks->New("zvariableserver", "/sys/servers/variable"));
    ASSERT_NE(nullptr, this->vs);
    const std::string dir = ztest::MakeTempDir("rpgl");
    ASSERT_TRUE(ztest::WriteFile(dir + "/solid.fx", kSolidFx));
    ASSERT_TRUE(ztest::WriteFile(dir + "/path.xml", kPath));
    zFileServer2::Instance()->SetAssign("rpgl", (dir + "/").c_str());

    this->Open(zpBackend::GL, Width, Height);
    ASSERT_FALSE(this->HasFatalFailure());
    ASSERT_NE(nullptr, this->gfx->GetSharedShader()) << "shaders:shared.fx must load: " << this->log.text;

    this->rp = std::make_unique<zRenderPath2>();
    this->rp->SetFilename("rpgl:path.xml");
    ASSERT_TRUE(this->rp->OpenXml()) << this->log.text;
    const bool opened = this->rp->Open();
    this->rp->CloseXml();
    ASSERT_TRUE(opened) << this->log.text;
  }

  void TearDown() override {
    // The path holds shaders and the quad mesh of the graphics server: it goes first.
    if (this->rp && this->rp->IsOpen()) this->rp->Close();
    this->rp.reset();
    if (this->gfx) this->gfx->Release();
    this->gfx = nullptr;
    if (this->vs) this->vs->Release();
    this->Close();
  }

  // Walks every pass of a section the way the scene server does, in one frame.
  void DrawSection(const char* name) {
    const int s = this->rp->FindSectionIndex(name);
    ASSERT_NE(-1, s) << name;
    ASSERT_TRUE(this->gfx->BeginFrame());
    zRpSection& section = this->rp->GetSection(s);
    const int numPasses = section.Begin();
    for (int i = 0; i < numPasses; i++) {
      zRpPass& pass = section.GetPass(i);
      EXPECT_EQ(0, pass.Begin());
      EXPECT_TRUE(pass.IsInBegin()) << "pass " << i << " was skipped: " << this->log.text;
      pass.End();
    }
    section.End();
    this->gfx->PresentScene();
    this->gfx->EndFrame();
  }

  zpImage Read() {
    zpImage img;
    zpDevice* dev = this->gfx->GetDevice();
    EXPECT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
    return img;
  }

  // True when the pixel has the colour's red, green and blue within 8 steps.
  static bool Near(uint32_t px, uint32_t rgb) {
    for (int shift : {0, 8, 16}) {
      if (std::abs(int((px >> shift) & 0xff) - int((rgb >> shift) & 0xff)) > 8) return false;
    }
    return true;
  }

  // Expects the colour's red, green and blue (within 8 steps) at the corners and the centre.
  static void ExpectCornersAndCentre(const zpImage& img, uint32_t rgb) {
    const int pts[5][2] = {{0, 0}, {Width - 1, 0}, {0, Height - 1}, {Width - 1, Height - 1}, {Width / 2, Height / 2}};
    for (const auto& p : pts) {
      const uint32_t px = img.GetARGB(p[0], p[1]);
      const bool same = Near(px, rgb);
      char want[16], got[16];
      snprintf(want, sizeof(want), "%06x", rgb);
      snprintf(got, sizeof(got), "%06x", px & 0xffffff);
      EXPECT_TRUE(same) << "pixel " << p[0] << "," << p[1] << ": want " << want << ", got " << got;
    }
  }

  zVariableServer* vs = nullptr;
  std::unique_ptr<zRenderPath2> rp;
};

// The clear pass fills the back buffer and the quad pass adds its colour over
// every pixel of it, edges included, with the technique the path names.
TEST_F(RenderPathGlTest, ClearThenAdditiveQuadCoversTheScreen) {
  DrawSection("default");
  const zpImage img = Read();
  ASSERT_EQ(Width, img.width);
  ASSERT_EQ(Height, img.height);
  ExpectCornersAndCentre(img, kBothRgb);
}

// The clear pass alone, drawn over a frame of both passes, leaves exactly the
// clear colour everywhere.
TEST_F(RenderPathGlTest, TheClearPassAloneGivesTheClearColour) {
  DrawSection("default");
  DrawSection("clearOnly");
  ExpectCornersAndCentre(Read(), kClearRgb);
}

}  // namespace

namespace {

// The quad's texture coordinates run from 0, 0 at the top left to 1, 1 at the
// bottom right, each pixel taking its own centre.
TEST_F(RenderPathGlTest, TheQuadsTextureCoordinatesSpanTheScreen) {
  DrawSection("uv");
  const zpImage img = Read();
  struct Case {
    int x, y;
  } const cases[] = {{0, 0}, {Width - 1, 0}, {0, Height - 1}, {Width - 1, Height - 1}, {Width / 2, Height / 4}};
  for (const Case& c : cases) {
    const uint32_t r = uint32_t((c.x + 0.5f) / float(Width) * 255.0f + 0.5f);
    const uint32_t g = uint32_t((c.y + 0.5f) / float(Height) * 255.0f + 0.5f);
    const uint32_t px = img.GetARGB(c.x, c.y);
    EXPECT_TRUE(Near(px, (r << 16) | (g << 8))) << "pixel " << c.x << "," << c.y << ": got red "
                                                << ((px >> 16) & 0xff) << " green " << ((px >> 8) & 0xff)
                                                << ", want " << r << " " << g;
  }
}

}  // namespace
