// The particle emitter with a seeded server: emission counts over time,
// the ring's capacity, motion, death and the vertex stream it draws.
#include <cmath>

#include "common/assertbanner.h"
#include "particle_fixture.h"

namespace particletest {
namespace {

using ztest::kAssertBanner;

// Frequency 10, lifetime 1, no speed. The trigger at 0.0 only sets the start time. The trigger at
// 0.5 finds 0.5 s x 10 = 5 particles due, each taken from the server's pool of 10,000, which
// leaves 9,995 free.
TEST_F(ParticleTest, FirstTriggerStartsHalfASecondAtTenEmitsFive) {
  zMesh2* mesh = EmitterMesh("m", {vector3(0, 0, 0)}, {vector3(0, 1, 0)});
  zParticleEmitter* e = NewEmitter(mesh, 10.0f, 1.0f);
  e->Trigger(0.0);
  EXPECT_EQ(0, e->GetNumParticles()) << "the first trigger only starts the cycle";
  EXPECT_EQ(0.0, e->GetStartTime());
  e->Trigger(0.5);
  EXPECT_EQ(5, e->GetNumParticles());
  EXPECT_EQ(9995, server->GetNumFreeParticles());
  EXPECT_EQ(0.5, e->GetLastEmissionTime());
  EXPECT_EQ(1, Stat("parNumActiveEmitters"));
}

// At frequency 1 the interval since the last emission grows 0.3 s a frame: 0.3, 0.6 and 0.9, then
// 1.2 at frame 4, which emits one and restarts the interval there. Frame 8, at 2.4 s, is the next
// to pass 1.0.
TEST_F(ParticleTest, EmissionIntervalAccumulatesUntilAParticleIsDue) {
  zMesh2* mesh = EmitterMesh("m", {vector3(0, 0, 0)}, {vector3(0, 1, 0)});
  zParticleEmitter* e = NewEmitter(mesh, 1.0f, 10.0f);
  // Frames of 0.3 s at one particle per second: the fourth trigger after the starting one emits.
  const int expected[] = {0, 0, 0, 0, 1, 1, 1, 1, 2};
  for (int frame = 0; frame < 9; frame++) {
    e->Trigger(0.3 * frame);
    EXPECT_EQ(expected[frame], e->GetNumParticles()) << "frame " << frame;
  }
  EXPECT_DOUBLE_EQ(0.3 * 8, e->GetLastEmissionTime()) << "the interval starts again at the emitting trigger";
}

// Lifetime 2 at frequency 10 gives 19 particles by 1.9 s. The trigger at 1.99 adds none, since
// only 0.09 s has passed. By 2.8 s more are due than fit, so the count stops at the ring's 25
// slots.
TEST_F(ParticleTest, RingHoldsTwentyFiveForLifetimeTwoAtFrequencyTen) {
  zMesh2* mesh = EmitterMesh("m", {vector3(0, 0, 0)}, {vector3(0, 1, 0)});
  zParticleEmitter* e = NewEmitter(mesh, 10.0f, 2.0f);
  e->Trigger(0.0);
  e->Trigger(1.9);  // 19 due
  EXPECT_EQ(25, e->GetRingCapacity());
  EXPECT_EQ(19, e->GetNumParticles());
  e->Trigger(1.99);
  e->Trigger(2.0);  // 1 more due each time the interval reaches 0.1: the ring fills at 25
  e->Trigger(2.8);
  EXPECT_EQ(25, e->GetNumParticles()) << "a 26th particle is not emitted while 25 are in the ring";
}

// ComputeRingCapacity is checked directly. (2 + 0) x 10 = 20 and (1 + 1) x 10 = 20 both give 25,
// and (3 + 0) x 10 = 30 gives 38, so lifetime and delay add. Zero, negative or NaN inputs give 1,
// and huge or infinite products are held to the pool's 10,000.
TEST_F(ParticleTest, RingCapacityIsClampedToThePool) {
  struct Case {
    float life, delay, freq;
    int expected;
  } cases[] = {
      {2.0f, 0.0f, 10.0f, 25},  {1.0f, 1.0f, 10.0f, 25},  {3.0f, 0.0f, 10.0f, 38},   {0.0f, 0.0f, 0.0f, 1},
      {-5.0f, 0.0f, 10.0f, 1},  {1e30f, 0.0f, 1e30f, 10000}, {NAN, 0.0f, 10.0f, 1},
      {100.0f, 0.0f, 100.0f, 10000}, {INFINITY, 0.0f, 1.0f, 10000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, zParticleEmitter::ComputeRingCapacity(c.life, c.delay, c.freq))
        << c.life << " " << c.delay << " " << c.freq;
  }
  // A negative frequency curve from a script: the ring is still usable and nothing is emitted.
  zMesh2* mesh = EmitterMesh("m", {vector3(0, 0, 0)}, {vector3(0, 1, 0)});
  // A frequency of -1e30 gets a one-slot ring and emits nothing over a whole second.
  zParticleEmitter* e = NewEmitter(mesh, -1e30f, 1.0f);
  e->Trigger(0.0);
  e->Trigger(1.0);
  EXPECT_EQ(1, e->GetRingCapacity());
  EXPECT_EQ(0, e->GetNumParticles());
  // A huge one fills the ring and no more.
  zParticleEmitter* f = NewEmitter(mesh, 1e30f, 1e30f);
  f->Trigger(0.0);
  f->Trigger(1.0);
  EXPECT_EQ(10000, f->GetRingCapacity());
  EXPECT_EQ(10000, f->GetNumParticles());
  EXPECT_EQ(0, server->GetNumFreeParticles());
}

// Lifetime 5 and speed 1 give ten particles by 1.0 s. A trigger at 0.5, earlier than the last,
// only flags the emitter dead. The particles neither move nor leave until the server's Trigger,
// which deletes the emitter and returns all ten records.
TEST_F(ParticleTest, TimeGoingBackwardsMarksTheEmitterDeadAndChangesNothingElse) {
  zMesh2* mesh = EmitterMesh("m", {vector3(0, 0, 0)}, {vector3(0, 1, 0)});
  zParticleEmitter* e = NewEmitter(mesh, 10.0f, 5.0f, 1.0f);
  e->Trigger(0.0);
  e->Trigger(1.0);
  ASSERT_EQ(10, e->GetNumParticles());
  const vector3 before = e->GetParticleAt(0)->position;
  e->Trigger(0.5);
  EXPECT_TRUE(e->IsDead());
  EXPECT_EQ(10, e->GetNumParticles());
  EXPECT_EQ(before, e->GetParticleAt(0)->position);
  server->Trigger();
  EXPECT_EQ(0, server->GetNumEmitters());
  EXPECT_EQ(10000, server->GetNumFreeParticles());
}

TEST_F(ParticleTest, RandomKeyStaysWrappedAndNonNegative) {
  zMesh2* mesh = EmitterMesh("m", {vector3(0, 0, 0), vector3(1, 0, 0)}, {vector3(0, 1, 0), vector3(0, 1, 0)});
  zParticleEmitter* e = NewEmitter(mesh, 1000.0f, 0.01f);
  // A negative key is stored as KeyWrap - 7, so it is brought into range rather than kept.
  e->SetRandomKey(-7);
  EXPECT_EQ(zParticleEmitter::KeyWrap - 7, e->GetRandomKey());
  // Starting three keys short of KeyWrap makes the first frame's draws cross the wrap. 399 frames
  // of 20 particles at 5 keys each use 39,900 keys, and the key must be in [0, KeyWrap) after
  // every frame.
  e->SetRandomKey(zParticleEmitter::KeyWrap - 3);
  e->Trigger(0.0);
  for (int frame = 1; frame < 400; frame++) {
    e->Trigger(frame * 0.02);  // 20 per frame, each takes 5 keys
    ASSERT_GE(e->GetRandomKey(), 0);
    ASSERT_LT(e->GetRandomKey(), (int)zParticleEmitter::KeyWrap);
  }
  // The wrap is invisible to both tables: keys KeyWrap + k and k read the same entries.
  EXPECT_EQ(server->GetRandomInt(5), server->GetRandomInt(zParticleEmitter::KeyWrap + 5));
  EXPECT_EQ(server->GetRandomFloat(5), server->GetRandomFloat(zParticleEmitter::KeyWrap + 5));
}

// Frequency 10 emits one particle at 0.1 s. Its start position is the vertex (1, 0, 0) moved by
// the world translation (0, 5, 0). Its velocity is the direction times speed 2, and the
// translation leaves the direction unchanged.
TEST_F(ParticleTest, ParticlesLeaveAlongTheTransformedNormalOrUpWithoutNormals) {
  zMesh2* withNormals = EmitterMesh("n", {vector3(1, 0, 0)}, {vector3(0, 0, 1)});
  zMesh2* positionsOnly = EmitterMesh("p", {vector3(1, 0, 0)});
  matrix44 world;
  world.SetTranslation(vector3(0, 5, 0));
  zParticleEmitter* a = NewEmitter(withNormals, 10.0f, 5.0f, 2.0f);
  zParticleEmitter* b = NewEmitter(positionsOnly, 10.0f, 5.0f, 2.0f);
  for (zParticleEmitter* e : {a, b}) {
    e->SetTransform(world);
    e->Trigger(0.0);
    e->Trigger(0.1);
    ASSERT_EQ(1, e->GetNumParticles());
    EXPECT_EQ(vector3(1, 5, 0), e->GetParticleAt(0)->position) << "the vertex in world space";
  }
  EXPECT_EQ(vector3(0, 0, 2), a->GetParticleAt(0)->velocity);
  EXPECT_EQ(vector3(0, 2, 0), b->GetParticleAt(0)->velocity) << "no normal component: straight up";
}

// Frequency 100 and speed 1 give 100 particles in one second, so each velocity is a unit vector
// whose angle from +y is acos(v.y). The limit 30 x 1.4143 allows two turns of up to 30 degrees
// each, and more than half must lie over a degree off the normal.
TEST_F(ParticleTest, SpreadTurnsDirectionsWithinTheAngle) {
  zMesh2* mesh = EmitterMesh("m", {vector3(0, 0, 0)}, {vector3(0, 1, 0)});
  zParticleEmitter* e = NewEmitter(mesh, 100.0f, 5.0f, 1.0f);
  e->SetSpreadAngle(30.0f);
  e->Trigger(0.0);
  e->Trigger(1.0);
  ASSERT_EQ(100, e->GetNumParticles());
  int turned = 0;
  for (int i = 0; i < 100; i++) {
    const vector3 v = e->GetParticleAt(i)->velocity;
    EXPECT_NEAR(1.0f, v.Length(), 1e-4f);
    // v.y is clamped to 1 because rounding can push a unit vector's y just above it, where acos
    // returns NaN.
    const float angle = std::acos(std::min(1.0f, v.y)) * 180.0f / 3.1415927f;
    EXPECT_LE(angle, 30.0f * 1.4143f + 0.01f) << "two turns of at most 30 degrees each";
    if (angle > 1.0f) turned++;
  }
  EXPECT_GT(turned, 50);
}

// Normal (1, 0, 0) and speed 2, with flat weight 1, air resistance 0.5 and rotation velocity 3.
// One particle is born at 0.1 s, and SetActive(false) then stops emission, so index 0 stays the
// only particle.
TEST_F(ParticleTest, LivingParticlesMoveWithAccelerationWindAndVelocityFactor) {
  zMesh2* mesh = EmitterMesh("m", {vector3(0, 0, 0)}, {vector3(1, 0, 0)});
  zParticleEmitter* e = NewEmitter(mesh, 10.0f, 100.0f, 2.0f);
  e->SetCurve(zParticleEmitter::ParticleWeight, Flat(1.0f));
  e->SetCurve(zParticleEmitter::ParticleAirResistance, Flat(0.5f));
  e->SetCurve(zParticleEmitter::ParticleRotationVelocity, Flat(3.0f));
  e->SetActive(true);
  e->Trigger(0.0);
  e->Trigger(0.1);  // one particle born at 0.1
  ASSERT_EQ(1, e->GetNumParticles());
  e->SetActive(false);
  e->SetWind(vector4(0, 0, 1, 2));  // along z, strength 2
  e->Trigger(0.2);                  // Unborn -> Living, nothing else
  const zParticle* p = e->GetParticleAt(0);
  EXPECT_EQ(zParticle::Living, p->state);
  EXPECT_EQ(vector3(0, 0, 0), p->position);
  // Over dt 0.5, velocity y = -1 x 1 x 0.5 = -0.5. Position y = -0.5 x 0.5 = -0.25, so the
  // position moves with the velocity already updated this step. Position x = 2 x 0.5 = 1, and
  // rotation = 3 x 0.5 = 1.5.
  e->Trigger(0.7);  // dt 0.5, acceleration (0, -1, 0) x weight 1
  EXPECT_NEAR(2.0f, p->velocity.x, 1e-5f);
  EXPECT_NEAR(-0.5f, p->velocity.y, 1e-5f);
  EXPECT_NEAR(1.0f, p->position.x, 1e-5f);
  EXPECT_NEAR(-0.25f, p->position.y, 1e-5f);
  EXPECT_NEAR(0.5f, p->position.z, 1e-5f) << "wind 1 x strength 2 x resistance 0.5 x 0.5 s";
  EXPECT_NEAR(1.5f, p->rotation, 1e-5f);
  // Global scale scales the acceleration of particles that do not follow the node.
  e->SetGlobalScale(2.0f);
  e->SetWind(vector4(0, 0, 0, 0));
  // Over another 0.5 s with global scale 2 and no wind, velocity y goes from -0.5 by -2 x 0.5 to
  // -1.5.
  e->Trigger(1.2);
  EXPECT_NEAR(-1.5f, p->velocity.y, 1e-5f);
  // A velocity factor of 0 holds the particle where it is.
  e->SetCurve(zParticleEmitter::ParticleVelocityFactor, Flat(0.0f));
  const vector3 held = p->position;
  e->Trigger(1.7);
  EXPECT_EQ(held, p->position);
}

// The first particle, born at 0.1 s, gets lifetime 10. The second, born at 0.2 s, gets 0.5.
// Emission is then switched off, and index 0 is the older particle.
TEST_F(ParticleTest, DeadParticleWaitsBehindAnOlderLivingOneAndOnlyTheTailIsFreed) {
  zMesh2* mesh = EmitterMesh("m", {vector3(0, 0, 0)}, {vector3(0, 1, 0)});
  zParticleEmitter* e = NewEmitter(mesh, 10.0f, 10.0f);
  e->Trigger(0.0);
  e->Trigger(0.1);  // the oldest lives 10 s
  e->SetCurve(zParticleEmitter::ParticleLifeTime, Flat(0.5f));
  e->Trigger(0.2);  // the second lives 0.5 s
  e->SetActive(false);
  ASSERT_EQ(2, e->GetNumParticles());
  e->Trigger(0.3);
  // By 1.0 s the second particle has outlived its 0.5 s and is Dead. It sits ahead of the living
  // oldest, though, so the ring keeps both records and the pool still lacks two.
  e->Trigger(1.0);
  EXPECT_EQ(zParticle::Dead, e->GetParticleAt(1)->state);
  e->Trigger(1.1);
  EXPECT_EQ(2, e->GetNumParticles()) << "stays in the ring behind the living one";
  EXPECT_EQ(9998, server->GetNumFreeParticles());
  e->Trigger(10.5);  // the oldest dies
  e->Trigger(10.6);  // both leave from the tail
  EXPECT_EQ(0, e->GetNumParticles());
  EXPECT_EQ(10000, server->GetNumFreeParticles());
}

// With lifetime -1, a particle dies on the trigger after its birth. Three triggers after the
// emission take it from Unborn to Living, then Dead, then out of the ring.
TEST_F(ParticleTest, NonPositiveLifetimeDiesInsteadOfLivingForever) {
  zMesh2* mesh = EmitterMesh("m", {vector3(0, 0, 0)}, {vector3(0, 1, 0)});
  zParticleEmitter* e = NewEmitter(mesh, 10.0f, -1.0f);
  e->Trigger(0.0);
  e->Trigger(0.1);
  e->SetActive(false);
  ASSERT_EQ(1, e->GetNumParticles());
  e->Trigger(0.2);  // born
  e->Trigger(0.3);  // dies
  e->Trigger(0.4);  // leaves
  EXPECT_EQ(0, e->GetNumParticles());
}

// Duration 1 without looping: five particles by 0.5 s, none from 1.5 s on, and the five live on
// under lifetime 100.
TEST_F(ParticleTest, NonLoopingEmitterStopsAfterItsDurationButParticlesLiveOn) {
  zMesh2* mesh = EmitterMesh("m", {vector3(0, 0, 0)}, {vector3(0, 1, 0)});
  zParticleEmitter* e = NewEmitter(mesh, 10.0f, 100.0f);
  e->SetEmissionDuration(1.0);
  e->SetLoop(false);
  e->Trigger(0.0);
  e->Trigger(0.5);
  e->Trigger(1.5);  // past the duration: nothing new
  EXPECT_EQ(5, e->GetNumParticles());
  e->Trigger(3.0);
  EXPECT_EQ(5, e->GetNumParticles());
  // A looping one starts a new cycle at the first trigger past the duration.
  zParticleEmitter* l = NewEmitter(mesh, 10.0f, 100.0f);
  l->SetEmissionDuration(1.0);
  l->Trigger(0.0);
  l->Trigger(0.5);
  l->Trigger(1.5);
  EXPECT_EQ(1.5, l->GetStartTime());
  l->Trigger(2.0);
  EXPECT_EQ(10, l->GetNumParticles());
}

TEST_F(ParticleTest, FarEmittersAndEmittersWithoutAMeshEmitNothing) {
  zMesh2* mesh = EmitterMesh("m", {vector3(0, 0, 0)}, {vector3(0, 1, 0)});
  // At z = 150 the emitter emits nothing and is not counted as active, yet its last emission time
  // still follows the trigger.
  zParticleEmitter* far = NewEmitter(mesh, 10.0f, 5.0f);
  matrix44 m;
  m.SetTranslation(vector3(0, 0, 150));
  far->SetTransform(m);  // the viewer is at the origin; activity distance 100
  far->Trigger(0.0);
  far->Trigger(1.0);
  EXPECT_EQ(0, far->GetNumParticles());
  EXPECT_EQ(1.0, far->GetLastEmissionTime());
  EXPECT_EQ(0, Stat("parNumActiveEmitters"));
  // Without a mesh the ring has no slots, while the emission time still advances.
  zParticleEmitter* none = NewEmitter(nullptr, 10.0f, 5.0f);
  none->Trigger(0.0);
  none->Trigger(1.0);
  EXPECT_EQ(0, none->GetNumParticles());
  EXPECT_EQ(1.0, none->GetLastEmissionTime());
  EXPECT_EQ(0, none->GetRingCapacity());
}

// Curve types 11 and -1 fail SetCurve's range assertions, so 11 is not below CurveTypeCount. A new
// emitter's default curves have 1 as the velocity factor's last key and 0 as the scale's first
// key.
TEST_F(ParticleTest, CurveTypesOutsideTheTableAreProgrammingErrors) {
  zParticleEmitter* e = server->NewEmitter();
  EXPECT_DEATH(e->SetCurve(11, envelopecurve()), kAssertBanner + std::string("\nexpression: curveType < CurveTypeCount"));
  EXPECT_DEATH(e->SetCurve(-1, envelopecurve()), kAssertBanner + std::string("\nexpression: curveType >= 0"));
  EXPECT_EQ(1.0f, e->GetCurve(zParticleEmitter::ParticleVelocityFactor).keyFrameValues[3]);
  EXPECT_EQ(0.0f, e->GetCurve(zParticleEmitter::ParticleScale).keyFrameValues[0]);
}

// Lifetime 2 at frequency 10 gives two particles born at 0.2 s; at 1.2 s their relative age is
// (1.2 - 0.2) / 2 = 0.5. The scale curve runs from 1 at 0.25 to 3 at 0.75, so it reads 2 at age
// 0.5. The colour curve runs from red to blue and reads (0.5, 0, 0.5) there.
TEST_F(ParticleTest, RenderStreamsSixVerticesPerLivingParticleAndCountsWhatItDrew) {
  zMesh2* mesh = EmitterMesh("m", {vector3(1, 2, 3)}, {vector3(0, 1, 0)});
  zParticleEmitter* e = NewEmitter(mesh, 10.0f, 2.0f);
  e->SetCurve(zParticleEmitter::ParticleScale, envelopecurve(1.0f, 1.0f, 3.0f, 3.0f, 0.25f, 0.75f, 0.0f, 0.0f, 0));
  e->SetCurve(zParticleEmitter::ParticleAlpha, Flat(0.5f));
  e->SetRGBCurve(vector3envelopecurve(vector3(1, 0, 0), vector3(1, 0, 0), vector3(0, 0, 1), vector3(0, 0, 1), 0.25f,
                                      0.75f));
  e->SetGlobalScale(2.0f);
  e->Trigger(0.0);
  e->Trigger(0.2);  // two particles born at 0.2
  e->Trigger(0.2);  // dt 0: nothing moves, both Living
  e->SetActive(false);
  e->Trigger(1.2);  // relative age 0.5
  ASSERT_EQ(2, e->GetNumParticles());
  gfx->draws.clear();
  e->Render(1.2);
  ASSERT_EQ(1u, gfx->draws.size());
  const DrawCopyGfx::Draw& d = gfx->draws[0];
  EXPECT_EQ(int(zGfxServer2::TriangleList), d.primType);
  ASSERT_EQ(12, d.numVertices);
  // Each vertex is 13 floats: position 3, corner 4, rotation, scale, then red, green, blue and
  // alpha. The six corners form two triangles of one quad; rows 0 and 3, and rows 2 and 4, are the
  // same corners.
  const float corners[6][4] = {{0, 1, -1, -1}, {0, 0, -1, 1}, {1, 0, 1, 1}, {0, 1, -1, -1}, {1, 0, 1, 1}, {1, 1, 1, -1}};
  for (int v = 0; v < 12; v++) {
    SCOPED_TRACE(v);
    const float* f = &d.vertices[size_t(v) * 13];
    const vector3 pos = e->GetParticleAt(v / 6)->position;
    EXPECT_EQ(pos.x, f[0]);
    EXPECT_EQ(pos.y, f[1]);
    EXPECT_EQ(pos.z, f[2]);
    for (int c = 0; c < 4; c++) EXPECT_EQ(corners[v % 6][c], f[3 + c]);
    EXPECT_EQ(e->GetParticleAt(v / 6)->rotation, f[7]);
    EXPECT_NEAR(4.0f, f[8], 1e-5f) << "scale 2 at age 0.5 x global scale 2";
    EXPECT_NEAR(0.5f, f[9], 1e-5f);
    EXPECT_NEAR(0.0f, f[10], 1e-5f);
    EXPECT_NEAR(0.5f, f[11], 1e-5f);
    EXPECT_NEAR(0.5f, f[12], 1e-5f);
  }
  EXPECT_EQ(2, Stat("parNumDrawnParticles"));
  EXPECT_EQ(4, Stat("parNumDrawnPrimitives"));
  // Unborn particles are counted but not drawn; the counters add up over emitters until the cleanup.
  zParticleEmitter* f = NewEmitter(mesh, 10.0f, 2.0f);
  f->SetBirthDelay(100.0f);
  f->Trigger(0.0);
  f->Trigger(0.3);
  f->Render(0.3);
  EXPECT_EQ(5, Stat("parNumDrawnParticles"));
  EXPECT_EQ(4, Stat("parNumDrawnPrimitives"));
  server->Trigger();
  EXPECT_EQ(0, Stat("parNumDrawnParticles"));
}

// Weight 0 keeps the particle at rest. Following the node, its stored position stays (1, 0, 0) in
// the node's space, and Render moves it by the node's translation (0, 0, 7) into the vertex
// stream.
TEST_F(ParticleTest, ParticlesThatFollowTheNodeAreDrawnThroughItsTransform) {
  zMesh2* mesh = EmitterMesh("m", {vector3(1, 0, 0)}, {vector3(0, 1, 0)});
  zParticleEmitter* e = NewEmitter(mesh, 10.0f, 2.0f);
  e->SetParticlesFollowNode(true);
  e->SetCurve(zParticleEmitter::ParticleWeight, Flat(0.0f));
  matrix44 m;
  m.SetTranslation(vector3(0, 0, 7));
  e->SetTransform(m);
  e->Trigger(0.0);
  e->Trigger(0.1);
  e->SetActive(false);
  e->Trigger(0.2);
  ASSERT_EQ(1, e->GetNumParticles());
  EXPECT_EQ(vector3(1, 0, 0), e->GetParticleAt(0)->position) << "kept in the node's space";
  gfx->draws.clear();
  e->Render(0.2);
  ASSERT_EQ(1u, gfx->draws.size());
  EXPECT_EQ(1.0f, gfx->draws[0].vertices[0]);
  EXPECT_EQ(7.0f, gfx->draws[0].vertices[2]);
}

}  // namespace
}  // namespace particletest
