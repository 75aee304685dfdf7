// The sky component on the recording device: the state table and its
// blending, the override, the elapsed game time, the render pass's shader
// parameters and variables, and the cloud noise, fades and textures.
#include <cmath>
#include <cstring>
#include <string>

#include "entity/jentity.h"
#include "entity/jsector.h"
#include "entity/jskycomponent.h"
#include "gfx2/ztexture2.h"
#include "mathlib/bbox3.h"
#include "mathlib/matrix44.h"
#include "render_fixture.h"
#include "scene/zlightnode.h"
#include "scene/zshapenode.h"
#include "variable/zvariableserver.h"

namespace rendertest {
namespace {

// Tests the sky component through a fixture that opens a scene, creates one component named sky
// and adds a world sector. Helpers drive the component directly (BeginState or BeginOverride,
// setters, EndState, Process) or through Tcl commands on its object path. An AI pass is Process
// with 8 and a render pass is Process with 1 after SetTargetEntity on a holder entity that is made
// on first use. Both passes read the global gameTime, so each helper writes it first. Tests then
// read the blended current state, shader args on the dome, cloud and generator nodes, the light
// node, globals, and the noise layers and textures. ExpectVec compares all four components within
// a tolerance and labels each failure.
void ExpectVec(const vector4& want, const vector4& got, const char* what, float tol = 1e-5f) {
  EXPECT_NEAR(want.x, got.x, tol) << what;
  EXPECT_NEAR(want.y, got.y, tol) << what;
  EXPECT_NEAR(want.z, got.z, tol) << what;
  EXPECT_NEAR(want.w, got.w, tol) << what;
}

// Each test gets a new fixture, so every test starts with an empty state table, no override, and
// the component's starting cloud fades.
class SkyTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // The cloud render target's format.
    this->caps.Allow(zpUsageRenderTarget, zpResourceType::Surface, zpFormat::A8R8G8B8);
    // The format is allowed before the scene opens because the component creates its cloud render
    // target when it is made.
    OpenScene(zpBackend::Recording, 64, 48, "ztestrecscene");
    // The component is created by class name; dynamic_cast yields null if the factory returns
    // another type, and the assert then prints the log.
    this->sky = dynamic_cast<jSkyComponent*>(this->em->NewComponent("jskycomponent", "sky"));
    ASSERT_NE(nullptr, this->sky) << this->log.text;
    this->world = this->em->NewSector("world");
  }
  // Both passes read this global, so a test that never calls it leaves the component without a
  // game time.
  void SetTime(float t) { this->em->SetGlobalFloat(H("gameTime"), t); }
  // One AI pass at game time t.
  void Ai(float t) {
    SetTime(t);
    // The 0.02 frame time stays the same in every pass; the tests control elapsed time only
    // through gameTime.
    this->sky->Process(0.02f, 8);
  }
  // An entity holding the sky; the render passes act on it.
  jEntity* Holder() {
    // The holder is built once, at height 2, and gets the component by its name, so a render pass
    // acts on the same sky the tests define.
    if (!this->holder) {
      this->holder = this->em->NewEntity("holder", this->world, vector3(0, 2, 0), vector3(1, 1, 1));
      EXPECT_TRUE(this->holder->AddComponent("sky"));
    }
    return this->holder;
  }
  // One render pass at game time t for the holder.
  void Render(float t) {
    SetTime(t);
    // The target must be set before Process, because the render pass acts on the target entity.
    this->sky->SetTargetEntity(Holder(), true);
    this->sky->Process(0.02f, 1);
  }
  // Each script first binds $s to the component's path, so a body calls $s.<command>; the return
  // is the Tcl result, which is "true" or "false" for the definition commands.
  std::string Cmds(const std::string& body) { return Tcl("set s /sys/servers/entity/components/sky\n" + body); }
  // A state at time t with sky colour 1 `c` and cloudiness `k`.
  void State(float t, const vector4& c, float k) {
    // These ASSERTs stop only this helper; the calling test goes on with a fatal failure recorded.
    ASSERT_TRUE(this->sky->BeginState(t));
    this->sky->SetColor(jSkyState::SkyColor1, c);
    this->sky->SetFloat(jSkyState::Cloudiness, k);
    ASSERT_TRUE(this->sky->EndState());
  }
  // A missing arg yields -9 in all four components, so the comparison that follows fails visibly
  // as well as the EXPECT_NE.
  vector4 Arg(zAbstractShaderNode* node, zShaderState::Param p) {
    const zShaderArg* a = node->FindArg(p);
    EXPECT_NE(nullptr, a) << zShaderState::ParamToString(p);
    return a ? a->GetVector4() : vector4(-9, -9, -9, -9);
  }

  jSkyComponent* sky = nullptr;
  jSector* world = nullptr;
  // Stays null until Holder is first called.
  jEntity* holder = nullptr;
};

TEST_F(SkyTest, NodeTreeTexturesAndTypeAfterInit) {
  // Type 9 and priority 0 are the values the component reports right after it is created.
  EXPECT_EQ(9, this->sky->GetType());
  EXPECT_EQ(0u, this->sky->GetPriority());
  zShapeNode* dome = this->sky->GetSkyShapeNode();
  ASSERT_NE(nullptr, dome);
  EXPECT_EQ(this->sky, dome->GetParent());
  EXPECT_STREQ("textures:sky/stars.dds", dome->GetTexture(zShaderState::DiffMap0));
  ASSERT_NE(nullptr, this->sky->GetSunLightNode());
  ASSERT_NE(nullptr, this->sky->GetCloudsGenShapeNode()) << "the recording device has pixel shaders";
  ASSERT_NE(nullptr, this->sky->GetCloudsShapeNode());
  // The cloud shape hangs under the dome, and the dome hangs under the component.
  EXPECT_EQ(dome, this->sky->GetCloudsShapeNode()->GetParent());
  EXPECT_STREQ("DynamicClouds", this->sky->GetCloudsShapeNode()->GetTexture(zShaderState::DiffMap0));
  zTexture2* target = this->sky->GetCloudsTexture();
  ASSERT_NE(nullptr, target);
  EXPECT_TRUE(target->IsRenderTarget());
  EXPECT_EQ(1024, target->GetWidth());
  EXPECT_EQ(zTexture2::A8R8G8B8, target->GetFormat());
  // At a cloud size of 1024 there are six octaves: 1024 / 32 = 32 = 2^5, so noise textures 0 to 5
  // exist and 6 and 7 do not.
  for (int i = 0; i < 8; i++) {
    char name[32];
    jSkyComponent::NoiseTextureName(i, name, sizeof(name));
    EXPECT_EQ(i < 6, nullptr != this->rs->FindResource(name, zResource::Texture)) << name;
  }
}

TEST_F(SkyTest, StatesBlendInsideTheTableAndCopyOutsideIt) {
  // Two states 12 hours apart: sky colour 1 goes from blue to red, and cloudiness from 0.2 to 0.6.
  State(6.0f, vector4(0, 0, 1, 1), 0.2f);
  State(18.0f, vector4(1, 0, 0, 1), 0.6f);
  const struct {
    float t;
    vector4 color;
    float cloudiness;
  } table[] = {{12.0f, vector4(0.5f, 0, 0.5f, 1), 0.4f},
               {9.0f, vector4(0.25f, 0, 0.75f, 1), 0.3f},
               {3.0f, vector4(0, 0, 1, 1), 0.2f},  // before the first: the 6.0 state, no wrap to 18.0
               {6.0f, vector4(0, 0, 1, 1), 0.2f},
               {20.0f, vector4(1, 0, 0, 1), 0.6f}};
  // At 12, f = (12 - 6) / 12 = 0.5, which gives colour (0.5, 0, 0.5) and cloudiness 0.2 + 0.5 ×
  // 0.4 = 0.4. At 9, f = 0.25. At 20, past the last state, the 18.0 state is copied.
  for (const auto& row : table) {
    Ai(row.t);
    ExpectVec(row.color, this->sky->GetCurrentState().skyColor1, std::to_string(row.t).c_str());
    EXPECT_NEAR(row.cloudiness, this->sky->GetCurrentState().cloudiness, 1e-5f) << row.t;
  }
}

TEST_F(SkyTest, AZeroSunRotLeavesTheSunAbsentAndTheLightOnMoonRot) {
  const quaternion moon(0.7071068f, 0, 0, 0.7071068f);
  ASSERT_EQ("true", Cmds("$s.beginstate 6.0\n$s.setsunrot 0 0 0 0\n$s.setmoonrot 0.7071068 0 0 0.7071068\n$s.endstate"));
  ASSERT_EQ("true", Cmds("$s.beginstate 18.0\n$s.setsunrot -0.7071068 0 0 0.7071068\n$s.setmoonrot 0.7071068 0 0 0.7071068\n$s.endstate"));
  // Between a zero sun rotation and a real one, the current sunRot stays all zero instead of being
  // blended.
  for (float t : {6.5f, 12.0f, 17.9f}) {
    Ai(t);
    EXPECT_TRUE(quaternion(0, 0, 0, 0) == this->sky->GetCurrentState().sunRot) << t;
  }
  Render(12.0f);
  // The moon quaternion turns 90° about x, which takes (0, 0, -1) to (0, 1, 0). LightPos takes
  // that direction with w = 0.
  const vector3 d = moon.Rotate(vector3(0, 0, -1));
  ExpectVec(vector4(d.x, d.y, d.z, 0), Arg(this->sky->GetSkyShapeNode(), zShaderState::LightPos), "LightPos from the moon");
  EXPECT_NEAR(1.0f, d.y, 1e-5f);
  // A sun on both sides: the light follows it.
  ASSERT_EQ("true", Cmds("$s.beginstate 6.0\n$s.setsunrot -0.7071068 0 0 0.7071068\n$s.endstate"));
  Ai(12.0f);
  Render(12.0f);
  EXPECT_NEAR(-1.0f, Arg(this->sky->GetSkyShapeNode(), zShaderState::LightPos).y, 1e-5f);
}

TEST_F(SkyTest, RedefiningChangesOnlyGivenValuesAndNewStatesFillFromNeighbours) {
  // A lone state without setsunrot: the identity, a sun at (0, 0, -1).
  ASSERT_TRUE(this->sky->BeginState(6.0f));
  this->sky->SetColor(jSkyState::SkyColor1, vector4(0, 0, 1, 1));
  this->sky->SetColor(jSkyState::SkyColor2, vector4(0, 1, 0, 1));
  this->sky->SetFloat(jSkyState::StarVisibility, 1.0f);
  ASSERT_TRUE(this->sky->EndState());
  const jSkyState* s6 = this->sky->GetFirstState();
  ASSERT_NE(nullptr, s6);
  // Without setsunrot a new state gets the identity quaternion, not the all-zero one of the test
  // above.
  EXPECT_TRUE(quaternion(0, 0, 0, 1) == s6->sunRot);
  // The 18.0 state sets no star visibility or colour 2, so those stay at their defaults.
  State(18.0f, vector4(1, 0, 0, 1), 0.8f);
  // Redefine 6.0 with only cloudiness.
  ASSERT_EQ("true", Cmds("$s.beginstate 6.0\n$s.setcloudiness 0.4\n$s.endstate"));
  // Redefining an existing time edits that record in place, so the pointer stays valid.
  ASSERT_EQ(s6, this->sky->GetFirstState()) << "no second record at 6.0";
  EXPECT_FLOAT_EQ(0.4f, s6->cloudiness);
  ExpectVec(vector4(0, 0, 1, 1), s6->skyColor1, "kept");
  ExpectVec(vector4(0, 1, 0, 1), s6->skyColor2, "kept");
  EXPECT_FLOAT_EQ(1.0f, s6->starVisibility);
  // A state between: given values as given, the rest at f = 0.25 between 6.0 and 18.0.
  ASSERT_EQ("true", Cmds("$s.beginstate 9.0\n$s.sethorizonfalloff 3.0\n$s.endstate"));
  const jSkyState* s9 = s6->next;
  ASSERT_NE(nullptr, s9);
  EXPECT_FLOAT_EQ(9.0f, s9->time);
  EXPECT_FLOAT_EQ(3.0f, s9->horizonFalloff);
  ExpectVec(vector4(0.25f, 0, 0.75f, 1), s9->skyColor1, "interpolated");
  // f = (9 - 6) / (18 - 6) = 0.25, and cloudiness is 0.4 + 0.25 × (0.8 - 0.4) = 0.5. Star
  // visibility falls from 1 to 0, giving 0.75.
  EXPECT_NEAR(0.4f + 0.25f * 0.4f, s9->cloudiness, 1e-5f);
  EXPECT_NEAR(0.75f, s9->starVisibility, 1e-5f);
  ASSERT_NE(nullptr, s9->next);
  EXPECT_FLOAT_EQ(18.0f, s9->next->time);
  // A state before the first: everything from the definition, linked first.
  ASSERT_EQ("true", Cmds("$s.beginstate 1.0\n$s.endstate"));
  EXPECT_FLOAT_EQ(1.0f, this->sky->GetFirstState()->time);
  // A state with no neighbour before it takes the plain defaults, all zero here, instead of
  // copying the first state.
  ExpectVec(vector4(0, 0, 0, 0), this->sky->GetFirstState()->skyColor1, "defaults");
}

TEST_F(SkyTest, CommandsOutOfOrder) {
  // Setters return false when no BeginState or BeginOverride is open.
  EXPECT_EQ("false", Cmds("$s.setskycolor1 1 1 1 1")) << "no definition open";
  EXPECT_EQ("false", Cmds("$s.setcloudiness 1"));
  this->log.text.clear();
  EXPECT_EQ("false", Cmds("$s.endstate"));
  EXPECT_NE(std::string::npos,
            this->log.text.find("jSkyComponent::EndState() - Error: A state must have been begun before it can be ended and defined.  Call failed.\n"));
  // Only one definition can be open at a time. While an override is open, both begin commands are
  // refused, and endstate closes the override without adding it to the state list.
  EXPECT_EQ("true", Cmds("$s.beginoverride 2.0"));
  EXPECT_EQ("false", Cmds("$s.beginstate 6.0")) << "an override definition is open";
  EXPECT_EQ("false", Cmds("$s.beginoverride 1.0"));
  EXPECT_EQ("true", Cmds("$s.endstate"));
  EXPECT_EQ(nullptr, this->sky->GetFirstState());
  // These run outside any definition, and their results are not checked.
  Cmds("$s.setsunscale 3\n$s.setmoonscale 3");
}

TEST_F(SkyTest, OverrideReachesOneAfterItsTransitionAndComesBack) {
  State(0.0f, vector4(0, 0, 0, 1), 0.0f);
  State(23.0f, vector4(0, 0, 0, 1), 0.0f);
  // Before any beginoverride the rate is 0: enabling changes nothing.
  Cmds("$s.enableoverride true");
  Ai(0.0f);
  Ai(1.0f);
  EXPECT_EQ(0.0f, this->sky->GetOverrideFactor());
  Cmds("$s.enableoverride false");
  ASSERT_EQ("true", Cmds("$s.beginoverride 2.0\n$s.setskycolor1 1 1 1 1\n$s.endstate"));
  // The rate is 1 / transition, so 2.0 hours gives 0.5 per game hour.
  EXPECT_FLOAT_EQ(0.5f, this->sky->GetOverrideRate());
  // This pass at 2.0, with the override off, fixes the last game time, so the enabled passes then
  // count from 2.0.
  Ai(2.0f);
  Cmds("$s.enableoverride true");
  const struct {
    float t, factor, gray;
  } up[] = {{3.0f, 0.5f, 0.5f}, {4.0f, 1.0f, 1.0f}, {5.0f, 1.0f, 1.0f}};
  for (const auto& row : up) {
    Ai(row.t);
    EXPECT_NEAR(row.factor, this->sky->GetOverrideFactor(), 1e-5f) << row.t;
    ExpectVec(vector4(row.gray, row.gray, row.gray, 1), this->sky->GetCurrentState().skyColor1, "blended");
  }
  Cmds("$s.enableoverride false");
  // After disabling, the factor falls at the same rate: 0.5 at 6.0 and 0 at 7.0, which restores
  // the plain state colour.
  Ai(6.0f);
  EXPECT_NEAR(0.5f, this->sky->GetOverrideFactor(), 1e-5f);
  Ai(7.0f);
  EXPECT_EQ(0.0f, this->sky->GetOverrideFactor());
  ExpectVec(vector4(0, 0, 0, 1), this->sky->GetCurrentState().skyColor1, "override gone");
}

TEST_F(SkyTest, BeginOverrideRefusesTransitionsOfZeroOrLess) {
  // A valid 4.0 transition sets the rate to 0.25. Each refused value below must leave that rate
  // unchanged and open no definition.
  ASSERT_TRUE(this->sky->BeginOverride(4.0f));
  ASSERT_TRUE(this->sky->EndState());
  // NaN and negative infinity are refused as well as zero and negative values, and -0.0 is refused
  // like 0.
  EXPECT_FALSE(this->sky->BeginOverride(std::nanf("")));
  EXPECT_FALSE(this->sky->BeginOverride(-INFINITY));
  for (const char* x : {"0", "-1", "-0.0"}) {
    this->log.text.clear();
    EXPECT_EQ("false", Cmds(std::string("$s.beginoverride ") + x)) << x;
    EXPECT_NE(std::string::npos, this->log.text.find("transition time")) << x;
    EXPECT_FLOAT_EQ(0.25f, this->sky->GetOverrideRate()) << x;
    EXPECT_EQ("false", Cmds("$s.setcloudiness 1")) << "no definition was opened";
  }
}

TEST_F(SkyTest, TheAiPassCountsEachGameHourOnce) {
  State(0.0f, vector4(0, 0, 0, 1), 0.0f);
  // This override only sets cloudiness. Its rate is 1 / 4.0 = 0.25 per game hour.
  ASSERT_TRUE(this->sky->BeginOverride(4.0f));
  this->sky->SetFloat(jSkyState::Cloudiness, 1.0f);
  ASSERT_TRUE(this->sky->EndState());
  this->sky->EnableOverride(true);
  Ai(0.0f);
  // No render pass in between, two AI passes a frame (two entities): each hour once.
  for (int frame = 1; frame <= 3; frame++) {
    Ai(0.5f * (float)frame);
    Ai(0.5f * (float)frame);
    EXPECT_NEAR(0.125f * (float)frame, this->sky->GetOverrideFactor(), 1e-5f) << frame;
  }
  const float fade = this->sky->GetOctaveFade(5);
  // Repeating the last time means zero elapsed game time, so the octave fades also stay put.
  Ai(1.5f);
  EXPECT_EQ(fade, this->sky->GetOctaveFade(5)) << "no game time passed: the clouds stand still";
}

TEST_F(SkyTest, TwoEntitiesThroughTheServersMoveTheOverrideOncePerGameHour) {
  this->em->NewServer("jaiserver", "ai");
  this->em->NewServer("jvisiblecollector", "visible");
  this->em->NewServer("jrenderserver", "render");
  jEntity* cam = Camera(this->world, vector3(0, 0, 0), 60.0f, 100.0f);
  // Both entities carry the same component, so one frame runs its passes once for each entity.
  jEntity* a = this->em->NewEntity("a", this->world, vector3(0, 0, -5), vector3(1, 1, 1));
  jEntity* b = this->em->NewEntity("b", this->world, vector3(1, 0, -6), vector3(1, 1, 1));
  ASSERT_TRUE(a->AddComponent("sky"));
  ASSERT_TRUE(b->AddComponent("sky"));
  SetCamera(cam);
  State(0.0f, vector4(0, 0, 0, 1), 0.0f);
  ASSERT_TRUE(this->sky->BeginOverride(4.0f));
  ASSERT_TRUE(this->sky->EndState());
  this->sky->EnableOverride(true);
  SetTime(0.0f);
  // The first frame only sets the last game time to 0.
  this->em->Trigger(0.02f);  // the collector's first frame lists nothing
  this->Rec()->ClearLog();
  SetTime(1.0f);
  this->em->Trigger(0.02f);
  // Each entity's render pass attaches the dome once.
  EXPECT_EQ((std::vector<std::string>{"scene.Attach skyshapenode", "scene.Attach skyshapenode"}), Lines({"scene.Attach"}));
  EXPECT_NEAR(0.25f, this->sky->GetOverrideFactor(), 1e-5f) << "one game hour at 1/4 an hour, not twice";
  // The clouds move by 0.25 per game hour, and here that hour is counted once across both render
  // passes.
  EXPECT_NEAR(0.25f, this->sky->GetCloudOffset().x, 1e-5f) << "the second render pass adds nothing";
  SetTime(2.0f);
  this->em->Trigger(0.02f);
  EXPECT_NEAR(0.5f, this->sky->GetOverrideFactor(), 1e-5f);
}

TEST_F(SkyTest, TheWrapAtMidnightGivesTheShortStep) {
  State(0.0f, vector4(0, 0, 0, 1), 0.0f);
  // From a start at 0, the offset is fmod(23.9 × 0.25, 1) = fmod(5.975, 1) = 0.975.
  Render(23.9f);
  const vector2 before = this->sky->GetCloudOffset();
  EXPECT_NEAR(std::fmod(23.9f * 0.25f, 1.0f), before.x, 1e-4f);
  // From 23.9 to 0.1 across midnight, the step is 0.2 hours, not -23.8.
  Render(0.1f);
  const vector2 after = this->sky->GetCloudOffset();
  // d = 0.2: the offset moves by 0.05 (and wraps past 1).
  EXPECT_NEAR(std::fmod(before.x + 0.05f, 1.0f), after.x, 1e-4f);
  EXPECT_NEAR(after.x, after.y, 1e-6f);
  // The render pass stores the raw game time, not the unwrapped sum.
  EXPECT_FLOAT_EQ(0.1f, this->sky->GetLastGameTime());
  // The AI pass wraps the same way: an override of rate 5 moves 1.0 in 0.2 hours.
  ASSERT_TRUE(this->sky->BeginOverride(0.2f));
  ASSERT_TRUE(this->sky->EndState());
  this->sky->EnableOverride(true);
  // k is whatever factor this pass leaves, and only the change after it is checked.
  Ai(23.95f);
  const float k = this->sky->GetOverrideFactor();
  this->sky->EnableOverride(false);
  Ai(0.05f);
  // From 23.95 to 0.05 is 0.1 hours, and at rate 5 the factor drops by 0.5.
  EXPECT_NEAR(k - 0.5f, this->sky->GetOverrideFactor(), 1e-4f);
}

TEST_F(SkyTest, RenderPassShaderParametersLightAndVariables) {
  ASSERT_EQ("true", Cmds("$s.beginstate 12.0\n"
                      "$s.setsunrot -0.7071068 0 0 0.7071068\n"
                      "$s.setflarecolor1 0.1 0.2 0.3 0.4\n"
                      "$s.setflarecolor2 0.5 0.6 0.7 0.8\n"
                      "$s.setskycolor1 0.2 0.4 0.8 1.0\n"
                      "$s.setskycolor2 0.3 0.5 0.9 1.0\n"
                      "$s.setlightambient 0.11 0.12 0.13 1\n"
                      "$s.setlightdiffuse 0.9 0.8 0.7 1\n"
                      "$s.setlightspecular 0.6 0.5 0.4 1\n"
                      "$s.setcloudcolor 0.7 0.7 0.75 1\n"
                      "$s.setflarefalloff1 8\n"
                      "$s.setflarefalloff2 16\n"
                      "$s.sethorizonfalloff 2\n"
                      "$s.setstarvisibility 0.25\n"
                      "$s.endstate"));
  Cmds("$s.setrange 500");
  jEntity* e = Holder();
  const int fog = H("fogColor");
  // Attaching the holder writes the lower-case fogColor global, and the render pass never touches
  // it again.
  ExpectVec(vector4(0, 0, 0, 1), this->em->GetGlobalVector(fog), "fogColor set by the attach");
  this->Rec()->ClearLog();
  Ai(12.0f);
  Render(12.0f);
  zShapeNode* dome = this->sky->GetSkyShapeNode();
  // LightPos is the sun direction with w = 0; the -90° sun about x gives (0, -1, 0).
  ExpectVec(vector4(0, -1, 0, 0), Arg(dome, zShaderState::LightPos), "LightPos");
  // The dome packs each falloff into w: flare colour 1 with falloff 8, flare colour 2 with 16, sky
  // colour 1 with the horizon falloff 2, and sky colour 2 with w = 0.
  ExpectVec(vector4(0.1f, 0.2f, 0.3f, 8), Arg(dome, zShaderState::LightDiffuse), "LightDiffuse");
  ExpectVec(vector4(0.5f, 0.6f, 0.7f, 16), Arg(dome, zShaderState::MatDiffuse), "MatDiffuse");
  ExpectVec(vector4(0.2f, 0.4f, 0.8f, 2), Arg(dome, zShaderState::LightSpecular), "LightSpecular");
  ExpectVec(vector4(0.3f, 0.5f, 0.9f, 0), Arg(dome, zShaderState::MatSpecular), "MatSpecular");
  // Cloud colour carries star visibility in w, and it is set on both the dome and the cloud shape.
  ExpectVec(vector4(0.7f, 0.7f, 0.75f, 0.25f), Arg(dome, zShaderState::MatAmbient), "MatAmbient");
  ExpectVec(vector4(0.11f, 0.12f, 0.13f, 1), Arg(dome, zShaderState::LightAmbient), "dome LightAmbient");
  zShapeNode* clouds = this->sky->GetCloudsShapeNode();
  ExpectVec(vector4(0.7f, 0.7f, 0.75f, 0.25f), Arg(clouds, zShaderState::MatAmbient), "clouds MatAmbient");
  const vector2 uv = this->sky->GetCloudOffset();
  // The cloud shape's Velocity arg holds the cloud offset in x and y.
  ExpectVec(vector4(uv.x, uv.y, 0, 0), Arg(clouds, zShaderState::Velocity), "Velocity");
  // The AI pass brings the last time from 0 to 12, which is 12 × 0.25 = 3.0. Taking 1 off while
  // the value is above 1 gives 2.0 and then 1.0, and an exact 1 stays.
  EXPECT_NEAR(1.0f, uv.x, 1e-5f) << "3.0 loses 1 while above 1";
  zLightNode* light = this->sky->GetSunLightNode();
  // The sun light node takes the state's light colours as given, each with the w of 1 that was
  // set.
  ExpectVec(vector4(0.11f, 0.12f, 0.13f, 1), Arg(light, zShaderState::LightAmbient), "light ambient");
  ExpectVec(vector4(0.9f, 0.8f, 0.7f, 1), Arg(light, zShaderState::LightDiffuse), "light diffuse");
  ExpectVec(vector4(0.6f, 0.5f, 0.4f, 1), Arg(light, zShaderState::LightSpecular), "light specular");
  // "setrange" 500: a range of 1000 and a box of half-size 1000.
  const zShaderArg* range = light->FindArg(zShaderState::LightRange);
  ASSERT_NE(nullptr, range);
  // The range is twice the value set, and the local box uses it as its half-size on every axis.
  EXPECT_FLOAT_EQ(1000.0f, range->GetFloat());
  EXPECT_FLOAT_EQ(1000.0f, light->GetLocalBox().vmax.x);
  EXPECT_FLOAT_EQ(-1000.0f, light->GetLocalBox().vmin.y);
  EXPECT_EQ(zLight::Directional, light->GetType());
  EXPECT_FALSE(light->GetCastShadows());
  EXPECT_NEAR(0.0f, light->GetPosition().x, 1e-5f);
  // The light's position is the same unit direction as the dome's LightPos.
  EXPECT_NEAR(-1.0f, light->GetPosition().y, 1e-5f);
  // The light node's +z points back at the sun (a directional light shines along -z).
  matrix44 lm;
  lm.SetFromQuaternion(light->GetQuat());
  EXPECT_NEAR(1.0f, lm.ZAxis().y, 1e-5f);
  // The dome stands on height 0 whatever the entity's height.
  EXPECT_FLOAT_EQ(-2.0f, dome->GetPosition().y);
  // The variables: "FogColor" follows skyColor1, "fogColor" stays as the attach left it.
  ExpectVec(vector4(0.2f, 0.4f, 0.8f, 1.0f), this->em->GetGlobalVector(H("FogColor")), "FogColor");
  ExpectVec(vector4(0, 0, 0, 1), this->em->GetGlobalVector(fog), "fogColor");
  // The dome is the render context's root and went to the scene server.
  EXPECT_EQ(dome, e->GetRenderContext().GetRootNode());
  // The clear before the passes means only this render pass's attach is counted.
  EXPECT_EQ((std::vector<std::string>{"scene.Attach skyshapenode"}), Lines({"scene.Attach"}));
}

// The world's fog colour is the sky's every render pass, whoever wrote it in between, except while a person
// holds a colour of their own there (the display adjustment's Fog Color until its Reset): then it stays however
// the sky moves on, and once let go the sky sets it again at the next pass.
TEST_F(SkyTest, FogColorFollowsTheSkyEveryPassUnlessAPersonHoldsIt) {
  // The table runs from 0 to 24 with blue going from 0.2 to 0.8, so blue = 0.2 + 0.6 × t / 24.
  State(0.0f, vector4(0.0f, 0.0f, 0.2f, 1.0f), 0.0f);
  State(24.0f, vector4(0.0f, 0.0f, 0.8f, 1.0f), 0.0f);
  const int h = H("FogColor");
  zVariableServer* vs = zVariableServer::Instance();
  const vector4 mine(0.5f, 0.1f, 0.1f, 1.0f);
  struct Step {
    float time;
    const char* what;  // "write": a script's write before the pass; "hold", "let go": the person's
    vector4 expected;
  };
  // At 6 the blue is 0.35, and at 7 it is 0.375 even after a script wrote grey. At 13, while held,
  // the script's grey remains. At 18, once let go, the sky writes 0.65 again.
  const Step steps[] = {
      {6.0f, "", vector4(0.0f, 0.0f, 0.35f, 1.0f)},
      {7.0f, "write", vector4(0.0f, 0.0f, 0.375f, 1.0f)},
      {8.0f, "hold", mine},
      {12.0f, "", mine},
      {13.0f, "write", vector4(0.9f, 0.9f, 0.9f, 1.0f)},
      {18.0f, "let go", vector4(0.0f, 0.0f, 0.65f, 1.0f)},
      {19.0f, "write", vector4(0.0f, 0.0f, 0.675f, 1.0f)},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(std::to_string(st.time) + " " + st.what);
    if (std::string(st.what) == "write") {
      this->em->SetGlobalVector(h, vector4(0.9f, 0.9f, 0.9f, 1.0f));
    } else if (std::string(st.what) == "hold") {
      this->em->SetGlobalVector(h, mine);
      // The value is written before the hold, so the held colour is the person's own.
      vs->SetGlobalHeld(h, true);
    } else if (std::string(st.what) == "let go") {
      vs->SetGlobalHeld(h, false);
    }
    Ai(st.time);
    Render(st.time);
    // Each step checks the global after both passes at that time.
    ExpectVec(st.expected, this->em->GetGlobalVector(h), "FogColor after the pass");
  }
}

TEST_F(SkyTest, NoGameTimeMeansTimeZeroLoggedOnce) {
  // No gameTime global is set in this test, so the passes run at time 0, before the only state,
  // and copy it.
  State(6.0f, vector4(0, 0, 1, 1), 0.0f);
  this->sky->Process(0.02f, 8);
  this->sky->Process(0.02f, 8);
  ExpectVec(vector4(0, 0, 1, 1), this->sky->GetCurrentState().skyColor1, "time 0 copies the first state");
  // Counts the log lines that mention the missing gameTime variable.
  auto count = [this] {
    size_t n = 0;
    for (size_t at = this->log.text.find("'gameTime'"); at != std::string::npos; at = this->log.text.find("'gameTime'", at + 1)) n++;
    return n;
  };
  EXPECT_EQ(1u, count()) << this->log.text;
  SetTime(7.0f);
  this->sky->Process(0.02f, 8);
  // Once the time exists, no further line is logged.
  EXPECT_EQ(1u, count());
}

TEST_F(SkyTest, AnEmptyTableLogsEveryAiPassAndKeepsTheLastValues) {
  Ai(3.0f);
  Ai(4.0f);
  const std::string msg = "jSkyComponent::Process(AI) - '/sys/servers/entity/components/sky' - Error: What the hell, we ran out of sky states?  FIX THIS!  Sky no worky this way!\n";
  // Two AI passes with no states log the error twice, once per pass.
  const size_t first = this->log.text.find(msg);
  ASSERT_NE(std::string::npos, first) << this->log.text;
  EXPECT_NE(std::string::npos, this->log.text.find(msg, first + 1));
}

// ---- clouds ----

TEST_F(SkyTest, NoiseValueAndTheStartingFades) {
  // The same value is pinned as a decimal and as an exact ratio.
  EXPECT_NEAR(-0.281791f, jSkyComponent::NoiseValue(0, 0), 1e-6f);
  EXPECT_NEAR(1.0f - 1376312589.0f / 1073741824.0f, jSkyComponent::NoiseValue(0, 0), 1e-7f);
  // A new component always starts from these fades and directions, so they are pinned exactly.
  const float fades[8] = {0.359105f, 0.611863f, 0.211501f, 0.504899f, 0.838937f, 0.560494f, 0.016452f, 0.553690f};
  const bool rising[8] = {false, true, false, true, true, true, false, true};
  for (int i = 0; i < 8; i++) {
    EXPECT_NEAR(fades[i], this->sky->GetOctaveFade(i), 1e-6f) << i;
    EXPECT_EQ(rising[i], this->sky->IsOctaveRising(i)) << i;
  }
  // Raw bytes truncate towards zero: -0.5 gives 128 - 63.
  EXPECT_EQ(65u, jSkyComponent::NoiseByte(-0.5f));
  // The byte is 128 + trunc(v × 127). For example, -0.999 × 127 = -126.873, which truncates to
  // -126 and gives 2.
  EXPECT_EQ(255u, jSkyComponent::NoiseByte(1.0f));
  EXPECT_EQ(128u, jSkyComponent::NoiseByte(0.0f));
  EXPECT_EQ(2u, jSkyComponent::NoiseByte(-0.999f));
  // Octave 0's layer A is the smoothed noise of seed 5000.
  unsigned int raw[1024], smooth[1024];
  for (int y = 0; y < 32; y++) {
    for (int x = 0; x < 32; x++) raw[y * 32 + x] = jSkyComponent::NoiseByte(jSkyComponent::NoiseValue(x + 5000, y + 5000));
  }
  jSkyComponent::SmoothNoise(raw, smooth, 32, 32);
  // The whole layer must match byte for byte.
  EXPECT_EQ(0, memcmp(smooth, this->sky->GetNoiseLayer(0, 0), sizeof(smooth)));
}

TEST_F(SkyTest, SmoothNoiseWeightsAndWraps) {
  unsigned int src[32 * 32], dst[32 * 32];
  for (unsigned int& v : src) v = 255;
  // Corners, edge neighbours and the centre are each summed before division, by 16, 8 and 4. For
  // 255 that gives 1020 / 16 = 63, 1020 / 8 = 127 and 255 / 4 = 63, which totals 253.
  jSkyComponent::SmoothNoise(src, dst, 32, 32);
  for (unsigned int v : dst) ASSERT_EQ(253u, v);
  // One spike in the corner reaches its neighbours across both edges.
  for (unsigned int& v : src) v = 0;
  src[0] = 160;
  jSkyComponent::SmoothNoise(src, dst, 32, 32);
  // A spike of 160 gives 160 / 4 = 40 at the centre, 20 to each edge neighbour, and 10 to each
  // diagonal.
  EXPECT_EQ(40u, dst[0]);
  // Cells 31 and 31 × 32 sit next to cell 0 only because the grid wraps at the right and bottom
  // edges.
  for (int at : {1, 31, 32, 31 * 32}) EXPECT_EQ(20u, dst[at]) << at;
  for (int at : {33, 63, 31 * 32 + 1, 32 * 32 - 1}) EXPECT_EQ(10u, dst[at]) << at;
  // A cell two steps away gets nothing.
  EXPECT_EQ(0u, dst[2 * 32 + 2]);
}

TEST_F(SkyTest, CloudSizeRefusedAndGrown) {
  this->log.text.clear();
  // 1000 is not 32 × 2^X, so the call is refused and nothing changes.
  Cmds("$s.setcloudsize 1000");
  EXPECT_NE(std::string::npos,
            this->log.text.find("jSkyComponent::SetCloudSize() - Error: Input size must be between 32 and 4096, and conform to the equation 32 * 2^X.  Call ineffective.\n"));
  EXPECT_EQ(1024u, this->sky->GetCloudSize());
  EXPECT_EQ(nullptr, this->rs->FindResource("DynamicCloudsNoise6", zResource::Texture));
  Cmds("$s.setcloudsize 2048");
  EXPECT_EQ(2048u, this->sky->GetCloudSize());
  // 2048 gives seven octaves (0 to 6), so only texture 6 is added.
  EXPECT_NE(nullptr, this->rs->FindResource("DynamicCloudsNoise6", zResource::Texture));
  EXPECT_EQ(nullptr, this->rs->FindResource("DynamicCloudsNoise7", zResource::Texture));
  EXPECT_EQ(1024, this->sky->GetCloudsTexture()->GetWidth()) << "the target changes at the next update";
  State(0.0f, vector4(0, 0, 0, 1), 0.5f);
  const float fade7 = this->sky->GetOctaveFade(7);
  // This AI pass resizes the render target to the new cloud size.
  Ai(0.001f);
  EXPECT_EQ(2048, this->sky->GetCloudsTexture()->GetWidth());
  EXPECT_EQ(2048, this->sky->GetCloudsTexture()->GetHeight());
  zShapeNode* gen = this->sky->GetCloudsGenShapeNode();
  EXPECT_STREQ("DynamicCloudsNoise6", gen->GetTexture(zShaderState::NoiseMap2));
  EXPECT_EQ(nullptr, gen->GetTexture(zShaderState::NoiseMap3)) << "seven octaves";
  // Octave 7 is unused at 2048, so its fade stays as it was.
  EXPECT_EQ(fade7, this->sky->GetOctaveFade(7));
  // Octave i has frequency 2^i and weight 1 / 2^(i+1), packed two to a vector. Octave 6 is 64 and
  // 1/128, and the unused half is zero.
  ExpectVec(vector4(64, 1.0f / 128, 0, 0), Arg(gen, zShaderState::SampleWeights), "octave 6");
  ExpectVec(vector4(16, 1.0f / 32, 32, 1.0f / 64), Arg(gen, zShaderState::MatSpecular), "octaves 4, 5");
  ExpectVec(vector4(1, 0.5f, 2, 0.25f), Arg(gen, zShaderState::MatDiffuse), "octaves 0, 1");
  ExpectVec(vector4(4, 0.125f, 8, 0.0625f), Arg(gen, zShaderState::MatAmbient), "octaves 2, 3");
  const zShaderArg* amp = gen->FindArg(zShaderState::Amplitude);
  ASSERT_NE(nullptr, amp);
  // The amplitude matches the state's cloudiness of 0.5.
  EXPECT_FLOAT_EQ(0.5f, amp->GetFloat());
  // Shrinking makes no textures and keeps the largest size.
  Cmds("$s.setcloudsize 64");
  EXPECT_EQ(2048u, this->sky->GetLargestCloudSize());
}

TEST_F(SkyTest, SmallestCloudSizeAnimatesOneOctave) {
  State(0.0f, vector4(0, 0, 0, 1), 0.0f);
  // At 32 there is one octave, so the generator's other octave args are cleared.
  Cmds("$s.setcloudsize 32");
  const float f1 = this->sky->GetOctaveFade(1);
  Ai(0.001f);
  zShapeNode* gen = this->sky->GetCloudsGenShapeNode();
  ExpectVec(vector4(1, 0.5f, 0, 0), Arg(gen, zShaderState::MatDiffuse), "octave 0 alone");
  ExpectVec(vector4(0, 0, 0, 0), Arg(gen, zShaderState::MatAmbient), "cleared");
  EXPECT_EQ(32, this->sky->GetCloudsTexture()->GetWidth());
  // Octave 1 is unused at size 32, so its fade does not move.
  EXPECT_EQ(f1, this->sky->GetOctaveFade(1));
  // n = 1: octave 0 moves by d / 4 x 800 = 200 d, falling from 0.359105.
  EXPECT_NEAR(0.359105f - 0.2f, this->sky->GetOctaveFade(0), 1e-5f);
}

TEST_F(SkyTest, AFadeTurnsOnceAtItsEndAndRenewsTheHiddenLayer) {
  State(0.0f, vector4(0, 0, 0, 1), 0.0f);
  const float fade6 = this->sky->GetOctaveFade(6);
  // Layer B is hidden while the fade is 0, because each texel is a × (1 - f) + b × f.
  unsigned int layerB[1024];
  memcpy(layerB, this->sky->GetNoiseLayer(0, 1), sizeof(layerB));
  Ai(5.0f);  // far beyond the end of every fade
  // Octave 0 falls, stops at 0 and turns to rising, and its hidden layer B is filled anew.
  EXPECT_EQ(0.0f, this->sky->GetOctaveFade(0)) << "octave 0 was falling";
  EXPECT_TRUE(this->sky->IsOctaveRising(0));
  EXPECT_NE(0, memcmp(layerB, this->sky->GetNoiseLayer(0, 1), sizeof(layerB))) << "layer B renewed";
  // Octave 1 rises, stops at 1 and turns to falling.
  EXPECT_EQ(1.0f, this->sky->GetOctaveFade(1)) << "octave 1 was rising";
  EXPECT_FALSE(this->sky->IsOctaveRising(1));
  EXPECT_EQ(fade6, this->sky->GetOctaveFade(6)) << "octaves of 2048 and 4096 stand still at 1024";
}

TEST_F(SkyTest, OctaveZeroBytesReadBackFromItsTexture) {
  State(0.0f, vector4(0, 0, 0, 1), 0.0f);
  // A short step of 0.0005 hours keeps octave 0's fade strictly between 0 and 1, so both layers
  // show in the texture.
  Ai(0.0005f);
  zTexture2* tex = dynamic_cast<zTexture2*>(this->rs->FindResource("DynamicCloudsNoise0", zResource::Texture));
  ASSERT_NE(nullptr, tex);
  EXPECT_EQ(zTexture2::A8, tex->GetFormat());
  EXPECT_EQ(32, tex->GetWidth());
  EXPECT_STREQ("DynamicCloudsNoise0", this->sky->GetCloudsGenShapeNode()->GetTexture(zShaderState::DiffMap0));
  const float f = this->sky->GetOctaveFade(0);
  EXPECT_GT(f, 0.0f);
  EXPECT_LT(f, 1.0f);
  const unsigned int* a = this->sky->GetNoiseLayer(0, 0);
  const unsigned int* b = this->sky->GetNoiseLayer(0, 1);
  zTexture2::LockInfo info;
  ASSERT_TRUE(tex->Lock(zTexture2::ReadOnly, 0, info));
  const auto* bytes = static_cast<const unsigned char*>(info.surfPointer);
  int differing = 0;
  for (int y = 0; y < 32; y++) {
    for (int x = 0; x < 32; x++) {
      // Each texel is the truncated blend of the two layers at that fade.
      const int want = (int)((float)a[y * 32 + x] * (1.0f - f) + (float)b[y * 32 + x] * f);
      // Rows are read through surfPitch because a row can be wider than 32 bytes.
      ASSERT_EQ(want, bytes[y * info.surfPitch + x]) << x << "," << y;
      differing += (bytes[y * info.surfPitch + x] != bytes[0]);
    }
  }
  tex->Unlock(0);
  // A flat texture would pass the blend check only if both layers were flat, so at least 100
  // texels must differ from the first one.
  EXPECT_GT(differing, 100) << "noise, not a flat value";
}

TEST_F(SkyTest, WithoutPixelShadersTheCloudDomeUsesTheFixedTexture) {
  // Forcing the dx8 feature set makes the new component take the path without pixel shaders.
  this->gfx->SetFeatureSetOverride(zGfxServer2::dx8);
  auto* plain = dynamic_cast<jSkyComponent*>(this->em->NewComponent("jskycomponent", "plainsky"));
  ASSERT_NE(nullptr, plain);
  EXPECT_EQ(nullptr, plain->GetCloudsGenShapeNode());
  ASSERT_NE(nullptr, plain->GetCloudsShapeNode());
  EXPECT_STREQ("textures:sky/clouds.dds", plain->GetCloudsShapeNode()->GetTexture(zShaderState::DiffMap0));
  ASSERT_TRUE(plain->BeginState(0.0f));
  ASSERT_TRUE(plain->EndState());
  const float fade = plain->GetOctaveFade(0);
  SetTime(3.0f);
  // With no generator node, an AI pass three hours later leaves every fade where it was.
  plain->Process(0.02f, 8);
  EXPECT_EQ(fade, plain->GetOctaveFade(0)) << "no cloud animation";
  this->gfx->SetFeatureSetOverride(zGfxServer2::InvalidFeatureSet);
}

TEST_F(SkyTest, ALostDeviceSkipsTheNoiseUploadsUntilRestored) {
  State(0.0f, vector4(0, 0, 0, 1), 0.0f);
  Ai(0.0005f);
  zTexture2* tex = dynamic_cast<zTexture2*>(this->rs->FindResource("DynamicCloudsNoise0", zResource::Texture));
  ASSERT_NE(nullptr, tex);
  // Losing the textures also loses the cloud render target.
  this->rs->OnLost(zResource::Texture);
  ASSERT_EQ(zResource::Lost, tex->GetState());
  // While the device is lost, the AI pass skips the uploads and leaves the target lost.
  Ai(0.001f);
  EXPECT_EQ(zResource::Lost, this->sky->GetCloudsTexture()->GetState());
  this->rs->OnRestored(zResource::Texture);
  const zResource::State restored = this->sky->GetCloudsTexture()->GetState();
  EXPECT_TRUE(zResource::Valid == restored || zResource::Empty == restored) << restored;
  // The first pass after the restore writes the blended bytes again; texel (7, 5) is checked
  // against the blend at the current fade.
  Ai(0.0015f);
  const float f = this->sky->GetOctaveFade(0);
  const unsigned int* a = this->sky->GetNoiseLayer(0, 0);
  const unsigned int* b = this->sky->GetNoiseLayer(0, 1);
  zTexture2::LockInfo info;
  ASSERT_TRUE(tex->Lock(zTexture2::ReadOnly, 0, info));
  const auto* bytes = static_cast<const unsigned char*>(info.surfPointer);
  EXPECT_EQ((int)((float)a[5 * 32 + 7] * (1.0f - f) + (float)b[5 * 32 + 7] * f), bytes[5 * info.surfPitch + 7]);
  tex->Unlock(0);
}

TEST_F(SkyTest, ShutdownReleasesTheTreeAndTextures) {
  ASSERT_NE(nullptr, this->rs->FindResource("DynamicClouds", zResource::Texture));
  ASSERT_TRUE(this->em->DelComponent("sky"));
  // Cleared because the component is deleted.
  this->sky = nullptr;
  // Deleting the component also removes its object path and the cloud textures it made.
  EXPECT_EQ(nullptr, this->ks->Lookup("/sys/servers/entity/components/sky"));
  EXPECT_EQ(nullptr, this->rs->FindResource("DynamicClouds", zResource::Texture));
  EXPECT_EQ(nullptr, this->rs->FindResource("DynamicCloudsNoise0", zResource::Texture));
}

}  // namespace
}  // namespace rendertest
