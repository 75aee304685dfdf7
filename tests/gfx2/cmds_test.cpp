// The script commands of "zgfxserver2", dispatched by name like a script does.
#include <cmath>
#include <limits>

#include "gfx_fixture.h"
#include "util/zhashlist.h"

namespace gfxtest {
namespace {

// Short alias used to reach the server's enum values and feature-set constants.
typedef zGfxServer2 G;

class GfxCmdsTest : public GfxTest {};

TEST_F(GfxCmdsTest, TheCommandTableHasTwentyCommandsInOrder) {
  const struct {
    const char* proto;
    zFourCC id;
  } expected[] = {
      {"v_setdisplaymode_ssiiiib", Z_FOURCC('S', 'D', 'M', 'D')},
      {"ssiiiib_getdisplaymode_v", Z_FOURCC('G', 'D', 'M', 'D')},
      {"b_opendisplay_v", Z_FOURCC('O', 'D', 'S', 'P')},
      {"v_closedisplay_v", Z_FOURCC('C', 'D', 'S', 'P')},
      {"s_getfeatureset_v", Z_FOURCC('G', 'F', 'T', 'S')},
      {"b_savescreenshot_s", Z_FOURCC('S', 'S', 'C', 'S')},
      {"v_setscissorrect_ffff", Z_FOURCC('S', 'S', 'C', 'R')},
      {"ffff_getscissorrect_v", Z_FOURCC('G', 'S', 'C', 'R')},
      {"v_setcursorvisibility_s", Z_FOURCC('S', 'C', 'V', 'S')},
      {"v_setmousecursor_sii", Z_FOURCC('S', 'M', 'C', 'S')},
      {"v_seticon_s", Z_FOURCC('S', 'I', 'C', 'O')},
      {"v_setgamma_f", Z_FOURCC('S', 'E', 'T', 'G')},
      {"f_getgamma_v", Z_FOURCC('G', 'E', 'T', 'G')},
      {"v_setbrightness_f", Z_FOURCC('S', 'E', 'T', 'B')},
      {"f_getbrightness_v", Z_FOURCC('G', 'E', 'T', 'B')},
      {"v_setcontrast_f", Z_FOURCC('S', 'E', 'T', 'C')},
      {"f_getcontrast_v", Z_FOURCC('G', 'E', 'T', 'C')},
      {"v_adjustgamma_v", Z_FOURCC('A', 'D', 'J', 'G')},
      {"v_restoregamma_v", Z_FOURCC('R', 'E', 'S', 'G')},
      {"v_setskipmsgloop_b", Z_FOURCC('S', 'S', 'M', 'L')},
  };
  // The class is found by its script name and reports the proper name and superclass separately.
  zClass* cl = ks->FindClass("zgfxserver2");
  ASSERT_NE(nullptr, cl);
  EXPECT_STREQ("zGfxServer2", cl->GetProperName());
  EXPECT_STREQ("zroot", cl->GetSuperClass()->GetName());
  int i = 0;
  // Commands are walked in list order. Each prototype reads output_name_input, with v for none and
  // s, i, b, f for string, int, bool and float arguments.
  for (zHashNode* n = cl->GetCmdList()->GetHead(); n; n = n->GetSucc(), i++) {
    // Stops the loop before an extra command could index past the 20 expected entries.
    ASSERT_LT(i, 20);
    zCmdProto* proto = static_cast<zCmdProto*>(n);
    EXPECT_STREQ(expected[i].proto, proto->GetProtoDef());
    EXPECT_EQ(expected[i].id, proto->GetId()) << expected[i].proto;
  }
  EXPECT_EQ(20, i);
}

TEST_F(GfxCmdsTest, SetDisplayModeBuildsTheModeWithDialogBoxModeAndIcon) {
  // Arguments go in prototype order: title, type name, x, y, width, height, vertical sync.
  ScriptCmd(gfx, "setdisplaymode").S("Jovar").S("windowed").I(10).I(20).I(800).I(600).B(false).Run();
  EXPECT_STREQ("Jovar", gfx->mode.GetWindowTitle());
  EXPECT_EQ(zDisplayMode2::Windowed, gfx->mode.GetType());
  EXPECT_EQ(10, gfx->mode.GetXPos());
  EXPECT_EQ(20, gfx->mode.GetYPos());
  EXPECT_EQ(800, gfx->mode.GetWidth());
  EXPECT_EQ(600, gfx->mode.GetHeight());
  EXPECT_FALSE(gfx->mode.GetVerticalSync());
  // Dialog box mode and the "Icon" icon are not among the arguments, so the command sets them
  // itself.
  EXPECT_TRUE(gfx->mode.GetDialogBoxMode());
  EXPECT_STREQ("Icon", gfx->mode.GetIcon());

  // The getter returns the same seven values in the same order; each Out() read takes the next
  // one.
  ScriptCmd get(gfx, "getdisplaymode");
  get.Run();
  EXPECT_STREQ("Jovar", get.Out()->GetS());
  EXPECT_STREQ("windowed", get.Out()->GetS());
  EXPECT_EQ(10, get.Out()->GetI());
  EXPECT_EQ(20, get.Out()->GetI());
  EXPECT_EQ(800, get.Out()->GetI());
  EXPECT_EQ(600, get.Out()->GetI());
  EXPECT_FALSE(get.Out()->GetB());

  // Type names match exactly; the capitalised "Windowed" and unknown names fall back to Fullscreen
  // rather than failing.
  const struct {
    const char* name;
    zDisplayMode2::Type type;
  } types[] = {{"alwaysontop", zDisplayMode2::AlwaysOnTop},
               {"childwindow", zDisplayMode2::ChildWindow},
               {"fullscreen", zDisplayMode2::Fullscreen},
               {"Windowed", zDisplayMode2::Fullscreen},
               {"anything", zDisplayMode2::Fullscreen}};
  for (const auto& t : types) {
    ScriptCmd(gfx, "setdisplaymode").S("t").S(t.name).I(0).I(0).I(640).I(480).B(true).Run();
    EXPECT_EQ(t.type, gfx->mode.GetType()) << t.name;
  }
}

TEST_F(GfxCmdsTest, SetDisplayModeRefusesSizesAndPositionsOutOfRange) {
  ScriptCmd(gfx, "setdisplaymode").S("ok").S("windowed").I(0).I(0).I(640).I(480).B(true).Run();
  // Each row is x, y, width, height: zero or negative sizes, a width of 70000, a negative x and a
  // y of 65536, past the unsigned 16-bit position range.
  const int bad[][4] = {{0, 0, 0, 480}, {0, 0, 640, 0}, {0, 0, -640, 480}, {0, 0, 70000, 480}, {-1, 0, 640, 480},
                        {0, 65536, 640, 480}};
  for (const auto& b : bad) {
    // The log is cleared so each row's own refusal message is searched.
    log.text.clear();
    ScriptCmd(gfx, "setdisplaymode").S("bad").S("windowed").I(b[0]).I(b[1]).I(b[2]).I(b[3]).B(true).Run();
    // A refused call leaves the whole earlier mode in place, shown by the title still being "ok".
    EXPECT_STREQ("ok", gfx->mode.GetWindowTitle()) << b[2] << "x" << b[3];
    EXPECT_NE(std::string::npos, log.text.find("zgfxserver2.setdisplaymode: invalid")) << log.text;
  }
}

TEST_F(GfxCmdsTest, SetIconChangesOnlyTheIcon) {
  ScriptCmd(gfx, "setdisplaymode").S("Title").S("alwaysontop").I(1).I(2).I(320).I(200).B(true).Run();
  ScriptCmd(gfx, "seticon").S("MyIcon").Run();
  EXPECT_STREQ("MyIcon", gfx->mode.GetIcon());
  EXPECT_STREQ("Title", gfx->mode.GetWindowTitle());
  EXPECT_EQ(zDisplayMode2::AlwaysOnTop, gfx->mode.GetType());
  EXPECT_EQ(320, gfx->mode.GetWidth());
}

TEST_F(GfxCmdsTest, DisplayFeatureSetAndScreenshotCommands) {
  ScriptCmd open(gfx, "opendisplay");
  open.Run();
  EXPECT_TRUE(open.Out()->GetB());
  EXPECT_TRUE(gfx->IsDisplayOpen());
  ScriptCmd(gfx, "closedisplay").Run();
  EXPECT_FALSE(gfx->IsDisplayOpen());

  // The feature set is written straight into the test server; the command only reports its name.
  gfx->featureSet = G::dx8sb;
  ScriptCmd fs(gfx, "getfeatureset");
  fs.Run();
  EXPECT_STREQ("dx8sb", fs.Out()->GetS());

  ScriptCmd(gfx, "savescreenshot").S("home:shot.png").Run();
  EXPECT_EQ("home:shot.png", gfx->lastScreenshot);
  // An empty file name is ignored and leaves the last screenshot path unchanged.
  ScriptCmd(gfx, "savescreenshot").S("").Run();
  EXPECT_EQ("home:shot.png", gfx->lastScreenshot);

  ScriptCmd(gfx, "setskipmsgloop").B(true).Run();
  EXPECT_TRUE(gfx->skipMsgLoop);
}

TEST_F(GfxCmdsTest, ScissorRectRoundTripsAndIsKeptInsideTheTarget) {
  ScriptCmd(gfx, "setscissorrect").F(0.1f).F(0.2f).F(0.7f).F(0.9f).Run();
  ScriptCmd get(gfx, "getscissorrect");
  get.Run();
  EXPECT_FLOAT_EQ(0.1f, get.Out()->GetF());
  EXPECT_FLOAT_EQ(0.2f, get.Out()->GetF());
  EXPECT_FLOAT_EQ(0.7f, get.Out()->GetF());
  EXPECT_FLOAT_EQ(0.9f, get.Out()->GetF());

  // Components are clamped into 0..1: -0.5 becomes 0 and 3.0 becomes 1.
  ScriptCmd(gfx, "setscissorrect").F(-0.5f).F(0.0f).F(1.0f).F(3.0f).Run();
  EXPECT_TRUE(gfx->GetScissorRect() == rectangle(vector2(0, 0), vector2(1, 1)));

  const float nan = std::numeric_limits<float>::quiet_NaN();
  // With a NaN component the stored rectangle still compares equal to the unit rectangle, so the
  // NaN reaches no field.
  ScriptCmd(gfx, "setscissorrect").F(0.0f).F(nan).F(1.0f).F(1.0f).Run();
  EXPECT_TRUE(gfx->GetScissorRect() == rectangle(vector2(0, 0), vector2(1, 1)));
}

TEST_F(GfxCmdsTest, CursorCommands) {
  const struct {
    const char* name;
    G::CursorVisibility v;
  } cases[] = {{"none", G::None}, {"custom", G::Custom}, {"system", G::System}};
  for (const auto& c : cases) {
    // The dirty flag is cleared first so that each visibility change is seen to set it again.
    gfx->ClearCursorDirty();
    ScriptCmd(gfx, "setcursorvisibility").S(c.name).Run();
    EXPECT_EQ(c.v, gfx->GetCursorVisibility());
    EXPECT_TRUE(gfx->IsCursorDirty());
  }
  // Visibility names are case sensitive, and an unknown one ends the process instead of falling
  // back the way display mode types do.
  EXPECT_DEATH(ScriptCmd(gfx, "setcursorvisibility").S("Custom").Run(), "setcursorvisibility: invalid string 'Custom'");

  gfx->ClearCursorDirty();
  ScriptCmd(gfx, "setmousecursor").S("textures:System/cursor.dds").I(2).I(5).Run();
  EXPECT_STREQ("textures:System/cursor.dds", gfx->GetMouseCursor().GetFilename());
  EXPECT_EQ(2, gfx->GetMouseCursor().GetHotspotX());
  EXPECT_EQ(5, gfx->GetMouseCursor().GetHotspotY());
  EXPECT_TRUE(gfx->IsCursorDirty());
  // An empty file name leaves the cursor with a null file name, not an empty string.
  ScriptCmd(gfx, "setmousecursor").S("").I(0).I(0).Run();
  EXPECT_EQ(nullptr, gfx->GetMouseCursor().GetFilename());
}

TEST_F(GfxCmdsTest, GammaCommandsStoreCheckedValuesAndApplyThemOnRequest) {
  const struct {
    const char* set;
    const char* get;
    float value;
  } cases[] = {{"setgamma", "getgamma", 1.8f}, {"setbrightness", "getbrightness", 0.4f}, {"setcontrast", "getcontrast", 0.6f}};
  // Each pair is set, read back, then given infinity, which must leave the first value in place.
  for (const auto& c : cases) {
    ScriptCmd(gfx, c.set).F(c.value).Run();
    ScriptCmd get(gfx, c.get);
    get.Run();
    EXPECT_FLOAT_EQ(c.value, get.Out()->GetF()) << c.set;
    // Values that would make the ramp meaningless are refused.
    ScriptCmd(gfx, c.set).F(std::numeric_limits<float>::infinity()).Run();
    ScriptCmd again(gfx, c.get);
    again.Run();
    EXPECT_FLOAT_EQ(c.value, again.Out()->GetF()) << c.set;
  }
  // Zero and negative gamma are refused as well, so the stored value stays 1.8.
  ScriptCmd(gfx, "setgamma").F(0.0f).Run();
  ScriptCmd(gfx, "setgamma").F(-1.0f).Run();
  EXPECT_FLOAT_EQ(1.8f, gfx->GetGamma());
  // The call counters belong to the test server; setting values applies nothing until adjustgamma
  // runs.
  EXPECT_EQ(0, gfx->adjustGammaCalls);  // storing applies nothing

  ScriptCmd(gfx, "adjustgamma").Run();
  ScriptCmd(gfx, "restoregamma").Run();
  EXPECT_EQ(1, gfx->adjustGammaCalls);
  EXPECT_EQ(1, gfx->restoreGammaCalls);
}

TEST_F(GfxCmdsTest, TheBaseClassCommandsThatNeedADeviceAreFatal) {
  // The fixture's server is released so that a plain base-class object can be created at the same
  // path.
  gfx->Release();
  gfx = nullptr;
  G* base = static_cast<G*>(ks->New("zgfxserver2", "/sys/servers/gfx"));
  ScriptCmd fs(base, "getfeatureset");
  fs.Run();
  // Without a device the base class reports "invalid" for its feature set, but getdisplaymode
  // reaches a pure virtual and dies.
  EXPECT_STREQ("invalid", fs.Out()->GetS());
  EXPECT_DEATH(ScriptCmd(base, "getdisplaymode").Run(), "zGfxServer2: Pure virtual function called!");
  base->Release();
}

}  // namespace
}  // namespace gfxtest
