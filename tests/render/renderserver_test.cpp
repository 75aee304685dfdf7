// The render server's frame on the recording device: the video step first,
// then the scene frame with every renderable component of every visible
// entity, the capture step between rendering and presenting; the globals it
// writes; a failing BeginScene; messages and deleted cameras.
#include <string>
#include <vector>

#include "entity/jentity.h"
#include "entity/jrenderserver.h"
#include "entity/jsector.h"
#include "gfx2/zgfxserver2.h"
#include "particle/zparticleserver.h"
#include "render_fixture.h"
#include "video/zcaptureserver.h"

namespace rendertest {
namespace {

// Fixture for the render server tests: a 64 x 48 recording scene, an open recording video server,
// two renderable components of the same class named "look" and "glow", and one sector "hall" that
// every test places its entities in. Each test creates its own render server, and some also create
// a visible collector.
class RenderServerTest : public RenderTest {
 protected:
  // The base SetUp runs first because it provides ks, em, gfx and the log used below. A fatal
  // assertion here skips the test body.
  void SetUp() override {
    RenderTest::SetUp();
    OpenScene(zpBackend::Recording, 64, 48, "ztestrecscene");
    // The cast yields null when the opened scene is not the recording class, and the assertion
    // that follows stops the test there, so later uses of rec never see null.
    this->rec = dynamic_cast<RecScene*>(this->scene);
    ASSERT_NE(nullptr, this->rec);
    // The server is created under /sys/servers/video, which is where the render server's frame
    // reaches it; its Trigger is what the "video.Trigger" log entry records.
    this->video = dynamic_cast<zVideoServer*>(this->ks->New("ztestrecvideo", "/sys/servers/video"));
    ASSERT_TRUE(this->video->Open());
    // Both components log "process <component> <entity> pass ... frame <n>" when drawn, so the log
    // shows which component drew which entity in which order.
    this->em->NewComponent("jtestrecrenderable", "look");
    this->em->NewComponent("jtestrecrenderable", "glow");
    this->hall = this->em->NewSector("hall");
  }
  // The global vector of a name.
  vector4 Global(const char* name) { return this->em->GetGlobalVector(H(name)); }

  // Set in SetUp; these pointers stay null only if SetUp failed.
  RecScene* rec = nullptr;
  zVideoServer* video = nullptr;
  jSector* hall = nullptr;
};

// Compares all four components with EXPECT_FLOAT_EQ (equal within a few ULPs). The checks are
// non-fatal, so every mismatching component is reported, each tagged with `what`.
void ExpectVector(const vector4& expected, const vector4& v, const char* what) {
  EXPECT_FLOAT_EQ(expected.x, v.x) << what;
  EXPECT_FLOAT_EQ(expected.y, v.y) << what;
  EXPECT_FLOAT_EQ(expected.z, v.z) << what;
  EXPECT_FLOAT_EQ(expected.w, v.w) << what;
}

TEST_F(RenderServerTest, FrameOrderGlobalsAndAFailingBeginScene) {
  this->em->NewServer("jvisiblecollector", "visible");
  auto* render = dynamic_cast<jRenderServer*>(this->em->NewServer("jrenderserver", "render"));
  ASSERT_NE(nullptr, render);
  // Values written when the render server opens: a black fog colour, fog distances of 0.1 near and
  // 1000 far, and a camera focus of (0, 0.1).
  ExpectVector(vector4(0, 0, 0, 0), Global("FogColor"), "FogColor after Open");
  ExpectVector(vector4(0.1f, 1000, 0, 0), Global("FogDistances"), "FogDistances after Open");
  ExpectVector(vector4(0, 0.1f, 0, 0), Global("CameraFocus"), "CameraFocus after Open");

  // The camera sits at the origin with a 60 degree view angle and a range of 250; that range later
  // shows up as the far plane and as the fog and focus distance.
  jEntity* cam = Camera(this->hall, vector3(0, 0, 0), 60.0f, 250.0f);
  // "one" and "two" lie in front of the camera (negative z), while "back" lies behind it at z =
  // +10. For that reason "back" never appears in the process lines below.
  jEntity* one = this->em->NewEntity("one", this->hall, vector3(0, 0, -10), vector3(1, 1, 1));
  jEntity* two = this->em->NewEntity("two", this->hall, vector3(1, 0, -12), vector3(1, 1, 1));
  jEntity* back = this->em->NewEntity("back", this->hall, vector3(0, 0, 10), vector3(1, 1, 1));
  // Attach order sets the draw order within an entity: "one" logs look before glow.
  ASSERT_TRUE(one->AddComponent("look"));
  ASSERT_TRUE(one->AddComponent("glow"));
  ASSERT_TRUE(two->AddComponent("glow"));
  ASSERT_TRUE(back->AddComponent("look"));
  // Gives "one" a rotation, so the exact transform comparison further down checks a matrix that is
  // not identity.
  one->RotY(30.0f);
  auto* look = dynamic_cast<jComponent*>(this->ks->Lookup("/sys/servers/entity/components/look"));
  // Points "look" at "back". After a frame that draws "look" for "one", the test expects the
  // target to be "back" again.
  ASSERT_TRUE(look->SetTargetEntity(back, true));

  // Without a camera only the video server runs.
  this->Rec()->ClearLog();
  // Without a camera only the video server runs, and the frame count stays at 0.
  this->em->Trigger(0.02f);
  // The log is filtered to the video, scene, process and ReadBack entries that this test checks.
  EXPECT_EQ((std::vector<std::string>{"video.Trigger"}), Lines({"video.", "scene.", "process", "ReadBack"}));
  EXPECT_EQ(0, render->GetFrameCount());
  ExpectVector(vector4(0.1f, 1000, 0, 0), Global("FogDistances"), "FogDistances without camera");

  // A camera arriving after the collector's first frame is walked at once.
  SetCamera(cam);
  this->Rec()->ClearLog();
  this->em->Trigger(0.02f);
  // Frame 0 runs in this order: video, BeginScene, then each renderable component of each listed
  // entity ("one" look, "one" glow, "two" glow), then EndScene, RenderScene and PresentScene. The
  // process lines carry frame 0 while the count afterwards is 1, so a frame's id is the count
  // before it.
  EXPECT_EQ((std::vector<std::string>{"video.Trigger", "scene.BeginScene", "process look one pass 1 camera camera frame 0",
                                      "process glow one pass 1 camera camera frame 0", "process glow two pass 1 camera camera frame 0",
                                      "scene.EndScene", "scene.RenderScene", "scene.PresentScene"}),
            Lines({"video.", "scene.", "process", "ReadBack"}));
  EXPECT_EQ(1, render->GetFrameCount());
  // With a camera, the far fog distance and the camera focus both take the camera's range of 250,
  // the near fog distance stays 0.1, and the fog colour is untouched.
  ExpectVector(vector4(0.1f, 250, 0, 0), Global("FogDistances"), "FogDistances with camera");
  ExpectVector(vector4(0, 250, 0, 0), Global("CameraFocus"), "CameraFocus with camera");
  ExpectVector(vector4(0, 0, 0, 0), Global("FogColor"), "FogColor stays");
  // The gfx camera is set from the camera entity's viewAngle and viewRange, with a near plane of
  // 0.1.
  EXPECT_FLOAT_EQ(60.0f, this->gfx->GetCamera().GetAngleOfView());
  EXPECT_FLOAT_EQ(250.0f, this->gfx->GetCamera().GetFarPlane());
  EXPECT_FLOAT_EQ(0.1f, this->gfx->GetCamera().GetNearPlane());

  // A capturing frame: components in list and attach order, the capture between rendering and presenting.
  auto* capture = dynamic_cast<zCaptureServer*>(this->ks->New("zcaptureserver", "/sys/servers/capture"));
  capture->SetBaseDirectory(this->dir.c_str());
  // Once started, the capture server adds a ReadBack entry to each frame.
  ASSERT_TRUE(capture->Start());
  // The range changes between frames, so the next frame shows whether it is reread.
  cam->SetF(H("viewRange"), 400.0f);
  this->Rec()->ClearLog();
  this->em->Trigger(0.02f);
  // The capture's ReadBack falls after RenderScene and before PresentScene; everything else
  // matches frame 0 apart from the frame number 1.
  EXPECT_EQ((std::vector<std::string>{"video.Trigger", "scene.BeginScene", "process look one pass 1 camera camera frame 1",
                                      "process glow one pass 1 camera camera frame 1", "process glow two pass 1 camera camera frame 1",
                                      "scene.EndScene", "scene.RenderScene", "ReadBack", "scene.PresentScene"}),
            [&] {
              // ReadBack entries carry extra text after the word, so each one is cut down to
              // "ReadBack" by comparing only its first eight characters. A shorter entry compares
              // unequal and is left as it is.
              std::vector<std::string> l = Lines({"video.", "scene.", "process", "ReadBack"});
              for (std::string& s : l) {
                if (0 == s.compare(0, 8, "ReadBack")) s = "ReadBack";
              }
              return l;
            }());
  EXPECT_EQ(2, render->GetFrameCount());
  EXPECT_FLOAT_EQ(400.0f, this->gfx->GetCamera().GetFarPlane()) << "the render server rereads the range every frame";
  ExpectVector(vector4(0.1f, 400, 0, 0), Global("FogDistances"), "FogDistances follow the range");
  // The render context carries the frame number and the entity's transform; targets are restored.
  EXPECT_EQ(1, one->GetRenderContext().GetFrameId());
  const matrix44& t = one->GetRenderContext().GetTransform();
  for (int r = 0; r < 4; r++) {
    // Exact equality is required: the context holds the entity's own transform, not a recomputed
    // one.
    for (int c = 0; c < 4; c++) EXPECT_EQ(one->GetTransform().m[r][c], t.m[r][c]);
  }
  EXPECT_EQ(back, look->GetTargetEntity());
  // An entity that is never drawn keeps a frame id of -1.
  EXPECT_EQ(-1, back->GetRenderContext().GetFrameId()) << "not visible, not touched";

  // BeginScene fails: nothing attached, no capture, no present, but the frame counts.
  this->rec->failBegin = true;
  this->Rec()->ClearLog();
  this->em->Trigger(0.02f);
  // After the failed BeginScene nothing else is logged (no process, EndScene, ReadBack or
  // present), yet the frame count still goes to 3.
  EXPECT_EQ((std::vector<std::string>{"video.Trigger", "scene.BeginScene"}), Lines({"video.", "scene.", "process", "ReadBack"}));
  EXPECT_EQ(3, render->GetFrameCount());
  capture->Stop();

  // A closed scene server counts as a failed BeginScene; a closed video server is skipped.
  this->rec->failBegin = false;
  // With both servers closed the frame still counts, so the count reaches 4.
  this->video->Close();
  this->scene->Close();
  this->em->Trigger(0.02f);
  EXPECT_EQ(4, render->GetFrameCount());
}

// The world's fog distances follow the camera's range only while nobody else set them: distances the display
// adjustment or a script wrote stay until the range changes.
TEST_F(RenderServerTest, FogDistancesSetFromOutsideStayUntilTheRangeChanges) {
  // No visible collector is created here; the test only checks the globals.
  this->em->NewServer("jrenderserver", "render");
  jEntity* cam = Camera(this->hall, vector3(0, 0, 0), 60.0f, 250.0f);
  SetCamera(cam);
  // The first camera frame writes the fog distances from the range: near 0.1, far 250.
  this->em->Trigger(0.02f);
  ExpectVector(vector4(0.1f, 250, 0, 0), Global("FogDistances"), "the camera's range");
  // An outside write of the same global that the render server writes.
  this->em->SetGlobalVector(H("FogDistances"), vector4(20, 60, 0, 0));
  this->em->Trigger(0.02f);
  // Two frames with an unchanged range leave the outside value alone.
  this->em->Trigger(0.02f);
  ExpectVector(vector4(20, 60, 0, 0), Global("FogDistances"), "set from outside");
  // Unlike the fog distances, the camera focus is rewritten every frame even though the range did
  // not change.
  ExpectVector(vector4(0, 250, 0, 0), Global("CameraFocus"), "the focus is written every frame");
  // A new range of 300 overrides the outside value on the next frame, and the frame after that
  // keeps writing it.
  cam->SetF(H("viewRange"), 300.0f);
  this->em->Trigger(0.02f);
  ExpectVector(vector4(0.1f, 300, 0, 0), Global("FogDistances"), "a new range");
  this->em->Trigger(0.02f);
  ExpectVector(vector4(0.1f, 300, 0, 0), Global("FogDistances"), "kept up while untouched");
}

TEST_F(RenderServerTest, EntitiesWithoutTheRenderableFlagArePassedOver) {
  auto* render = dynamic_cast<jRenderServer*>(this->em->NewServer("jrenderserver", "render"));
  jEntity* cam = Camera(this->hall, vector3(0, 0, 0), 60.0f, 100.0f);
  // All three entities sit at the camera's position. "b" gets no component, so it has nothing to
  // draw.
  jEntity* a = this->em->NewEntity("a", this->hall, vector3(), vector3(1, 1, 1));
  jEntity* b = this->em->NewEntity("b", this->hall, vector3(), vector3(1, 1, 1));
  jEntity* c = this->em->NewEntity("c", this->hall, vector3(), vector3(1, 1, 1));
  ASSERT_TRUE(a->AddComponent("look"));
  ASSERT_TRUE(c->AddComponent("look"));
  // A list made by hand: a, b (not renderable), c.
  a->SetNextVisible(b);
  b->SetNextVisible(c);
  for (jEntity* e : {a, b, c}) e->SetVisible(true);
  this->em->firstVisible = a;
  SetCamera(cam);
  this->Rec()->ClearLog();
  this->em->Trigger(0.02f);
  // "b" is visible but not renderable, so it is passed over while "a" and "c" on either side of it
  // are drawn.
  EXPECT_EQ((std::vector<std::string>{"process look a pass 1 camera camera frame 0", "process look c pass 1 camera camera frame 0"}),
            Lines({"process"}));
  EXPECT_EQ(1, render->GetFrameCount());
  // Deleting a listed entity and then the camera: neither is reached again.
  ASSERT_TRUE(this->em->DelEntity(a->GetEntityUID()));
  this->Rec()->ClearLog();
  this->em->Trigger(0.02f);
  EXPECT_EQ((std::vector<std::string>{"process look c pass 1 camera camera frame 1"}), Lines({"process"}));
  ASSERT_TRUE(this->em->DelEntity(cam->GetEntityUID()));
  // Deleting the camera entity clears the render server's camera.
  EXPECT_EQ(nullptr, render->GetCameraEntity());
  this->Rec()->ClearLog();
  this->em->Trigger(0.02f);
  // Without a camera only the video server runs, and the frame count stays at 2: frames with no
  // camera are not counted.
  EXPECT_EQ((std::vector<std::string>{"video.Trigger"}), Lines({"video.", "scene.", "process"}));
  EXPECT_EQ(2, render->GetFrameCount());
}

TEST_F(RenderServerTest, TheToolHookRunsInsideTheSceneFrame) {
  auto* render = dynamic_cast<jRenderServer*>(this->em->NewServer("jrenderserver", "render"));
  jEntity* cam = Camera(this->hall, vector3(0, 0, 0), 60.0f, 100.0f);
  jEntity* a = this->em->NewEntity("a", this->hall, vector3(0, 0, -5), vector3(1, 1, 1));
  ASSERT_TRUE(a->AddComponent("look"));
  a->SetVisible(true);
  this->em->firstVisible = a;
  SetCamera(cam);
  // Nothing is installed today: the frame runs without it.
  EXPECT_FALSE(jRenderServer::SetToolHook(nullptr));
  // The hook receives the accumulated time, the frame id and the scene, and it must run between
  // BeginScene and EndScene. Its note rounds the time to milliseconds: after 0.02 and 0.04 seconds
  // it logs "tool 0 20" and "tool 1 40".
  jRenderServer::SetToolHook([this](double time, int frameId, zSceneServer* s) {
    EXPECT_EQ(this->scene, s);
    EXPECT_TRUE(s->IsInBeginScene());
    Note("tool " + std::to_string(frameId) + " " + std::to_string(int(time * 1000.0 + 0.5)));
  });
  this->Rec()->ClearLog();
  this->em->Trigger(0.02f);
  this->em->Trigger(0.02f);
  // In the third frame BeginScene fails, so neither the component nor the hook runs, but the frame
  // is still counted.
  this->rec->failBegin = true;
  this->em->Trigger(0.02f);
  // Clears the hook and expects true because one was set; since the hook is static, leaving it set
  // would carry it into later tests.
  EXPECT_TRUE(jRenderServer::SetToolHook(nullptr));
  EXPECT_EQ((std::vector<std::string>{"scene.BeginScene", "process look a pass 1 camera camera frame 0", "tool 0 20", "scene.EndScene",
                                      "scene.BeginScene", "process look a pass 1 camera camera frame 1", "tool 1 40", "scene.EndScene",
                                      "scene.BeginScene"}),
            Lines({"scene.BeginScene", "scene.EndScene", "process", "tool"}));
  EXPECT_EQ(3, render->GetFrameCount());
}

TEST_F(RenderServerTest, TheParticleServerIsTriggeredEveryFrameWithOrWithoutACamera) {
  // The particle server is created under /sys/servers/particle, where the render server's frame
  // triggers it.
  auto* particles = dynamic_cast<zParticleServer*>(this->ks->New("zparticleserver", "/sys/servers/particle"));
  ASSERT_NE(nullptr, particles);
  this->em->NewServer("jrenderserver", "render");
  // A new emitter counts as drawn once; one that no node drew since the last Trigger goes at the next.
  particles->NewEmitter();
  ASSERT_EQ(1, particles->GetNumEmitters());
  // The first Trigger counts the new emitter as drawn and keeps it. The second Trigger finds that
  // no node drew it and removes it, even though there is no camera.
  this->em->Trigger(0.02f);
  EXPECT_EQ(1, particles->GetNumEmitters());
  this->em->Trigger(0.02f);
  EXPECT_EQ(0, particles->GetNumEmitters()) << "triggered without a camera";
  SetCamera(Camera(this->hall, vector3(0, 0, 0), 60.0f, 100.0f));
  particles->NewEmitter();
  this->Rec()->ClearLog();
  // Two camera frames: the emitter survives the first and goes at the second, and the two
  // BeginScene entries show that scene frames really ran.
  this->em->Trigger(0.02f);
  this->em->Trigger(0.02f);
  EXPECT_EQ(0, particles->GetNumEmitters()) << "triggered with a camera";
  EXPECT_EQ(2u, Lines({"scene.BeginScene"}).size());
  // The test created this server through ks, so it releases it here.
  particles->Release();
}

TEST_F(RenderServerTest, ComponentsThatDeleteEntitiesMidFrame) {
  this->em->NewServer("jvisiblecollector", "visible");
  this->em->NewServer("jrenderserver", "render");
  jEntity* cam = Camera(this->hall, vector3(0, 0, 0), 60.0f, 100.0f);
  for (const char* name : {"a", "b", "c", "d"}) {
    jEntity* e = this->em->NewEntity(name, this->hall, vector3(0, 0, -10), vector3(1, 1, 1));
    ASSERT_TRUE(e->AddComponent("look"));
    ASSERT_TRUE(e->AddComponent("glow"));
  }
  SetCamera(cam);
  // The collector's first frame lists nothing, so this frame only fills the list for the next one.
  this->em->Trigger(0.02f);
  // While "a" is drawn its first component deletes "b"; while "c" is drawn, "c" itself goes.
  RecRenderable::onProcess = [this](jEntity* e) {
    const std::string name = e->GetEntityName();
    jEntity* victim = nullptr;
    // The victim is looked up by walking every entity, which gives a live pointer at the moment of
    // deletion.
    for (jEntity* x = this->em->GetFirstEntity(); x; x = this->em->GetNextEntity(x)) {
      if ((name == "a" && std::string("b") == x->GetEntityName()) || (name == "c" && x == e)) victim = x;
    }
    if (victim) this->em->DelEntity(victim->GetEntityUID());
  };
  this->Rec()->ClearLog();
  this->em->Trigger(0.02f);
  // Reset right after the frame because the hook is static and would otherwise fire in later
  // frames and tests.
  RecRenderable::onProcess = nullptr;
  // "b" is skipped entirely. "c" draws its first component but not its second, because it was
  // deleted while being drawn. "d" still draws both components, so the walk goes on past both
  // deletions.
  EXPECT_EQ((std::vector<std::string>{"process look a pass 1 camera camera frame 1", "process glow a pass 1 camera camera frame 1",
                                      "process look c pass 1 camera camera frame 1", "process look d pass 1 camera camera frame 1",
                                      "process glow d pass 1 camera camera frame 1"}),
            Lines({"process"}));
  this->Rec()->ClearLog();
  this->em->Trigger(0.02f);
  // The next frame draws only "a" and "d", with two components each.
  EXPECT_EQ(4u, Lines({"process"}).size()) << "a and d";
}

TEST_F(RenderServerTest, ChangeControlModeSwitchesTheCursor) {
  this->em->NewServer("jrenderserver", "render");
  const struct {
    int mode;
    zGfxServer2::CursorVisibility expected;
  } table[] = {{1, zGfxServer2::Custom}, {2, zGfxServer2::Custom}, {0, zGfxServer2::None}, {7, zGfxServer2::None}, {1, zGfxServer2::Custom}};
  for (const auto& row : table) {
    jServerMsg msg(H("ChangeControlMode"), row.mode);
    this->em->SendServerMsg(&msg);
    EXPECT_EQ(row.expected, this->gfx->GetCursorVisibility()) << row.mode;
  }
}

TEST_F(RenderServerTest, AnUnusableViewAngleKeepsTheLastOne) {
  auto* render = dynamic_cast<jRenderServer*>(this->em->NewServer("jrenderserver", "render"));
  jEntity* cam = Camera(this->hall, vector3(0, 0, 0), 45.0f, 100.0f);
  SetCamera(cam);
  this->em->Trigger(0.02f);
  EXPECT_FLOAT_EQ(45.0f, this->gfx->GetCamera().GetAngleOfView());
  // Removing the viewAngle variable leaves nothing usable to read, so the gfx camera keeps 45, a
  // message is logged, and the frame still counts.
  cam->RemVariable(H("viewAngle"));
  this->em->Trigger(0.02f);
  EXPECT_FLOAT_EQ(45.0f, this->gfx->GetCamera().GetAngleOfView());
  EXPECT_NE(std::string::npos, this->log.text.find("the last usable angle is kept"));
  EXPECT_EQ(2, render->GetFrameCount());
}

}  // namespace
}  // namespace rendertest
