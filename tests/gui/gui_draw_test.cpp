// GUI drawing on the recording device: batching into one dynamic mesh, the
// flush rules, text in between quads, the quad layout, brush uv rectangles,
// the texture unloading of untouched brushes and brushes of rebuilt skins.
#include <cmath>

#include "gfx2/zfont2.h"
#include "gfx2/zmesh2.h"
#include "gfx2/zshader2.h"
#include "gfx2/ztexture2.h"
#include "gui/zguiresource.h"
#include "gui_fixture.h"

namespace guitest {
namespace {

// Each test draws through a fixture-made root window holding one TestWidget, whose onRender hook
// issues the GUI draw calls under test. The recording device's log of the frame then shows what
// reached the device.
class GuiDrawTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // "Root" is made below /gui and becomes the GUI's root window; with no root window nothing is
    // drawn, as the unloading test shows.
    root = static_cast<zGuiWindow*>(NewChild(ks->Lookup("/gui"), "zguiwindow", "Root"));
    gui->SetRootWindow("Root");
    w = static_cast<TestWidget*>(NewChild(root, "zguitestwidget", "w"));
    // The texture is made, given its filename and loaded here; TearDown releases it.
    tex = gfx->NewTexture("textures:gui/white.png");
    ASSERT_NE(nullptr, tex);
    tex->SetFilename(zString("textures:gui/white.png"));
    ASSERT_TRUE(tex->Load());
  }
  void TearDown() override {
    // tex stays null when SetUp stopped before NewTexture.
    if (tex) tex->Release();
    GuiTest::TearDown();
  }
  // The draw calls of the last frame.
  std::vector<std::string> Draws() const {
    std::vector<std::string> out;
    for (const std::string& l : Rec()->GetLog()) {
      // Only lines starting with the 14 characters "DrawPrimitive(" are kept, so stream bindings
      // and state changes in the log are ignored.
      if (0 == l.compare(0, 14, "DrawPrimitive(")) out.push_back(l);
    }
    return out;
  }
  // Draws one frame with `hook` as the widget's drawing, recording only that frame.
  void Frame(std::function<void()> hook) {
    // The hook is set and the log cleared before the frame, so the log holds that frame's calls
    // and nothing from earlier frames.
    w->onRender = std::move(hook);
    Rec()->ClearLog();
    RenderFrame();
  }
  // A quad over (0.1, 0.1)-(0.2, 0.2) with the test texture and `color`.
  void Quad(const vector4& color, zTexture2* t = nullptr) {
    // The source rectangle is the whole 0..1 uv range; a null t draws with the fixture's white
    // texture.
    gui->DrawTexture(rectangle(vector2(0.1f, 0.1f), vector2(0.2f, 0.2f)),
                     rectangle(vector2(0.0f, 0.0f), vector2(1.0f, 1.0f)), color, t ? t : tex);
  }

  zGuiWindow* root = nullptr;
  TestWidget* w = nullptr;
  zTexture2* tex = nullptr;
};

TEST_F(GuiDrawTest, TenQuadsMakeOneDrawOfSixtyVertices) {
  Frame([&] {
    // Same colour and texture keep all ten quads in one batch: two triangles each, so 20 triangles
    // over 60 vertices in a single draw.
    for (int i = 0; i < 10; i++) Quad(vector4(1, 1, 1, 1));
  });
  const std::vector<std::string> draws = Draws();
  ASSERT_EQ(1u, draws.size());
  EXPECT_EQ("DrawPrimitive(4,0,20)", draws[0]);  // triangle list, 20 triangles
}

TEST_F(GuiDrawTest, SmallColourChangesBatchAndLargerOnesFlush) {
  Frame([&] {
    Quad(vector4(0.5f, 0.5f, 0.5f, 1));
    // The colours differ by 0.0005 here and stay in one batch; a difference of 0.002 below
    // flushes, so the batching threshold lies between these.
    Quad(vector4(0.5005f, 0.5f, 0.5f, 1));
  });
  EXPECT_EQ(1u, Draws().size());
  Frame([&] {
    Quad(vector4(0.5f, 0.5f, 0.5f, 1));
    Quad(vector4(0.502f, 0.5f, 0.5f, 1));
  });
  EXPECT_EQ(2u, Draws().size());
  // Another texture flushes too.
  zTexture2* other = gfx->NewTexture("textures:gui/skin.png");
  other->SetFilename(zString("textures:gui/skin.png"));
  ASSERT_TRUE(other->Load());
  Frame([&] {
    // The first quad with the other texture flushes the white batch, and the third quad joins the
    // second's batch, giving 2 draws for 3 quads.
    Quad(vector4(1, 1, 1, 1));
    Quad(vector4(1, 1, 1, 1), other);
    Quad(vector4(1, 1, 1, 1), other);
  });
  EXPECT_EQ(2u, Draws().size());
  // Released here because TearDown only releases tex.
  other->Release();
}

TEST_F(GuiDrawTest, TextBetweenQuadsIsDrawnAfterTheFirstQuadAndBeforeTheSecond) {
  gfx->SetFont(static_cast<zFont2*>(rs->FindResource("GuiSmall", zResource::Font)));
  Frame([&] {
    Quad(vector4(1, 1, 1, 1));
    gui->DrawText("Hello", vector4(1, 0, 0, 1), rectangle(vector2(0.3f, 0.3f), vector2(0.6f, 0.4f)),
                  zGfxServer2::Left);
    Quad(vector4(1, 1, 1, 1));
  });
  const std::vector<std::string>& log = Rec()->GetLog();
  std::vector<int> guiDraws, fontPrograms;
  for (int i = 0; i < int(log.size()); i++) {
    // With one quad per batch, the first flush draws 2 triangles from vertex 0 and the second from
    // vertex 6, right after the first quad's six vertices in the same mesh.
    if (log[i] == "DrawPrimitive(4,0,2)" || log[i] == "DrawPrimitive(4,6,2)") guiDraws.push_back(i);
  }
  // The text is drawn through the font's own vertex buffer.
  const int guiStream = Rec()->FindCall("SetStreamSource(0,vb");
  ASSERT_GE(guiStream, 0);
  // "SetStreamSource(0," is 18 characters, so the search finds the comma after the buffer's name,
  // and guiVb is the binding prefix up to that name.
  const std::string guiVb = log[guiStream].substr(0, log[guiStream].find(',', 18));
  int firstText = -1;
  for (int i = guiStream + 1; i < int(log.size()) && firstText < 0; i++) {
    // The first later stream-0 binding of a different buffer marks the start of the text drawing.
    if (0 == log[i].compare(0, 19, "SetStreamSource(0,v") && 0 != log[i].compare(0, guiVb.size(), guiVb)) {
      firstText = i;
    }
  }
  ASSERT_EQ(2u, guiDraws.size()) << ::testing::PrintToString(log);
  ASSERT_GE(firstText, 0) << ::testing::PrintToString(log);
  // The quad before DrawText must be flushed before the text, and the quad after it drawn after
  // the text, so output order follows call order.
  EXPECT_LT(guiDraws[0], firstText);
  EXPECT_GT(guiDraws[1], firstText);
}

TEST_F(GuiDrawTest, TheQuadVerticesAndTheBrushUvRectangle) {
  Frame([&] {
    // The full-screen rectangle maps screen x 0..1 to -0.5..0.5 and screen y 0..1 to 0.5..-0.5.
    // The last two floats follow the uv rectangle, so the top-left corner gets uv (0,0). The two
    // triangles are top-left, top-right, bottom-right and top-left, bottom-right, bottom-left.
    gui->DrawTexture(rectangle(vector2(0.0f, 0.0f), vector2(1.0f, 1.0f)),
                     rectangle(vector2(0.0f, 0.0f), vector2(1.0f, 1.0f)), vector4(1, 1, 1, 1), tex);
  });
  zMesh2* mesh = gui->GetDrawMesh();
  ASSERT_NE(nullptr, mesh);
  ASSERT_EQ(8, mesh->GetVertexWidth());
  const float* v = mesh->LockVertices();
  ASSERT_NE(nullptr, v);
  const float expected[6][8] = {
      {-0.5f, 0.5f, 0, 0, 0, 1, 0, 0}, {0.5f, 0.5f, 0, 0, 0, 1, 1, 0},   {0.5f, -0.5f, 0, 0, 0, 1, 1, 1},
      {-0.5f, 0.5f, 0, 0, 0, 1, 0, 0}, {0.5f, -0.5f, 0, 0, 0, 1, 1, 1},  {-0.5f, -0.5f, 0, 0, 0, 1, 0, 1},
  };
  for (int i = 0; i < 6; i++) {
    for (int k = 0; k < 8; k++) EXPECT_FLOAT_EQ(expected[i][k], v[i * 8 + k]) << "vertex " << i << " float " << k;
  }
  mesh->UnlockVertices();

  // The brush "close_n" of the default skin: 16 x 16 pixels at a known place of the 512 x 1024 atlas.
  zGuiResource* res = gui->GetSkin()->FindBrush("close_n");
  ASSERT_NE(nullptr, res);
  const rectangle& px = res->GetAbsRect();
  const rectangle& uv = res->GetUvRect();
  EXPECT_EQ(512, res->GetTextureWidth());
  EXPECT_EQ(1024, res->GetTextureHeight());
  // The uv rectangle insets the pixel rectangle by half a pixel on its left and top edges and
  // flips v. For a 16-pixel brush at x 32, y 0: u runs from 32.5/512 to 48/512, and v from
  // 1-16/1024 = 0.984375 to 1-0.5/1024.
  EXPECT_FLOAT_EQ((px.corner0.x + 0.5f) / 512.0f, uv.corner0.x);
  EXPECT_FLOAT_EQ(1.0f - (px.corner0.y + 16.0f) / 1024.0f, uv.corner0.y);
  EXPECT_FLOAT_EQ((px.corner0.x + 16.0f) / 512.0f, uv.corner1.x);
  EXPECT_FLOAT_EQ(1.0f - (px.corner0.y + 0.5f) / 1024.0f, uv.corner1.y);
  EXPECT_STREQ("textures:gui/skin.png", res->GetTextureName());
}

TEST_F(GuiDrawTest, ABrushTextureNotDrawnInAFrameIsUnloadedAtItsEndAndReloadedOnUse) {
  zGuiWidget* label = static_cast<zGuiWidget*>(NewChild(root, "zguilabel", "label"));
  label->SetDefaultBrush("window");
  zGuiResource* res = gui->GetSkin()->FindBrush("window");
  ASSERT_NE(nullptr, res);
  // The shown label draws its "window" brush, which loads the skin texture.
  RenderFrame();
  EXPECT_TRUE(res->IsValid());
  const int texturesLoaded = rs->GetNumResources(zResource::Texture);
  label->Hide();
  // The hidden label draws nothing, so at this frame's end the brush's texture is unloaded and no
  // longer found by name.
  RenderFrame();
  EXPECT_FALSE(res->IsValid());
  EXPECT_EQ(nullptr, rs->FindResource("textures:gui/skin.png", zResource::Texture));
  EXPECT_LT(rs->GetNumResources(zResource::Texture), texturesLoaded);
  label->Show();
  // Drawing the brush again reloads the texture.
  RenderFrame();
  EXPECT_TRUE(res->IsValid());
  // Without a root window nothing is drawn and nothing unloaded.
  gui->SetRootWindow(nullptr);
  RenderFrame();
  EXPECT_TRUE(res->IsValid());
}

TEST_F(GuiDrawTest, BrushesOfARebuiltOrGrownSkinResolveAgain) {
  zGuiSkin* skin = gui->GetSkin();
  zGuiBrush brush("window");
  zGuiResource* first = brush.GetGuiResource();
  ASSERT_NE(nullptr, first);
  // Growing far past the first capacity keeps the entry where it is.
  for (int i = 0; i < 600; i++) {
    zString name;
    name.Format("extra%d", i);
    skin->AddBrush(name.Get(), "skin", vector2(0, 0), vector2(4, 4), vector4(1, 1, 1, 1));
  }
  // After 600 more brushes, the brush's cached resource and the skin's lookup give the same
  // pointer, so entries do not move when the table grows.
  EXPECT_TRUE(brush.IsLoaded());
  EXPECT_EQ(first, brush.GetGuiResource());
  EXPECT_EQ(first, skin->FindBrush("window"));
  // Rebuilding the table makes the brush resolve against the new entry.
  skin->BeginBrushes();
  // BeginBrushes starts an empty table, so the brush drops its resolved entry.
  EXPECT_FALSE(brush.IsLoaded());
  skin->AddBrush("window", "skin", vector2(0, 0), vector2(8, 8), vector4(1, 0, 0, 1));
  // The name resolves again against the new entry, which is 8 pixels wide instead of the first
  // entry's size.
  zGuiResource* again = brush.GetGuiResource();
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(again, skin->FindBrush("window"));
  EXPECT_FLOAT_EQ(8.0f, again->GetAbsRect().Width());
}

TEST_F(GuiDrawTest, AUserBrushFallsBackToTheSystemSkin) {
  zGuiSkin* system = gui->GetSystemSkin();
  system->AddBrush("onlysystem", "skin", vector2(0, 0), vector2(4, 4), vector4(1, 1, 1, 1));
  zGuiBrush brush("onlysystem");
  zGuiWindow* rootBefore = gui->GetRootWindowPointer();
  // "onlysystem" exists only in the system skin; the user skin's lookup returns the system entry.
  // The next checks show that resolving it switches neither the root window nor the current skin.
  EXPECT_EQ(system->FindBrush("onlysystem"), brush.GetGuiResource());
  EXPECT_EQ(rootBefore, gui->GetRootWindowPointer());
  EXPECT_EQ(gui->GetSkin(), ks->Lookup("/sys/share/rsrc/skins/default"));
}

TEST_F(GuiDrawTest, SkinScriptCommandsAndTexturePrefixes) {
  Tcl("set s [/sys/servers/gui.newskin test]");
  Tcl("sel $s; .settextureprefix gui/; .settexturepostfix .dds; .addbrush b skin 64 0 16 16 1 1 1 1; sel /");
  zGuiSkin* skin = static_cast<zGuiSkin*>(ks->Lookup("/sys/share/rsrc/skins/test"));
  ASSERT_NE(nullptr, skin);
  // The prefix "gui/", the texture name "skin" and the postfix ".dds" give the brush's texture
  // name.
  EXPECT_STREQ("gui/skin.dds", skin->FindBrush("b")->GetTextureName());
  // A second brush of the same name is refused; dynamic brushes out of range too.
  Tcl("/sys/share/rsrc/skins/test.addbrush b other 0 0 1 1 1 1 1 1");
  EXPECT_STREQ("gui/skin.dds", skin->FindBrush("b")->GetTextureName());
  EXPECT_TRUE(log.Has("exists already"));
  // With 0 the dynamic brush is not made; with 128 it is.
  Tcl("/sys/share/rsrc/skins/test.adddynamicbrush rt 0 64");
  EXPECT_EQ(nullptr, skin->FindBrush("rt"));
  Tcl("/sys/share/rsrc/skins/test.adddynamicbrush rt 128 64");
  ASSERT_NE(nullptr, skin->FindBrush("rt"));
  EXPECT_TRUE(skin->FindBrush("rt")->IsDynamic());
  // Sounds that do not exist: nothing, volume 0.
  skin->SetSoundVolume("ButtonClick", 0.5f);
  EXPECT_FLOAT_EQ(0.0f, skin->GetSoundVolume("ButtonClick"));
  EXPECT_EQ(":null:", Tcl("/sys/share/rsrc/skins/test.getsound ButtonClick"));
  Tcl("/sys/share/rsrc/skins/test.setwindowborder 0.01 0.02 0.03 0.04");
  EXPECT_EQ("0.01 0.02 0.03 0.04", Tcl("/sys/share/rsrc/skins/test.getwindowborder"));
}

}  // namespace
}  // namespace guitest
