// The particle shape node in the scene: its commands, defaults and
// persistence, its emitter per render context (found by a checked local
// variable), resets, the disabled server and the frame protocol with the
// particle server's cleanup, on the recording device.
#include <cmath>

#include "common/capturelog.h"
#include "common/scriptcmd.h"
#include "particle_node_fixture.h"

namespace scenetest {
namespace {

using ztest::kAssertBanner;

// True when the parts appear in `text` in this order.
bool InOrder(const std::string& text, std::initializer_list<const char*> parts) {
  size_t at = 0;
  for (const char* p : parts) {
    // Each search starts where the previous match ended, so the parts must appear one after
    // another without overlapping. An empty list is true.
    at = text.find(p, at);
    if (std::string::npos == at) return false;
    at += strlen(p);
  }
  return true;
}

TEST_F(ParticleNodeTest, NewNodeAnswersItsDefaults) {
  zParticleShapeNode* n = New<zParticleShapeNode>("zparticleshapenode", "/usr/p");
  ASSERT_NE(nullptr, n);
  // A new node's mesh usage is 194.
  EXPECT_EQ(194, n->GetMeshUsage());
  struct Case {
    const char* cmd;
    float expected;
  } floats[] = {{"getemissionduration", 10.0f}, {"getactivitydistance", 10.0f}, {"getglobalscale", 1.0f},
                {"getspreadangle", 0.0f},       {"getbirthdelay", 0.0f},        {"getstartrotation", 0.0f}};
  for (const Case& c : floats) {
    // ScriptCmd calls the command on n directly, and Out() hands out the output values one at a
    // time, in order.
    ztest::ScriptCmd cmd(n, c.cmd);
    // Found fails when the class has no such command, and the assertion stops the test before Run
    // is tried.
    ASSERT_TRUE(cmd.Found()) << c.cmd;
    EXPECT_EQ(c.expected, cmd.Run().Out()->GetF()) << c.cmd;
  }
  EXPECT_EQ("true", Tcl("/usr/p.getloop"));
  EXPECT_EQ("false", Tcl("/usr/p.getparticlesfollownode"));
  EXPECT_EQ("true", Tcl("/usr/p.getrenderoldestfirst"));
  // A curve's get command answers four key values, two key positions, then frequency and amplitude
  // as floats, and last the modulation function as an int.
  ztest::ScriptCmd vf(n, "getparticlevelocityfactor");
  vf.Run();
  const float expected[8] = {1, 1, 1, 1, 0.2f, 0.8f, 0, 0};
  for (float e : expected) EXPECT_EQ(e, vf.Out()->GetF());
  EXPECT_EQ(0, vf.Out()->GetI());
  // The colour curve has four keys of three floats each, then its two key positions. It has no
  // frequency, amplitude or function, as the 14 numbers of setparticlergb also show.
  ztest::ScriptCmd rgb(n, "getparticlergb");
  rgb.Run();
  for (int i = 0; i < 12; i++) EXPECT_EQ(1.0f, rgb.Out()->GetF());
  EXPECT_EQ(0.2f, rgb.Out()->GetF());
  EXPECT_EQ(0.8f, rgb.Out()->GetF());
  // Every one of the 44 listed commands must be registered on the class, so the count equals the
  // length of the list.
  EXPECT_EQ(44, [&] {
    int count = 0;
    for (const char* name : {"setemissionduration", "getemissionduration", "setloop", "getloop", "setactivitydistance",
                             "getactivitydistance", "setspreadangle", "getspreadangle", "setbirthdelay",
                             "getbirthdelay", "setstartrotation", "getstartrotation", "setrenderoldestfirst",
                             "getrenderoldestfirst", "getglobalscale", "setglobalscale", "getparticlesfollownode",
                             "setparticlesfollownode", "setemissionfrequency", "getemissionfrequency",
                             "setparticlelifetime", "getparticlelifetime", "setparticlestartvelocity",
                             "getparticlestartvelocity", "setparticlerotationvelocity", "getparticlerotationvelocity",
                             "setparticlescale", "getparticlescale", "setparticleweight", "getparticleweight",
                             "setparticlergb", "getparticlergb", "setparticlealpha", "getparticlealpha",
                             "setparticlesidevelocity1", "getparticlesidevelocity1", "setparticlesidevelocity2",
                             "getparticlesidevelocity2", "setparticleairresistance", "getparticleairresistance",
                             "setparticlevelocityfactor", "getparticlevelocityfactor", "reset", "seteffectactive"}) {
      if (ks->FindClass("zparticleshapenode")->FindCmdByName(name)) count++;
    }
    return count;
  }());
}

TEST_F(ParticleNodeTest, AnglesTakeDegreesAndStoreRadiansAndGlobalScaleSetsTheNodeScale) {
  zParticleShapeNode* n = New<zParticleShapeNode>("zparticleshapenode", "/usr/p");
  Tcl("/usr/p.setstartrotation 90");
  // 90 degrees are stored as pi/2 radians, and the get command converts them back to 90.
  EXPECT_NEAR(3.1415927f / 2.0f, n->GetStartRotation(), 1e-6f);
  ztest::ScriptCmd sr(n, "getstartrotation");
  EXPECT_NEAR(90.0f, sr.Run().Out()->GetF(), 1e-4f);
  Tcl("/usr/p.setparticlerotationvelocity 180 180 180 180 0.2 0.8 1 1 0");
  // Each key of 180 degrees becomes pi. Frequency and amplitude pass through as given, without
  // conversion.
  for (float k : n->GetCurve(zParticleEmitter::ParticleRotationVelocity).keyFrameValues) EXPECT_NEAR(3.1415927f, k, 1e-6f);
  EXPECT_EQ(1.0f, n->GetCurve(zParticleEmitter::ParticleRotationVelocity).frequency);
  EXPECT_EQ(1.0f, n->GetCurve(zParticleEmitter::ParticleRotationVelocity).amplitude);
  ztest::ScriptCmd rv(n, "getparticlerotationvelocity");
  rv.Run();
  const float expected[8] = {180, 180, 180, 180, 0.2f, 0.8f, 1, 1};
  for (float e : expected) EXPECT_NEAR(e, rv.Out()->GetF(), 1e-4f);
  // The modulation function is 0, as set.
  EXPECT_EQ(0, rv.Out()->GetI());
  Tcl("/usr/p.setspreadangle 30");
  // Unlike the rotations, the spread angle is not converted: 30 goes in and 30 comes out.
  EXPECT_EQ(30.0f, n->GetSpreadAngle()) << "the spread angle is kept in degrees";
  Tcl("/usr/p.setglobalscale 2");
  // A global scale of 2 becomes the uniform node scale (2, 2, 2), and the transform node's
  // getscale reads it back.
  EXPECT_EQ(vector3(2, 2, 2), n->GetScale());
  EXPECT_EQ("2.0 2.0 2.0", Tcl("/usr/p.getscale"));
}

TEST_F(ParticleNodeTest, CommandsRoundTripThroughSaveAndLoadInBothForms) {
  Node("/usr/p");
  // Every setting is moved off its default, so each one has to be saved to survive the reload.
  Tcl("/usr/p.setemissionfrequency 1 2 3 4 0.25 0.75 0.5 0.125 1; /usr/p.setparticlelifetime 5 6 7 8 0.3 0.6 0 0 0;"
      "/usr/p.setparticlestartvelocity 0.5 1 1.5 2 0.2 0.8 0 0 0;"
      "/usr/p.setparticlerotationvelocity 45 90 -45 10 0.2 0.8 2 0.5 1;"
      "/usr/p.setparticlescale 0.1 0.2 0.3 0.4 0.2 0.8 0 0 0; /usr/p.setparticleweight 1 1 0 0 0.2 0.8 0 0 0;"
      "/usr/p.setparticlergb 1 0 0 0 1 0 0 0 1 1 1 1 0.3 0.7;"
      "/usr/p.setparticlealpha 0 1 1 0 0.1 0.9 0 0 0; /usr/p.setparticlesidevelocity1 3 3 3 3 0.2 0.8 0 0 0;"
      "/usr/p.setparticlesidevelocity2 4 4 4 4 0.2 0.8 0 0 0;"
      "/usr/p.setparticleairresistance 0.5 0.5 0.5 0.5 0.2 0.8 0 0 0;"
      "/usr/p.setparticlevelocityfactor 2 2 2 2 0.2 0.8 0 0 0;"
      "/usr/p.setemissionduration 3.5; /usr/p.setloop false; /usr/p.setactivitydistance 40;"
      "/usr/p.setspreadangle 25; /usr/p.setbirthdelay 0.75; /usr/p.setstartrotation 33;"
      "/usr/p.setrenderoldestfirst false; /usr/p.setglobalscale 1.5; /usr/p.setparticlesfollownode true;"
      "/usr/p.seteffectactive false");
  // Each saver must reproduce its own bytes and give a copy of the same class with every value
  // restored.
  for (const char* saver : {"ztclserver", "zbinscriptserver"}) {
    SCOPED_TRACE(saver);
    std::string again;
    zRoot* copy = nullptr;
    const std::string saved = SaveReloadSave(ks->Lookup("/usr/p"), saver, again, &copy);
    EXPECT_EQ(saved, again);
    auto* p = dynamic_cast<zParticleShapeNode*>(copy);
    ASSERT_NE(nullptr, p);
    const envelopecurve& f = p->GetCurve(zParticleEmitter::EmissionFrequency);
    EXPECT_EQ(4.0f, f.keyFrameValues[3]);
    EXPECT_EQ(0.125f, f.amplitude);
    EXPECT_EQ(1, f.modulationFunc);
    // Rotation keys are kept in radians and read back in degrees, giving the 45 that was set.
    EXPECT_EQ(45.0f, p->GetRotationVelocityDegrees().keyFrameValues[0]);
    // keyFrameValues[2] is the third colour key, set by the seventh to ninth numbers: (0, 0, 1).
    EXPECT_EQ(vector3(0, 0, 1), p->GetRGBCurve().keyFrameValues[2]);
    // keyFramePos2 is the second key position, the 14th number, which is 0.7.
    EXPECT_EQ(0.7f, p->GetRGBCurve().keyFramePos2);
    EXPECT_EQ(3.5, p->GetEmissionDuration());
    EXPECT_FALSE(p->GetLoop());
    EXPECT_EQ(40.0f, p->GetActivityDistance());
    EXPECT_EQ(25.0f, p->GetSpreadAngle());
    EXPECT_EQ(0.75f, p->GetBirthDelay());
    EXPECT_EQ(33.0f, p->GetStartRotationDegrees());
    EXPECT_FALSE(p->GetRenderOldestFirst());
    EXPECT_EQ(1.5f, p->GetGlobalScale());
    // Reloading the global scale sets the node scale again as well.
    EXPECT_EQ(vector3(1.5f, 1.5f, 1.5f), p->GetScale());
    EXPECT_TRUE(p->GetParticlesFollowNode());
    EXPECT_FALSE(p->GetEffectActive());
    EXPECT_EQ(2.0f, p->GetCurve(zParticleEmitter::ParticleVelocityFactor).keyFrameValues[1]);
    EXPECT_STREQ(ks->Lookup("/usr/p")->GetClass()->GetName(), copy->GetClass()->GetName());
  }
  std::string again;
  const std::string text = SaveReloadSave(ks->Lookup("/usr/p"), "ztclserver", again);
  // The mesh comes first, then the curves, then the plain settings, ending with seteffectactive.
  // Rotation velocity is saved in degrees.
  EXPECT_TRUE(InOrder(text, {".setmesh", ".setemissionfrequency 1.000000 2.000000 3.000000 4.000000",
                             ".setparticlelifetime", ".setparticlestartvelocity",
                             ".setparticlerotationvelocity 45.000000 90.000000 -45.000000 10.000000",
                             ".setparticlescale", ".setparticleweight", ".setparticlergb", ".setparticlealpha",
                             ".setparticlesidevelocity1", ".setparticlesidevelocity2", ".setparticleairresistance",
                             ".setparticlevelocityfactor", ".setemissionduration 3.500000", ".setloop false",
                             ".setactivitydistance", ".setspreadangle 25.000000", ".setbirthdelay",
                             ".setstartrotation 33.000000", ".setrenderoldestfirst false", ".setglobalscale",
                             ".setparticlesfollownode true", ".seteffectactive false"}))
      << text;
  // A reset is saved only while it is pending, and none was requested here.
  EXPECT_EQ(std::string::npos, text.find(".reset")) << "no reset pending";
}

TEST_F(ParticleNodeTest, PendingResetIsSavedJustBeforeSetEffectActiveUntilCarriedOut) {
  OpenScene(zpBackend::Recording, ParticlePath(), 64, 48);
  zParticleShapeNode* n = Node("/usr/p");
  zRenderContext* rc = Context(n);
  // reset only marks the node. The emitter keeps its key until the next frame carries the reset
  // out.
  Tcl("/usr/p.reset");
  std::string again;
  std::string text = SaveReloadSave(n, "ztclserver", again);
  // The pending reset is saved between setparticlesfollownode and seteffectactive.
  EXPECT_TRUE(InOrder(text, {".setparticlesfollownode false", ".reset", ".seteffectactive true"})) << text;
  EXPECT_EQ(text, again) << "the reloaded node has the reset pending too";
  // GetEmitter still answers with the old emitter while the reset is waiting.
  const int before = n->GetEmitter(rc)->GetKey();
  Frame(0.0f, {rc});
  // The frame carries out the reset and clears the request.
  EXPECT_FALSE(n->IsResetRequested());
  const int after = n->GetEmitter(rc)->GetKey();
  EXPECT_NE(before, after) << "the reset starts a new emitter";
  Frame(0.1f, {rc});
  // Frame begins with the server's Trigger, which runs the cleanup, so the emitter dropped at time
  // 0.0 is gone by 0.1.
  EXPECT_EQ(nullptr, particles->FindEmitter(before)) << "the forgotten emitter is deleted at the next cleanup";
  EXPECT_EQ(after, n->GetEmitter(rc)->GetKey());
  text = SaveReloadSave(n, "ztclserver", again);
  // Once the reset has been carried out, it is no longer saved.
  EXPECT_EQ(std::string::npos, text.find(".reset")) << text;
}

TEST_F(ParticleNodeTest, EachRenderContextGetsItsOwnEmitterUnderTheNodesVariable) {
  OpenScene(zpBackend::Recording, ParticlePath(), 64, 48);
  zParticleShapeNode* n = Node("/usr/p");
  zRenderContext* a = Context(n);
  zRenderContext* b = Context(n);
  // Context calls RenderContextCreated, and each call makes one emitter in the server.
  EXPECT_EQ(2, particles->GetNumEmitters());
  ASSERT_NE(nullptr, n->GetEmitter(a));
  ASSERT_NE(nullptr, n->GetEmitter(b));
  EXPECT_NE(n->GetEmitter(a), n->GetEmitter(b));
  // The node's only trace in the context is one Int local variable that holds its emitter's key.
  ASSERT_EQ(1, a->GetNumLocalVars());
  EXPECT_EQ(zVariable::Int, a->GetLocalVar(0).GetType());
  EXPECT_EQ(n->GetEmitter(a)->GetKey(), a->GetLocalVar(0).GetInt());
  EXPECT_TRUE(n->GetResourcesValid()) << "a context's creation loads the node's resources";
}

TEST_F(ParticleNodeTest, ContextsBuiltInAnotherOrderNeverHandANodeAnotherNodesEmitter) {
  OpenScene(zpBackend::Recording, ParticlePath(), 64, 48);
  zParticleShapeNode* x = Node("/usr/x");
  zParticleShapeNode* y = Node("/usr/y");
  // Context A gets x's variable first, then y's; context B the other way round, so
  // each node's remembered index names the other node's variable in A.
  zRenderContext* a = Context(x, true, true, false);
  x->RenderContextCreated(a);
  y->RenderContextCreated(a);
  zRenderContext* b = Context(y, true, true, false);
  y->RenderContextCreated(b);
  x->RenderContextCreated(b);
  ASSERT_EQ(2, a->GetNumLocalVars());
  // Each node finds its emitter through its own variable, whatever index that variable took in
  // each context.
  EXPECT_EQ(a->GetLocalVar(0).GetInt(), x->GetEmitter(a)->GetKey());
  EXPECT_EQ(a->GetLocalVar(1).GetInt(), y->GetEmitter(a)->GetKey());
  EXPECT_EQ(b->GetLocalVar(0).GetInt(), y->GetEmitter(b)->GetKey());
  EXPECT_EQ(b->GetLocalVar(1).GetInt(), x->GetEmitter(b)->GetKey());
  // Each node has its own variable handle, and the handle tells the two variables apart.
  EXPECT_NE(a->GetLocalVar(0).GetHandle(), a->GetLocalVar(1).GetHandle());
  // A context whose creation was never announced gets the variable on first use.
  zRenderContext* c = Context(y, true, true, false);
  EXPECT_EQ(nullptr, y->GetEmitter(c));
  // Drawing the frame makes y add its variable and its emitter to c.
  Frame(0.0f, {c});
  ASSERT_EQ(1, c->GetNumLocalVars());
  ASSERT_NE(nullptr, y->GetEmitter(c));
  EXPECT_EQ(c->GetLocalVar(0).GetInt(), y->GetEmitter(c)->GetKey());
  // Another value under the node's index (a float, or another handle) is never read as its key.
  zRenderContext* d = Context(y, true, true, false);
  // The handle is y's but the type is Float, so GetEmitter answers null instead of reading 5 as a
  // key.
  d->AddLocalVar(zVariable(c->GetLocalVar(0).GetHandle(), 5.0f));  // y's handle, but a float
  EXPECT_EQ(nullptr, y->GetEmitter(d));
}

TEST_F(ParticleNodeTest, NodeSkippedForAFrameRestartsWithANewEmitter) {
  OpenScene(zpBackend::Recording, ParticlePath(), 64, 48);
  zParticleShapeNode* n = Node("/usr/p");
  zRenderContext* rc = Context(n);
  // The node emits 10 particles a second, from the fixture's EmissionFrequency curve.
  Frame(0.0f, {rc});
  Frame(0.5f, {rc});
  zParticleEmitter* e = n->GetEmitter(rc);
  ASSERT_NE(nullptr, e);
  // Ten a second over 0.5 s gives 5 particles.
  EXPECT_EQ(5, e->GetNumParticles());
  EXPECT_EQ(5, Stat("parNumDrawnParticles"));
  EXPECT_EQ(0, Stat("parNumDrawnPrimitives")) << "born this frame: not living yet";
  Frame(0.6f, {rc});
  EXPECT_EQ(6, Stat("parNumDrawnParticles"));
  // At 0.6 a sixth particle is born. The five older ones are living, and 5 quads of two triangles
  // each give 10 primitives.
  EXPECT_EQ(10, Stat("parNumDrawnPrimitives")) << "five living particles, two triangles each";
  EXPECT_EQ(1, Stat("parNumActiveEmitters"));
  const int key = e->GetKey();
  // An empty list attaches no context, so the emitter is not drawn in this frame.
  Frame(0.7f, {});  // not drawn
  EXPECT_EQ(1, particles->GetNumEmitters()) << "deleted only at the next frame's cleanup";
  // This frame's cleanup deletes the emitter skipped at 0.7, and drawing then makes a new one with
  // another key.
  Frame(0.8f, {rc});
  EXPECT_EQ(nullptr, particles->FindEmitter(key));
  ASSERT_NE(nullptr, n->GetEmitter(rc));
  EXPECT_NE(key, n->GetEmitter(rc)->GetKey());
  EXPECT_EQ(0, n->GetEmitter(rc)->GetNumParticles()) << "its particles restart";
  // All of the old emitter's particles are back in the pool of 10,000.
  EXPECT_EQ(10000, particles->GetNumFreeParticles());
}

TEST_F(ParticleNodeTest, DisabledServerRestartsEveryEffectFromAnEmptyEmitter) {
  OpenScene(zpBackend::Recording, ParticlePath(), 64, 48);
  zParticleShapeNode* n = Node("/usr/p");
  zRenderContext* rc = Context(n);
  Frame(0.0f, {rc});
  Frame(1.0f, {rc});
  // Ten a second for one second gives 10 particles.
  EXPECT_EQ(10, n->GetEmitter(rc)->GetNumParticles());
  Tcl("/sys/servers/particle.setenabled false");
  EXPECT_EQ("false", Tcl("/sys/servers/particle.isenabled"));
  // While the server is disabled, frames draw no particles and every particle returns to the pool.
  Frame(1.1f, {rc});
  Frame(1.2f, {rc});
  EXPECT_EQ(0, Stat("parNumDrawnParticles"));
  EXPECT_EQ(10000, particles->GetNumFreeParticles());
  Tcl("/sys/servers/particle.setenabled true");
  // Once enabled again, the effect starts over from an empty emitter rather than the one from
  // before.
  Frame(1.3f, {rc});
  ASSERT_NE(nullptr, n->GetEmitter(rc));
  EXPECT_EQ(0, n->GetEmitter(rc)->GetNumParticles());
  Frame(1.8f, {rc});
  // 0.5 s at ten a second after the restart at 1.3 gives 5 particles.
  EXPECT_EQ(5, n->GetEmitter(rc)->GetNumParticles());
}

TEST_F(ParticleNodeTest, SettingsReachTheEmitterAndTheGroupMatrixIsTheIdentity) {
  OpenScene(zpBackend::Recording, ParticlePath(), 64, 48);
  zParticleShapeNode* n = Node("/usr/p");
  n->SetPosition(vector3(0, 0, 2));
  // These are set before the context exists, so the emitter created for it must take up the
  // converted curve and the inactive state.
  Tcl("/usr/p.setparticlerotationvelocity 180 180 180 180 0.2 0.8 1 1 0; /usr/p.seteffectactive false");
  zRenderContext* rc = Context(n);
  Frame(0.0f, {rc});
  zParticleEmitter* e = n->GetEmitter(rc);
  for (float k : e->GetCurve(zParticleEmitter::ParticleRotationVelocity).keyFrameValues) EXPECT_NEAR(3.1415927f, k, 1e-6f);
  EXPECT_EQ(1.0f, e->GetCurve(zParticleEmitter::ParticleRotationVelocity).frequency);
  EXPECT_FALSE(e->IsActive());
  // The emitter carries the node's world position (0, 0, 2).
  EXPECT_EQ(vector3(0, 0, 2), e->GetTransform().Position()) << "the node's world matrix";
  EXPECT_NE(nullptr, e->GetEmitterMesh());
  bool found = false;
  // Scans the scene server's groups for this node's group and checks that its model matrix sits at
  // the origin.
  for (const zSceneServer::Group& g : scene->GetGroups()) {
    if (g.sceneNode == n) {
      found = true;
      EXPECT_EQ(vector3(0, 0, 0), g.modelTransform.Position());
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(ParticleNodeTest, MissingTimeAndNegativeTimeAreFatal) {
  OpenScene(zpBackend::Recording, ParticlePath(), 64, 48);
  zParticleShapeNode* n = Node("/usr/p");
  // noTime lacks the "time" variable, so Frame sets no time for it.
  zRenderContext* noTime = Context(n, false, true);
  zRenderContext* ok = Context(n);
  // EXPECT_DEATH runs the frame in a child process, so the fatal error does not end the test
  // itself.
  EXPECT_DEATH(Frame(0.0f, {noTime}), "No 'time' variable provided by application!");
  // A time of -1 trips the curTime >= 0 assertion.
  EXPECT_DEATH(Frame(-1.0f, {ok}), kAssertBanner + std::string("\nexpression: curTime >= 0.0f"));
}

// "wind" comes from the context's owner (a world script): without it, or with
// a value that is no vector, the particles blow no wind, the node says so once
// and goes on drawing.
TEST_F(ParticleNodeTest, WindReachesTheEmitterAndAMissingWindIsNoWindLoggedOnce) {
  OpenScene(zpBackend::Recording, ParticlePath(), 64, 48);
  ztest::CaptureLog log;
  // The capture log receives the node's messages until the handler is unset after the frames.
  ks->SetLogHandler(&log);
  zParticleShapeNode* n = Node("/usr/p");
  // With withWind false, each context gets its wind variable by hand, or none at all.
  zRenderContext* windy = Context(n, true, false);
  windy->AddVariable(zVariable(windHandle, vector4(1, 2, 3, 4)));
  zRenderContext* windy4 = Context(n, true, false);
  float4 f4 = {-1, 0, 0.5f, 2};
  // A float4 is taken as wind, just like a vector4.
  windy4->AddVariable(zVariable(windHandle, f4));
  zRenderContext* noWind = Context(n, true, false);
  zRenderContext* floatWind = Context(n, true, false);
  // A float under the wind handle is not a vector, so it counts as no wind.
  floatWind->AddVariable(zVariable(windHandle, 3.0f));
  // Ten frames with all four contexts give the two windless contexts twenty draws between them.
  for (int frame = 0; frame < 10; frame++) Frame(0.1f * float(frame), {windy, windy4, noWind, floatWind});
  ks->SetLogHandler(nullptr);
  EXPECT_EQ(vector4(1, 2, 3, 4), n->GetEmitter(windy)->GetWind());
  EXPECT_EQ(vector4(-1, 0, 0.5f, 2), n->GetEmitter(windy4)->GetWind());
  for (zRenderContext* rc : {noWind, floatWind}) {
    ASSERT_NE(nullptr, n->GetEmitter(rc)) << "the effect goes on without wind";
    EXPECT_EQ(vector4(0, 0, 0, 0), n->GetEmitter(rc)->GetWind());
    EXPECT_GT(n->GetEmitter(rc)->GetNumParticles(), 0);
  }
  // The message names the node by its name p, not by its path.
  const std::string msg = "zParticleShapeNode 'p': no 'wind' vector in the render context, no wind used\n";
  const size_t at = log.text.find(msg);
  ASSERT_NE(std::string::npos, at) << log.text;
  // Searching again from one past the first match finds no second copy, so twenty windless draws
  // logged the message only once.
  EXPECT_EQ(std::string::npos, log.text.find(msg, at + 1)) << "said once per node";
}

}  // namespace
}  // namespace scenetest
