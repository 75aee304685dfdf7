// The particle server: pool and free list, random tables, the per-frame
// cleanup, the disabled switch and the script commands.
#include "common/assertbanner.h"
#include "common/scriptcmd.h"
#include "particle_fixture.h"

namespace particletest {
namespace {

using ztest::kAssertBanner;

// The pool holds 10,000 records. GetFreeParticle takes from the end of the free list, so the first
// two are pool entries 9999 and 9998. ReleaseParticle resets the state to Unborn and pushes the
// record back, so it is the next one handed out.
TEST_F(ParticleTest, PoolIsHandedOutFromItsEndAndFreedRecordsComeBackFirst) {
  EXPECT_EQ(10000, server->GetNumFreeParticles());
  zParticle* first = server->GetFreeParticle();
  EXPECT_EQ(server->GetPoolParticle(9999), first) << "the free list is used from its end";
  zParticle* second = server->GetFreeParticle();
  EXPECT_EQ(server->GetPoolParticle(9998), second);
  first->state = zParticle::Living;
  server->ReleaseParticle(first);
  EXPECT_EQ(zParticle::Unborn, first->state);
  EXPECT_EQ(first, server->GetFreeParticle()) << "a stack: the most recently freed comes back first";
  server->ReleaseParticle(first);
  server->ReleaseParticle(second);
  // Drain the pool: the 10,001st request gets nothing.
  std::vector<zParticle*> taken;
  while (zParticle* p = server->GetFreeParticle()) taken.push_back(p);
  // Exactly 10,000 records come out before GetFreeParticle returns null, and all are released
  // again afterwards.
  EXPECT_EQ(10000u, taken.size());
  EXPECT_EQ(nullptr, server->GetFreeParticle());
  for (zParticle* p : taken) server->ReleaseParticle(p);
}

// Integer entries lie in 0..32767. Keys index the integer table modulo 511 and the float table
// modulo 65535, so keys 0 and 511, or 7 and 65542, read the same entry.
TEST_F(ParticleTest, RandomTablesWrapBeforeTheirLastEntryAndAreReproducible) {
  for (int k = 0; k < 2000; k++) {
    const int i = server->GetRandomInt(k);
    EXPECT_GE(i, 0);
    EXPECT_LE(i, 32767);
  }
  EXPECT_EQ(server->GetRandomInt(0), server->GetRandomInt(511)) << "key mod 511";
  EXPECT_EQ(server->GetRandomInt(510), server->GetRandomInt(1021));
  EXPECT_EQ(server->GetRandomFloat(0), server->GetRandomFloat(65535)) << "key mod 65535";
  EXPECT_EQ(server->GetRandomFloat(7), server->GetRandomFloat(65542));
  // Groups of four: a unit vector and a value in [-1, 1].
  int notUnit = 0;
  // 16,383 groups of four cover keys 0 to 65531, all below the float table's wrap at 65535.
  for (int g = 0; g < 16383; g++) {
    const float x = server->GetRandomFloat(4 * g), y = server->GetRandomFloat(4 * g + 1),
                z = server->GetRandomFloat(4 * g + 2), w = server->GetRandomFloat(4 * g + 3);
    if (std::fabs(x * x + y * y + z * z - 1.0f) > 1e-4f) notUnit++;
    EXPECT_GE(w, -1.0f);
    EXPECT_LE(w, 1.0f);
  }
  EXPECT_EQ(0, notUnit);
  // The same seed gives the same tables, another seed others.
  const int i0 = server->GetRandomInt(3);
  const float f0 = server->GetRandomFloat(5);
  // Reseeding with 99 changes at least one of the two values. Reseeding with 1234, the fixture's
  // seed, brings both back.
  server->SeedRandomTables(99);
  const bool differs = (i0 != server->GetRandomInt(3)) || (f0 != server->GetRandomFloat(5));
  EXPECT_TRUE(differs);
  server->SeedRandomTables(1234);
  EXPECT_EQ(i0, server->GetRandomInt(3));
  EXPECT_EQ(f0, server->GetRandomFloat(5));
}

TEST_F(ParticleTest, NegativeRandomKeysAreProgrammingErrors) {
  EXPECT_DEATH(server->GetRandomInt(-1), kAssertBanner + std::string("\nexpression: key >= 0"));
  EXPECT_DEATH(server->GetRandomFloat(-5), kAssertBanner + std::string("\nexpression: key >= 0"));
}

TEST_F(ParticleTest, SecondServerIsFatal) {
  // The fixture has already created one server, so constructing another fails the Singleton
  // assertion.
  EXPECT_DEATH(zParticleServer second, kAssertBanner + std::string("\nexpression: 0 == Singleton"));
}

TEST_F(ParticleTest, CleanupKeepsTriggeredEmittersInOrderAndDeletesTheRest) {
  zParticleEmitter* a = server->NewEmitter();
  zParticleEmitter* b = server->NewEmitter();
  zParticleEmitter* c = server->NewEmitter();
  // Emitter keys are distinct, and FindEmitter returns null for a key that no emitter has.
  EXPECT_EQ(b, server->FindEmitter(b->GetKey()));
  EXPECT_NE(a->GetKey(), b->GetKey());
  EXPECT_EQ(nullptr, server->FindEmitter(c->GetKey() + 100));
  // New emitters count as triggered: the first cleanup keeps them and clears the mark.
  server->Trigger();
  EXPECT_EQ(3, server->GetNumEmitters());
  EXPECT_EQ(3, Stat("parNumEmitters"));
  EXPECT_FALSE(a->IsTriggered());
  // Only a and c are triggered in the next frame.
  const int keyB = b->GetKey();
  a->Trigger(1.0);
  c->Trigger(1.0);
  // a and c were triggered this frame, so they stay, in their order. b was not, so it is deleted
  // and its key finds nothing. The particle and drawing counters read zero after the cleanup.
  server->Trigger();
  ASSERT_EQ(2, server->GetNumEmitters());
  EXPECT_EQ(a, server->GetEmitterAt(0));
  EXPECT_EQ(c, server->GetEmitterAt(1));
  EXPECT_EQ(nullptr, server->FindEmitter(keyB));
  EXPECT_EQ(2, Stat("parNumEmitters"));
  EXPECT_EQ(0, Stat("parNumParticles"));
  EXPECT_EQ(0, Stat("parNumActiveEmitters"));
  EXPECT_EQ(0, Stat("parNumDrawnParticles"));
  EXPECT_EQ(0, Stat("parNumDrawnPrimitives"));
}

TEST_F(ParticleTest, DisabledServerDeletesEveryEmitterAndItsParticlesReturn) {
  zMesh2* mesh = EmitterMesh("m", {vector3(0, 0, 0)}, {vector3(0, 1, 0)});
  zParticleEmitter* e = NewEmitter(mesh, 10.0f, 5.0f);
  // Ten particles by 1.0 s are held out of the pool before the server is switched off.
  e->Trigger(0.0);
  e->Trigger(1.0);
  EXPECT_EQ(10, e->GetNumParticles());
  EXPECT_EQ(9990, server->GetNumFreeParticles());
  server->Trigger();
  ASSERT_EQ(1, server->GetNumEmitters());

  server->SetEnabled(false);
  e->Trigger(1.5);  // does nothing, not even the mark
  EXPECT_FALSE(e->IsTriggered());
  EXPECT_EQ(10, e->GetNumParticles());
  // The cleanup of a disabled server deletes the emitter, although the cleanup a frame earlier
  // kept it, and its ten records go back to the pool.
  server->Trigger();
  EXPECT_EQ(0, server->GetNumEmitters());
  EXPECT_EQ(10000, server->GetNumFreeParticles());
  EXPECT_EQ(0, Stat("parNumEmitters"));
}

TEST_F(ParticleTest, CommandsSwitchAndAccelerate) {
  // Defaults: enabled, with a global acceleration of (0, -1, 0). Each ScriptCmd looks up a command
  // by name, takes its inputs in order and is then run. getglobalacceleration returns x, y and z
  // as three floats.
  EXPECT_TRUE(server->IsEnabled());
  EXPECT_EQ(vector3(0, -1, 0), server->GetGlobalAcceleration());
  {
    ztest::ScriptCmd c(server, "setenabled");
    ASSERT_TRUE(c.Found());
    c.B(false).Run();
  }
  {
    ztest::ScriptCmd c(server, "isenabled");
    ASSERT_TRUE(c.Found());
    c.Run();
    EXPECT_FALSE(c.Out()->GetB());
  }
  {
    ztest::ScriptCmd c(server, "setglobalacceleration");
    ASSERT_TRUE(c.Found());
    c.F(1.0f).F(2.0f).F(-3.0f).Run();
  }
  EXPECT_EQ(vector3(1, 2, -3), server->GetGlobalAcceleration());
  ztest::ScriptCmd c(server, "getglobalacceleration");
  ASSERT_TRUE(c.Found());
  c.Run();
  EXPECT_EQ(1.0f, c.Out()->GetF());
  EXPECT_EQ(2.0f, c.Out()->GetF());
  EXPECT_EQ(-3.0f, c.Out()->GetF());
}

// A script seeds the engine's generator (which the AI's choices draw from too, started from the clock) and the
// tables: a seeded run repeats itself.
TEST_F(ParticleTest, TheSeedCommandMakesTheGeneratorAndTheTablesRepeat) {
  // Runs seedrandom with one int, then draws two table values, with the float scaled by 32767 to
  // fit the int vector, and four values from z_rand. Equal seeds must give equal vectors, and 2027
  // and 2028 must give different ones.
  const auto seeded = [this](int seed) {
    ztest::ScriptCmd c(server, "seedrandom");
    EXPECT_TRUE(c.Found());
    if (c.Found()) c.I(seed).Run();
    std::vector<int> drawn = {server->GetRandomInt(3), int(server->GetRandomFloat(5) * 32767.0f)};
    for (int i = 0; i < 4; i++) drawn.push_back(z_rand());
    return drawn;
  };
  const std::vector<int> first = seeded(2027);
  EXPECT_EQ(first, seeded(2027));
  EXPECT_NE(first, seeded(2028));
}

}  // namespace
}  // namespace particletest
