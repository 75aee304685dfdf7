// The system information and display adjustment windows: the fourteen lines
// (paths, time, counts and MBytes) and a loaded texture raising the texture
// line; the eleven variables created with the table's defaults, slider moves
// writing them, "Reset" restoring what was found at showing, and the noise
// values' reset defaults.
#include <cstdio>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "gfx2/zgfxserver2.h"
#include "gfx2/ztexture2.h"
#include "gui/zguisystemwindows.h"
#include "gui_scenetool_fixture.h"
#include "kernel/zfileserver2.h"
#include "resource/zresourceserver.h"
#include "variable/zvariableserver.h"

namespace guitest {
namespace {

// The system information tests use the scene-tool window fixture as it stands.
class GuiSystemInfoTest : public SceneToolWindowTest {};

// This builds the expected texture line from the resource server's count and bytes. The byte count
// is divided by 1048576 and shown with three decimals, so 524288 bytes give "0.500 MBytes".
std::string TextureLine(zResourceServer* rs) {
  char buf[128];
  std::snprintf(buf, sizeof(buf), "Number of Textures:\t%d (%.3f MBytes)", rs->GetNumResources(zResource::Texture),
                double(rs->GetResourceByteSize(zResource::Texture)) / 1048576.0);
  return buf;
}

TEST_F(GuiSystemInfoTest, FourteenLinesOfPathsTimeAndResources) {
  zFileServer2* fs = zFileServer2::Instance();
  // "meshes" is an assign relative to "proj". The mesh line therefore shows the resolved path
  // "/srv/project/data/meshes", and both paths are shown without their trailing slash.
  fs->SetAssign("proj", "/srv/project/");
  fs->SetAssign("meshes", "proj:data/meshes/");
  auto* w = OpenByTcl<zGuiSystemInfoWindow>("zguisysteminfowindow");
  ASSERT_NE(nullptr, w);
  EXPECT_STREQ("System Information", w->GetTitle());
  // The time 2.5 is shown with four decimals as "2.5000".
  SetTime(2.5);
  Idle();
  const std::vector<std::string> lines = Lines(w->GetTextView());
  ASSERT_EQ(14u, lines.size());
  EXPECT_EQ(std::string("Home Directory:\t\t") + fs->ManglePath("home:").Get(), lines[0]);
  EXPECT_EQ(std::string("User Directory:\t\t") + fs->ManglePath("user:").Get(), lines[1]);
  EXPECT_EQ("Project Directory:\t/srv/project", lines[2]);
  EXPECT_EQ(std::string("Texture Directory:\t") + fs->ManglePath("textures:").Get(), lines[3]);
  EXPECT_EQ("Mesh Directory:\t\t/srv/project/data/meshes", lines[4]);
  EXPECT_EQ(std::string("Shader Directory:\t") + fs->ManglePath("shaders:").Get(), lines[5]);
  EXPECT_EQ("Zolvan Time:\t\t2.5000", lines[6]);
  char buf[128];
  std::snprintf(buf, sizeof(buf), "Number of Meshes:\t%d (%.3f MBytes)", rs->GetNumResources(zResource::Mesh),
                double(rs->GetResourceByteSize(zResource::Mesh)) / 1048576.0);
  EXPECT_EQ(buf, lines[7]);
  EXPECT_EQ(TextureLine(rs), lines[8]);
  std::snprintf(buf, sizeof(buf), "Number of Shaders:\t%d", rs->GetNumResources(zResource::Shader));
  EXPECT_EQ(buf, lines[9]);
  // The animation and sound lines are expected at zero because nothing in this test creates those
  // resources.
  EXPECT_EQ("Number of Animations:\t0 (0.000 MBytes)", lines[10]);
  std::snprintf(buf, sizeof(buf), "Number of Fonts:\t%d", rs->GetNumResources(zResource::Font));
  EXPECT_EQ(buf, lines[11]);
  EXPECT_EQ("Num Sound Resources:\t0 (0.000 MBytes)", lines[12]);
  EXPECT_EQ("Num Sound Instances:\t0", lines[13]);
  // The GUI server makes its own fonts when it opens, so the font count is at least one.
  EXPECT_GE(rs->GetNumResources(zResource::Font), 1) << "the GUI's fonts are counted";
}

// The texture line is read after each Idle. It goes up by one texture and 0.5 MBytes when a
// texture loads, and back down when that texture is released.
TEST_F(GuiSystemInfoTest, LoadingATextureRaisesTheTextureLineByItsBytes) {
  auto* w = OpenByTcl<zGuiSystemInfoWindow>("zguisysteminfowindow");
  ASSERT_NE(nullptr, w);
  Idle();
  const int count = rs->GetNumResources(zResource::Texture);
  const int bytes = rs->GetResourceByteSize(zResource::Texture);
  EXPECT_EQ(TextureLine(rs), Lines(w->GetTextView()).at(8));

  // A 512 x 256 texture of 4 bytes a pixel, one level: 0.5 MBytes.
  zTexture2* tex = gfx->NewTexture("sysinfo_test_texture");
  ASSERT_NE(nullptr, tex);
  tex->SetUsage(zTexture2::CreateEmpty);
  tex->SetType(zTexture2::TEXTURE_2D);
  tex->SetFormat(zTexture2::A8R8G8B8);
  tex->SetWidth(512);
  tex->SetHeight(256);
  tex->SetNumMipLevels(1);
  // On failure the message shows the log text collected by the fixture.
  ASSERT_TRUE(tex->Load()) << log.text;
  ASSERT_EQ(512 * 256 * 4, tex->GetByteSize());
  Idle();
  char buf[128];
  std::snprintf(buf, sizeof(buf), "Number of Textures:\t%d (%.3f MBytes)", count + 1, double(bytes) / 1048576.0 + 0.5);
  EXPECT_EQ(buf, Lines(w->GetTextView()).at(8));
  // After the release and the next Idle the line shows the count and bytes recorded before
  // loading.
  tex->Release();
  Idle();
  std::snprintf(buf, sizeof(buf), "Number of Textures:\t%d (%.3f MBytes)", count, double(bytes) / 1048576.0);
  EXPECT_EQ(buf, Lines(w->GetTextView()).at(8));
}

// vs is taken from the variable server's instance after the base set-up has succeeded.
class GuiAdjustDisplayTest : public SceneToolWindowTest {
 protected:
  void SetUp() override {
    SceneToolWindowTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    vs = zVariableServer::Instance();
  }
  // This looks the name up in the global variable context. It gives nullptr while no global
  // variable of that name exists, which the first adjust-display test relies on.
  zVariable* Global(const char* name) {
    return vs->GetGlobalVariableContext().GetVariable(vs->GetVariableHandleByName(name));
  }
  // F and V add a failed expectation and return -1 values when the variable is missing, so a
  // missing variable can never pass as a real value.
  float F(const char* name) {
    zVariable* v = Global(name);
    EXPECT_NE(nullptr, v) << name;
    return v ? v->GetFloat() : -1.0f;
  }
  vector4 V(const char* name) {
    zVariable* v = Global(name);
    EXPECT_NE(nullptr, v) << name;
    return v ? v->GetVector4() : vector4(-1, -1, -1, -1);
  }
  zGuiAdjustDisplayWindow* Open() { return OpenByTcl<zGuiAdjustDisplayWindow>("zguiadjustdisplaywindow"); }
  zVariableServer* vs = nullptr;
};

// Before opening, none of the NumVars variables exists. After opening, the window shows the
// table's defaults and writes all eleven variables.
TEST_F(GuiAdjustDisplayTest, WithNoVariablesTheDefaultsAreShownAndAllElevenCreated) {
  for (int v = 0; v < zGuiAdjustDisplayWindow::NumVars; v++) {
    ASSERT_EQ(nullptr, Global(zGuiAdjustDisplayWindow::VarName(v)));
  }
  zGuiAdjustDisplayWindow* w = Open();
  ASSERT_NE(nullptr, w);
  EXPECT_STREQ("Display Adjustments", w->GetTitle());
  using W = zGuiAdjustDisplayWindow;
  struct Shown {
    int widget;
    float value;
  };
  // These are the defaults shown: saturation and the three HDR rows at 1, focus distance and noise
  // intensity at 0, and noise scale and frequency at 100.
  for (const Shown& s : {Shown{W::Saturate, 1}, Shown{W::HdrBloomIntensity, 1}, Shown{W::HdrBrightPassThreshold, 1},
                         Shown{W::HdrBrightPassOffset, 1}, Shown{W::FocusDist, 0}, Shown{W::NoiseIntensity, 0},
                         Shown{W::NoiseScale, 100}, Shown{W::NoiseFreq, 100}}) {
    EXPECT_FLOAT_EQ(s.value, w->GetSlider(s.widget)->GetValue()) << w->GetSlider(s.widget)->GetName();
  }
  EXPECT_EQ(vector4(1, 1, 1, 1), w->GetColorGroup(W::Balance)->GetColor());
  EXPECT_EQ(vector4(0, 0, 0, 0), w->GetColorGroup(W::FogColor)->GetColor());
  // Laid out: all eleven written.
  for (int v = 0; v < W::NumVars; v++) EXPECT_NE(nullptr, Global(W::VarName(v))) << W::VarName(v);
  EXPECT_FLOAT_EQ(1.0f, F("Saturation"));
  EXPECT_EQ(vector4(1, 1, 1, 1), V("Balance"));
  EXPECT_FLOAT_EQ(1.0f, F("HdrBloomScale"));
  EXPECT_FLOAT_EQ(1.0f, F("HdrBrightPassThreshold"));
  EXPECT_FLOAT_EQ(1.0f, F("HdrBrightPassOffset"));
  const vector4 fog = V("FogColor");
  // The fog colour is checked exactly, one component at a time, against 0.
  EXPECT_EQ(0.0f, fog.x);
  EXPECT_EQ(0.0f, fog.y);
  EXPECT_EQ(0.0f, fog.z);
  EXPECT_EQ(0.0f, fog.w);
  EXPECT_FLOAT_EQ(0.0f, F("NoiseIntensity"));
  EXPECT_FLOAT_EQ(100.0f, F("NoiseScale"));
  EXPECT_FLOAT_EQ(100.0f, F("NoiseFrequency"));
  // The rows' names and texts, and the window's height from the rows and the button.
  EXPECT_STREQ("HdrBrightPassThresholdSlider", w->GetSlider(W::HdrBrightPassThreshold)->GetName());
  EXPECT_STREQ("Fog Far", w->GetSlider(W::FogFar)->GetLeftText());
  EXPECT_STREQ("%.2f", w->GetSlider(W::FocusLength)->GetRightText());
  EXPECT_EQ(1, w->GetSlider(W::NoiseFreq)->GetDisplayFormat());
  const float rowH = w->GetWidget(W::Saturate)->GetMinSize().y;
  const float buttonH = gui->ComputeScreenSpaceBrushSize("button_n").y;
  // The height is thirteen rows, each a row height plus a 0.005 gap, plus two button heights and
  // four more gaps. With row height h and button height b it is 13 * (0.005 + h) + 2 * b + 0.02,
  // and the width is 0.5.
  EXPECT_NEAR(13 * (0.005f + rowH) + 2 * buttonH + 4 * 0.005f, w->GetRect().Height(), 1e-5f);
  EXPECT_NEAR(0.5f, w->GetRect().Width(), 1e-6f);
}

// Fog Near and Fog Far write the x and y of "FogDistances", and z and w stay 0. The Fog Far right
// label shows 500 as "500.0".
TEST_F(GuiAdjustDisplayTest, MovingFogFarWritesTheFogDistancesWithFogNear) {
  zGuiAdjustDisplayWindow* w = Open();
  ASSERT_NE(nullptr, w);
  w->GetSlider(zGuiAdjustDisplayWindow::FogNear)->SetValue(10.0f);
  Idle();
  w->GetSlider(zGuiAdjustDisplayWindow::FogFar)->SetValue(500.0f);
  Idle();
  const vector4 d = V("FogDistances");
  EXPECT_NEAR(10.0f, d.x, 1e-4f);
  EXPECT_NEAR(500.0f, d.y, 1e-3f);
  EXPECT_EQ(0.0f, d.z);
  EXPECT_EQ(0.0f, d.w);
  EXPECT_STREQ("500.0", w->GetSlider(zGuiAdjustDisplayWindow::FogFar)->GetRightLabel()->GetText());
}

TEST_F(GuiAdjustDisplayTest, ResetRestoresTheValuesFoundAtShowingAndMovesTheSliders) {
  // These variables are set before opening, so they are the values the window finds at showing.
  // CameraFocus x and y feed the focus distance and length sliders.
  vs->SetFloatVariable(vs->GetVariableHandleByName("Saturation"), 2.0f);
  vs->SetVectorVariable(vs->GetVariableHandleByName("FogColor"), vector4(0.5f, 0.25f, 0, 1));
  vs->SetVectorVariable(vs->GetVariableHandleByName("CameraFocus"), vector4(20, 300, 0, 0));
  zGuiAdjustDisplayWindow* w = Open();
  ASSERT_NE(nullptr, w);
  using W = zGuiAdjustDisplayWindow;
  EXPECT_FLOAT_EQ(2.0f, w->GetSlider(W::Saturate)->GetValue());
  EXPECT_FLOAT_EQ(20.0f, w->GetSlider(W::FocusDist)->GetValue());
  EXPECT_FLOAT_EQ(300.0f, w->GetSlider(W::FocusLength)->GetValue());
  EXPECT_EQ(vector4(0.5f, 0.25f, 0, 1), w->GetColorGroup(W::FogColor)->GetColor());
  // Changed through the sliders: written, the reset values stay.
  w->GetSlider(W::Saturate)->SetValue(4.0f);
  w->GetSlider(W::NoiseScale)->SetValue(50.0f);
  w->GetSlider(W::FocusDist)->SetValue(60.0f);
  Idle();
  EXPECT_NEAR(4.0f, F("Saturation"), 1e-5f);
  EXPECT_NEAR(50.0f, F("NoiseScale"), 1e-4f);
  EXPECT_NEAR(60.0f, V("CameraFocus").x, 1e-4f);
  // Moving the sliders writes the variables, but the reset value stays at the 2 found at showing.
  EXPECT_FLOAT_EQ(2.0f, w->GetResetValue(W::VarSaturation).x);

  ClickCentre(w->GetWidget(W::ResetButton));
  EXPECT_FLOAT_EQ(2.0f, F("Saturation"));
  EXPECT_EQ(vector4(20, 300, 0, 0), V("CameraFocus"));
  EXPECT_EQ(vector4(0.5f, 0.25f, 0, 1), V("FogColor"));
  // Not there at showing: the noise values go back to the table's defaults.
  EXPECT_FLOAT_EQ(100.0f, F("NoiseScale"));
  EXPECT_FLOAT_EQ(100.0f, F("NoiseFrequency"));
  EXPECT_FLOAT_EQ(0.0f, F("NoiseIntensity"));
  // The sliders moved back.
  EXPECT_FLOAT_EQ(2.0f, w->GetSlider(W::Saturate)->GetValue());
  EXPECT_FLOAT_EQ(20.0f, w->GetSlider(W::FocusDist)->GetValue());
  EXPECT_FLOAT_EQ(100.0f, w->GetSlider(W::NoiseScale)->GetValue());
  Idle();
  // After Reset the sliders are back, and the next Idle shows saturation as "2.00".
  EXPECT_STREQ("2.00", w->GetSlider(W::Saturate)->GetRightLabel()->GetText());
  EXPECT_NEAR(2.0f, F("Saturation"), 1e-5f);
}

// Opened with none of the variables, the window shows the table's defaults and writes them: Reset after changing
// every row brings back exactly what the window opened with (HDR intensity, threshold and offset 1, not 0).
TEST_F(GuiAdjustDisplayTest, ResetWithNoVariablesAtOpeningRestoresTheDefaultsTheWindowOpenedWith) {
  using W = zGuiAdjustDisplayWindow;
  W* w = Open();
  ASSERT_NE(nullptr, w);
  Idle();
  vector4 opened[W::NumVars];
  // This takes a snapshot of all eleven variables just after the window has written its defaults.
  // It is the state Reset must bring back.
  for (int v = 0; v < W::NumVars; v++) opened[v] = vs->GetVectorVariable(vs->GetVariableHandleByName(W::VarName(v)));
  struct Change {
    int widget;
    float value;
  };
  const Change changes[] = {{W::Saturate, 3.0f},     {W::HdrBloomIntensity, 4.0f}, {W::HdrBrightPassThreshold, 2.5f},
                            {W::HdrBrightPassOffset, 0.5f}, {W::FogNear, 20.0f},  {W::FogFar, 300.0f},
                            {W::FocusDist, 40.0f},   {W::FocusLength, 500.0f},     {W::NoiseIntensity, 0.5f},
                            {W::NoiseScale, 20.0f},  {W::NoiseFreq, 30.0f}};
  // Every slider row and both colour groups are changed before Reset.
  for (const Change& c : changes) w->GetSlider(c.widget)->SetValue(c.value);
  w->GetColorGroup(W::Balance)->SetColor(vector4(2, 1, 0.5f, 1));
  w->GetColorGroup(W::FogColor)->SetColor(vector4(0.25f, 0.5f, 0.75f, 1));
  Idle();
  for (const Change& c : changes) {
    EXPECT_NEAR(c.value, w->GetSlider(c.widget)->GetValue(), 1e-3f) << w->GetSlider(c.widget)->GetName();
  }
  EXPECT_NEAR(4.0f, F("HdrBloomScale"), 1e-4f) << "the change was written";

  ClickCentre(w->GetWidget(W::ResetButton));
  Idle();
  for (int v = 0; v < W::NumVars; v++) {
    const vector4 now = vs->GetVectorVariable(vs->GetVariableHandleByName(W::VarName(v)));
    EXPECT_EQ(opened[v], now) << W::VarName(v);
  }
  // The HDR values and saturation come back to 1, not 0, both in the variables and on the sliders.
  for (const char* hdr : {"HdrBloomScale", "HdrBrightPassThreshold", "HdrBrightPassOffset", "Saturation"}) {
    EXPECT_FLOAT_EQ(1.0f, F(hdr)) << hdr;
  }
  EXPECT_EQ(vector4(1, 1, 1, 1), V("Balance"));
  for (int i : {W::Saturate, W::HdrBloomIntensity, W::HdrBrightPassThreshold, W::HdrBrightPassOffset}) {
    EXPECT_FLOAT_EQ(1.0f, w->GetSlider(i)->GetValue()) << w->GetSlider(i)->GetName();
  }
}

// The fog colour is held against the sky only from a change of the Fog Color row to Reset: opening the window,
// changing another row (which writes the colour read at opening) or reopening it does not hold it.
TEST_F(GuiAdjustDisplayTest, AFogColorChangedHereIsHeldUntilReset) {
  using W = zGuiAdjustDisplayWindow;
  // The fog colour is held only after the Fog Color row itself changes. Opening the window or
  // changing another row does not hold it. The hold survives hiding and reopening, and Reset
  // clears it.
  const zVariable::Handle fog = vs->GetVariableHandleByName("FogColor");
  vs->SetVectorVariable(fog, vector4(0.3f, 0.4f, 0.5f, 1));
  W* w = Open();
  ASSERT_NE(nullptr, w);
  Idle();
  EXPECT_FALSE(vs->IsGlobalHeld(fog)) << "opened";
  w->GetSlider(W::Saturate)->SetValue(2.0f);
  Idle();
  EXPECT_NEAR(2.0f, F("Saturation"), 1e-4f);
  EXPECT_FALSE(vs->IsGlobalHeld(fog)) << "another row changed";
  w->GetColorGroup(W::FogColor)->SetColor(vector4(0.8f, 0.1f, 0.1f, 1));
  Idle();
  EXPECT_EQ(vector4(0.8f, 0.1f, 0.1f, 1), V("FogColor"));
  EXPECT_TRUE(vs->IsGlobalHeld(fog)) << "Fog Color changed";
  w->Hide();
  Idle();
  w = Open();
  ASSERT_NE(nullptr, w);
  Idle();
  EXPECT_TRUE(vs->IsGlobalHeld(fog)) << "reopened on the held colour";
  ClickCentre(w->GetWidget(W::ResetButton));
  Idle();
  EXPECT_FALSE(vs->IsGlobalHeld(fog)) << "Reset";
}

TEST_F(GuiAdjustDisplayTest, TheNoiseResetValuesStartAtTheTablesDefaults) {
  using W = zGuiAdjustDisplayWindow;
  // The window is made by NewWindow with false and is not laid out. Its reset values already hold
  // the table's noise defaults (0, 100, 100), while Balance is still all zero and the saturation
  // handle is -1.
  auto* w = dynamic_cast<W*>(gui->NewWindow("zguiadjustdisplaywindow", false));
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(0.0f, w->GetResetValue(W::VarNoiseIntensity).x);
  EXPECT_EQ(100.0f, w->GetResetValue(W::VarNoiseScale).x);
  EXPECT_EQ(100.0f, w->GetResetValue(W::VarNoiseFrequency).x);
  EXPECT_EQ(vector4(0, 0, 0, 0), w->GetResetValue(W::VarBalance));
  EXPECT_EQ(-1, w->GetHandle(W::VarSaturation));
}

}  // namespace
}  // namespace guitest
