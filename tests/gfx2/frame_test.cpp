// The frame and scene protocol, brackets, lights, render targets, profilers
// and feature sets of the graphics server base class.
#include <functional>
#include <vector>

#include "gfx_fixture.h"
#include "kernel/zenv.h"
#include "kernel/ztimeserver.h"

namespace gfxtest {
namespace {

// G stands for the base class zGfxServer2 throughout this file, so the enum values and statics in
// these tests name the base class's members, not RecordingGfx's.
typedef zGfxServer2 G;

// Adds nothing to GfxTest, so every test gets its own kernel, resource server and RecordingGfx
// registered as the singleton.
class FrameTest : public GfxTest {};

// The two gamma counters come from RecordingGfx, which counts calls to them: OpenDisplay calls
// AdjustGamma once and CloseDisplay calls RestoreGamma once, with a whole frame and two scenes in
// between.
TEST_F(FrameTest, AFrameWithTwoScenesWalksThroughTheStates) {
  // The recording server created by the fixture is the instance that the base class hands out.
  EXPECT_EQ(gfx, G::Instance());
  EXPECT_TRUE(gfx->OpenDisplay());
  EXPECT_TRUE(gfx->IsDisplayOpen());
  EXPECT_EQ(1, gfx->adjustGammaCalls);

  EXPECT_TRUE(gfx->BeginFrame());
  EXPECT_TRUE(gfx->InBeginFrame());
  // BeginScene and EndScene may run more than once within one BeginFrame/EndFrame pair, and the
  // line and shape brackets open and close inside each scene.
  for (int scene = 0; scene < 2; scene++) {
    EXPECT_TRUE(gfx->BeginScene());
    EXPECT_TRUE(gfx->InBeginScene());
    gfx->BeginLines();
    EXPECT_TRUE(gfx->InBeginLines());
    gfx->EndLines();
    gfx->BeginShapes();
    // DrawShape is only legal between BeginShapes and EndShapes, as the violation table below
    // shows.
    gfx->DrawShape(G::Box, matrix44(), vector4(1, 1, 1, 1));
    gfx->EndShapes();
    EXPECT_FALSE(gfx->InBeginShapes());
    gfx->EndScene();
    EXPECT_FALSE(gfx->InBeginScene());
  }
  // PresentScene comes after the last EndScene; calling it inside a scene is fatal.
  gfx->PresentScene();
  gfx->EndFrame();
  EXPECT_FALSE(gfx->InBeginFrame());

  gfx->CloseDisplay();
  EXPECT_FALSE(gfx->IsDisplayOpen());
  EXPECT_EQ(1, gfx->restoreGammaCalls);
}

// The display is never opened here. BeginFrame still succeeds, but BeginScene returns false and
// the scene flag stays down, so PresentScene and EndFrame remain legal afterwards.
TEST_F(FrameTest, BeginSceneOnAClosedDisplayFailsAndLeavesTheSceneClosed) {
  ASSERT_TRUE(gfx->BeginFrame());
  // The light is added before the failing BeginScene, to show that the failure returns before the
  // light clearing that a successful BeginScene does.
  gfx->AddLight(zLight());
  EXPECT_FALSE(gfx->BeginScene());
  EXPECT_FALSE(gfx->InBeginScene());
  EXPECT_EQ(1, gfx->GetLightArray().Size());  // nothing was cleared either
  gfx->PresentScene();
  gfx->EndFrame();
}

// AddLight returns the new number of lights (1, then 2). The lights outlive EndScene and are only
// emptied by the next BeginScene.
TEST_F(FrameTest, EveryBeginSceneEmptiesTheLights) {
  gfx->OpenDisplay();
  gfx->BeginFrame();
  gfx->BeginScene();
  EXPECT_EQ(1, gfx->AddLight(zLight()));
  EXPECT_EQ(2, gfx->AddLight(zLight()));
  gfx->EndScene();
  EXPECT_EQ(2, gfx->GetLightArray().Size());
  gfx->BeginScene();
  EXPECT_EQ(0, gfx->GetLightArray().Size());
  gfx->EndScene();
  gfx->EndFrame();
  gfx->CloseDisplay();
}

// Each violated rule ends the program with the failed expression.
TEST_F(FrameTest, ProtocolViolationsAreFatalAssertions) {
  // Each case pairs the text of the failing assertion with a call sequence that reaches it from
  // the fixture's fresh state, doing any needed OpenDisplay or BeginFrame first.
  struct Violation {
    const char* expression;
    std::function<void()> run;
  };
  // A plain copy of the pointer, so that each lambda can capture it by value.
  G* g = gfx;
  const std::vector<Violation> cases = {
      {"!this->inBeginFrame", [g] { g->BeginFrame(); g->BeginFrame(); }},
      {"this->inBeginFrame", [g] { g->BeginScene(); }},
      {"this->inBeginFrame", [g] { g->EndFrame(); }},
      {"!this->inBeginScene", [g] { g->OpenDisplay(); g->BeginFrame(); g->BeginScene(); g->BeginScene(); }},
      {"this->inBeginScene", [g] { g->BeginFrame(); g->EndScene(); }},
      {"!this->inBeginScene", [g] { g->OpenDisplay(); g->BeginFrame(); g->BeginScene(); g->PresentScene(); }},
      {"!this->inBeginScene", [g] { g->OpenDisplay(); g->BeginFrame(); g->BeginScene(); g->EndFrame(); }},
      {"!this->inBeginScene",
       [g] { g->OpenDisplay(); g->BeginFrame(); g->BeginScene(); g->SetRenderTarget(0, nullptr); }},
      {"!this->displayOpen", [g] { g->OpenDisplay(); g->OpenDisplay(); }},
      {"this->displayOpen", [g] { g->CloseDisplay(); }},
      {"!this->inBeginLines", [g] { g->BeginLines(); g->BeginLines(); }},
      {"this->inBeginLines", [g] { g->EndLines(); }},
      {"!this->inBeginShapes", [g] { g->BeginShapes(); g->BeginShapes(); }},
      {"this->inBeginShapes", [g] { g->EndShapes(); }},
      {"this->inBeginShapes", [g] { g->DrawShape(G::Sphere, matrix44(), vector4()); }},
      {"!this->inDialogBoxMode", [g] { g->EnterDialogBoxMode(); g->EnterDialogBoxMode(); }},
      {"this->inDialogBoxMode", [g] { g->LeaveDialogBoxMode(); }},
      {"index >= 0", [g] { g->AddLight(zLight()); g->RemoveLight(-1); }},
  };
  // EXPECT_DEATH runs each lambda in a child process, so the server in this process keeps its
  // initial state for every case. The expression text becomes part of a regular expression; the
  // texts here contain no metacharacters, but one with parentheses would need escaping, as in the
  // tests that follow.
  for (const Violation& v : cases) {
    // The expected message is the assert banner, a newline, "expression: " and the expression. The
    // streamed expression names the failing case in the test output.
    EXPECT_DEATH(v.run(), std::string(kAssertBanner) + "\nexpression: " + v.expression + "\n") << v.expression;
  }
}

// Entering twice or leaving without entering is fatal (see the table above).
TEST_F(FrameTest, DialogBoxModeIsABracket) {
  gfx->EnterDialogBoxMode();
  EXPECT_TRUE(gfx->InDialogBoxMode());
  gfx->LeaveDialogBoxMode();
  EXPECT_FALSE(gfx->InDialogBoxMode());
}

// The range doubles as an identity tag, so a test can tell which light ended up in which slot.
zLight LightOf(zLight::LightType type, float range) {
  zLight l;
  l.SetType(type);
  l.SetRange(range);
  return l;
}

// RemovePointLights drops exactly the Point lights and keeps the others in their relative order.
// The cases include all points, none and an empty array.
TEST_F(FrameTest, RemovePointLightsKeepsTheOthersInOrder) {
  struct Case {
    std::vector<zLight::LightType> before;
    std::vector<zLight::LightType> after;
  };
  const zLight::LightType P = zLight::Point, D = zLight::Directional, S = zLight::Spot;
  const std::vector<Case> cases = {
      {{P, P, D, P}, {D}},
      {{D, P, S, P, P, D}, {D, S, D}},
      {{P, P, P}, {}},
      {{S, D}, {S, D}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty light array.
    gfx->ClearLights();
    float range = 1.0f;
    // The lights get ranges 1, 2, 3 and so on, in the order they are added.
    for (zLight::LightType t : c.before) gfx->AddLight(LightOf(t, range++));
    gfx->RemovePointLights();
    const zArray<zLight>& lights = gfx->GetLightArray();
    // ASSERT ends the case on a size mismatch before the loop below indexes past the array.
    ASSERT_EQ((int)c.after.size(), lights.Size());
    for (int i = 0; i < lights.Size(); i++) EXPECT_EQ(c.after[i], lights[i].GetType());
  }
  // The survivors are the lights themselves, not copies of another light.
  gfx->ClearLights();
  // The Point light has range 1 and the Directional light range 7. After removal, slot 0 must read
  // 7: the directional light itself moved down, rather than the first slot keeping the point
  // light's data under a new type.
  gfx->AddLight(LightOf(P, 1.0f));
  gfx->AddLight(LightOf(D, 7.0f));
  gfx->RemovePointLights();
  EXPECT_FLOAT_EQ(7.0f, gfx->GetLightArray()[0].GetRange());
}

TEST_F(FrameTest, RemoveLightMovesTheFollowingLightsDown) {
  // AddLight returns 1, 2, 3. Removing slot 0 shifts the lights with ranges 2 and 3 into slots 0
  // and 1.
  for (int i = 1; i <= 3; i++) EXPECT_EQ(i, gfx->AddLight(LightOf(zLight::Spot, (float)i)));
  gfx->RemoveLight(0);
  ASSERT_EQ(2, gfx->GetLightArray().Size());
  EXPECT_FLOAT_EQ(2.0f, gfx->GetLightArray()[0].GetRange());
  EXPECT_FLOAT_EQ(3.0f, gfx->GetLightArray()[1].GetRange());
}

// The server holds one count per render-target slot.
TEST_F(FrameTest, RenderTargetsHoldOneCountPerSlot) {
  // base is the count right after creation, which is the one reference the test owns.
  zResource* res = NewPlainResource("rt0", zResource::Texture);
  zTexture2* tex = As<zTexture2>(res);
  const int base = res->GetRefCount();

  gfx->SetRenderTarget(0, tex);
  EXPECT_EQ(base + 1, res->GetRefCount());
  EXPECT_EQ(tex, gfx->GetRenderTarget(0));
  gfx->SetRenderTarget(0, tex);  // the same texture again keeps its count
  EXPECT_EQ(base + 1, res->GetRefCount());
  // Counts are held per slot, not per texture: the same texture in slots 0 and 2 adds two.
  gfx->SetRenderTarget(2, tex);
  EXPECT_EQ(base + 2, res->GetRefCount());

  zResource* other = NewPlainResource("rt1", zResource::Texture);
  // Replacing slot 0 releases one count on res (base + 1 remains, from slot 2) and adds one to
  // other, which reads 2: the test's own reference plus the slot.
  gfx->SetRenderTarget(0, As<zTexture2>(other));
  EXPECT_EQ(base + 1, res->GetRefCount());
  EXPECT_EQ(2, other->GetRefCount());
  // Setting a slot to null releases the texture that was in it.
  gfx->SetRenderTarget(2, nullptr);
  EXPECT_EQ(base, res->GetRefCount());
  EXPECT_EQ(nullptr, gfx->GetRenderTarget(2));

  // A target still set when the server goes is released with it.
  gfx->Release();
  // Cleared so that TearDown does not release the server a second time.
  gfx = nullptr;
  // Releasing the server dropped the count that slot 0 still held on other.
  EXPECT_EQ(1, other->GetRefCount());
  other->Release();
  res->Release();
  // With the server gone, Instance asserts on the empty singleton.
  EXPECT_DEATH(G::Instance(), std::string(kAssertBanner) + "\nexpression: Singleton\n");
}

TEST_F(FrameTest, RenderTargetIndexOutsideTheSlotsIsFatal) {
  // MaxRenderTargets is one past the last valid slot. Both bounds are checked.
  EXPECT_DEATH(gfx->SetRenderTarget(G::MaxRenderTargets, nullptr), kAssertBanner);
  EXPECT_DEATH(gfx->SetRenderTarget(-1, nullptr), kAssertBanner);
}

// The same mesh serves as both vertex and index mesh. After the test drops its references, all
// three getters read null instead of a dangling pointer.
TEST_F(FrameTest, CurrentObjectsReadEmptyWhenTheirObjectDies) {
  zResource* shader = NewPlainResource("shd", zResource::Shader);
  zResource* mesh = NewPlainResource("mesh", zResource::Mesh);
  gfx->SetShader(As<zShader2>(shader));
  gfx->SetMesh(As<zMesh2>(mesh), As<zMesh2>(mesh));
  EXPECT_EQ(As<zShader2>(shader), gfx->GetShader());
  EXPECT_EQ(As<zMesh2>(mesh), gfx->GetIndexMesh());
  shader->Release();
  mesh->Release();
  EXPECT_EQ(nullptr, gfx->GetShader());
  EXPECT_EQ(nullptr, gfx->GetVertexMesh());
  EXPECT_EQ(nullptr, gfx->GetIndexMesh());
}

TEST_F(FrameTest, BeginFrameResetsTheGuiProfilers) {
  // Creating the server made the three GUI profiler variables under /sys/var.
  zEnv* env = dynamic_cast<zEnv*>(ks->Lookup("/sys/var/profGUI_BreakLines"));
  ASSERT_NE(nullptr, env);
  ASSERT_NE(nullptr, ks->Lookup("/sys/var/profGUI_GetTextExtent"));
  ASSERT_NE(nullptr, ks->Lookup("/sys/var/profGUI_DrawText"));

  zResource* font = NewPlainResource("font", zResource::Font);
  // BreakLines asserts that the font is valid, so the plain resource is marked Valid first.
  font->SetState(zResource::Valid);
  gfx->SetFont(As<zFont2>(font));
  zString out;
  // BreakLines publishes its accumulated time as a non-negative float in the variable looked up
  // above.
  gfx->BreakLines("a b c", rectangle(vector2(0, 0), vector2(1, 1)), out);
  EXPECT_EQ(zArg::Float, env->GetType());
  EXPECT_GE(env->GetF(), 0.0f);
  // BeginFrame sets the accumulated BreakLines time back to 0.
  gfx->BeginFrame();
  EXPECT_EQ(0.0, gfx->GetProfGUIBreakLines().GetAccumTime());
  gfx->EndFrame();
  // The font is set back to Unloaded before release, as BreakLinesTest's TearDown does too.
  font->SetState(zResource::Unloaded);
  font->Release();
}

// Only the five exact lowercase names parse. Case changes, a trailing space, the empty string,
// "dx10" and even "invalid" all give InvalidFeatureSet, while any value outside the five, and
// InvalidFeatureSet itself, print as "invalid".
TEST_F(FrameTest, FeatureSetNamesAreExactAndCaseSensitive) {
  const struct {
    const char* name;
    G::FeatureSet fs;
  } cases[] = {{"dx7", G::dx7}, {"dx8", G::dx8}, {"dx8sb", G::dx8sb}, {"dx9", G::dx9}, {"dx9flt", G::dx9flt}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.fs, G::StringToFeatureSet(c.name));
    EXPECT_STREQ(c.name, G::FeatureSetToString(c.fs));
  }
  for (const char* bad : {"DX9", "dx9 ", "", "dx10", "invalid"}) EXPECT_EQ(G::InvalidFeatureSet, G::StringToFeatureSet(bad));
  EXPECT_STREQ("invalid", G::FeatureSetToString((G::FeatureSet)5));
  EXPECT_STREQ("invalid", G::FeatureSetToString(G::InvalidFeatureSet));

  // The override starts out invalid. Setting it logs a line with the quoted feature set name.
  EXPECT_EQ(G::InvalidFeatureSet, gfx->GetFeatureSetOverride());
  gfx->SetFeatureSetOverride(G::dx8);
  EXPECT_EQ(G::dx8, gfx->GetFeatureSetOverride());
  EXPECT_NE(std::string::npos, log.text.find("zGfxServer2: set feature set override to 'dx8'\n"));
}

TEST_F(FrameTest, InitialStateAndStoredSettings) {
  // The defaults of a new server: system cursor marked dirty, lighting off, a generic device, font
  // scale 1 with a minimum height of 12, gamma 1, brightness and contrast 0.5, and a scissor
  // rectangle covering all of 0..1.
  EXPECT_EQ(G::System, gfx->GetCursorVisibility());
  EXPECT_TRUE(gfx->IsCursorDirty());
  EXPECT_EQ(G::Off, gfx->GetLightingType());
  EXPECT_EQ(G::GenericDevice, gfx->GetDeviceIdentifier());
  EXPECT_FLOAT_EQ(1.0f, gfx->GetFontScale());
  EXPECT_EQ(12, gfx->GetFontMinHeight());
  EXPECT_FLOAT_EQ(1.0f, gfx->GetGamma());
  EXPECT_FLOAT_EQ(0.5f, gfx->GetBrightness());
  EXPECT_FLOAT_EQ(0.5f, gfx->GetContrast());
  EXPECT_TRUE(gfx->GetScissorRect() == rectangle(vector2(0, 0), vector2(1, 1)));

  // GetHints returns the bit mask: setting MvpOnly to true gives exactly that bit, and false
  // clears it to 0.
  gfx->SetHint(G::MvpOnly, true);
  EXPECT_EQ(G::MvpOnly, gfx->GetHints());
  gfx->SetHint(G::MvpOnly, false);
  EXPECT_EQ(0, gfx->GetHints());

  zArray<vector4> planes;
  planes.Append(vector4(0, 1, 0, 2));
  gfx->SetClipPlanes(planes);
  planes.Append(vector4(1, 0, 0, 0));  // the server keeps its own copy
  ASSERT_EQ(1, gfx->GetClipPlanes().Size());
  EXPECT_FLOAT_EQ(2.0f, gfx->GetClipPlanes()[0].w);
  // An empty array removes all clip planes.
  gfx->SetClipPlanes(zArray<vector4>());
  EXPECT_EQ(0, gfx->GetClipPlanes().Size());

  // Clears the dirty flag first, so that the dirty flag seen below can only come from
  // SetCursorVisibility.
  gfx->ClearCursorDirty();
  gfx->SetCursorVisibility(G::Custom);
  EXPECT_EQ(G::Custom, gfx->GetCursorVisibility());
  EXPECT_TRUE(gfx->IsCursorDirty());
}

// The base class's defaults when no device class derives from it: null factories, a failing
// screenshot, a Trigger that returns true, and 0 depth bits, while some queries end the program
// with their own message.
TEST_F(FrameTest, TheBaseClassRefusesWhatOnlyADeviceCanDo) {
  // Only one server may exist: drop the recording one first.
  gfx->Release();
  // Cleared so that TearDown does not release the server again; only one server may exist at a
  // time.
  gfx = nullptr;
  // The base class was registered as "zgfxserver2" by the fixture's SetUp, which is what makes
  // creation by name work.
  G* base = static_cast<G*>(ks->New("zgfxserver2", "/sys/servers/basegfx"));
  EXPECT_EQ(G::InvalidFeatureSet, base->GetFeatureSet());
  EXPECT_EQ(nullptr, base->NewTexture("x"));
  EXPECT_EQ(nullptr, base->NewOcclusionQuery());
  EXPECT_FALSE(base->SaveScreenshot("shot.bmp"));
  EXPECT_TRUE(base->Trigger());
  EXPECT_EQ(0, base->GetNumDepthBits());
  // The parentheses in the third pattern are escaped because EXPECT_DEATH treats the message as a
  // regular expression.
  EXPECT_DEATH(base->GetDisplayMode(), "zGfxServer2: Pure virtual function called!");
  EXPECT_DEATH(base->SetWindowTitle("t"), "zGfxServer2: Pure virtual function called!");
  EXPECT_DEATH(base->AreVertexShadersEmulated(), "zGfxServer2::AreVertexShadersEmulated\\(\\) called!");
  // A second server while base still lives fails the singleton assertion.
  EXPECT_DEATH(ks->New("zgfxserver2", "/sys/servers/second"),
               std::string(kAssertBanner) + "\nexpression: 0 == Singleton\n");
  // This server is not the fixture's gfx, so the test releases it itself.
  base->Release();
}

// Profilers publish milliseconds measured with the time server's clock.
TEST_F(FrameTest, ProfilerPublishesIntervalsAndTotalsInMilliseconds) {
  zTimeServer* ts = zTimeServer::Instance();
  ASSERT_NE(nullptr, ts);
  // With a locked step of 0.25 s, each Trigger advances the clock by exactly that much, so one
  // Trigger between Start and Stop measures 250 ms.
  ts->LockDeltaT(0.25);  // the time moves only when triggered
  zProfiler prof;
  // Initialize creates /sys/var/profTest, and GetEnv returns that same variable.
  prof.Initialize("profTest");
  zEnv* env = dynamic_cast<zEnv*>(ks->Lookup("/sys/var/profTest"));
  ASSERT_EQ(env, prof.GetEnv());

  // A new profiler's variable is a float of 0 ms (a watcher can show it before the first measurement).
  EXPECT_EQ(zArg::Float, env->GetType());
  EXPECT_EQ(0.0f, env->GetF());
  ts->Trigger();
  // Trigger moved the clock, but Stop without Start neither measures nor publishes, so the value
  // stays 0.
  prof.Stop();  // not started: publishes nothing
  EXPECT_EQ(0.0f, env->GetF());
  prof.Start();
  ts->Trigger();
  prof.Stop();
  EXPECT_FLOAT_EQ(250.0f, env->GetF());
  // Stop also ends the started state, which is why a second StopAccum below is fatal.
  EXPECT_FALSE(prof.IsStarted());

  // Two accumulated intervals of two triggers each: 4 × 250 ms gives the published total of 1000
  // ms.
  for (int i = 0; i < 2; i++) {
    prof.StartAccum();
    ts->Trigger();
    ts->Trigger();
    prof.StopAccum();
  }
  EXPECT_FLOAT_EQ(1000.0f, env->GetF());
  // ResetAccum zeroes the total, so one more interval of one trigger publishes 250 ms.
  prof.ResetAccum();
  prof.StartAccum();
  ts->Trigger();
  prof.StopAccum();
  EXPECT_FLOAT_EQ(250.0f, env->GetF());
  EXPECT_DEATH(prof.StopAccum(), std::string(kAssertBanner) + "\nexpression: this->isStarted\n");

  // A variable of another type that a script made is left alone.
  zEnv* taken = static_cast<zEnv*>(ks->New("zenv", "/sys/var/profTaken"));
  // The variable now holds an integer, not the float a profiler would publish.
  taken->SetI(7);
  zProfiler other;
  // Initialize finds the existing variable of another type and the measurement leaves it
  // untouched, so it still reads 7.
  other.Initialize("profTaken");
  other.Start();
  ts->Trigger();
  other.Stop();
  EXPECT_EQ(7, taken->GetI());
  // The step is set back to 0.0 so that the 0.25 s lock does not outlive this test.
  ts->LockDeltaT(0.0);
}

}  // namespace
}  // namespace gfxtest
