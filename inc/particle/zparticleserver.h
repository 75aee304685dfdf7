/*
  zParticleServer: the owner of every particle effect (script class
  "zparticleserver", superclass "zroot"; the singleton at
  "/sys/servers/particle").

  It owns the emitters (one per render context of a particle shape node),
  the fixed pool of 10,000 particle records with its free list, two tables
  of random numbers and the global acceleration, and publishes the
  statistics "parNumEmitters", "parNumActiveEmitters", "parNumParticles",
  "parNumDrawnParticles" and "parNumDrawnPrimitives" under /sys/var.

  Per frame, the application's render server calls Trigger once, BEFORE it
  draws the frame's scene:

      zParticleServer::Instance()->Trigger();    // cleanup for the new frame
      ... scene->BeginScene / Attach / EndScene / RenderScene: every particle
      shape node that is drawn calls its emitter's Trigger(time) and
      Render(time), which marks the emitter as used in this frame ...

  Trigger resets the per-frame counters and deletes every emitter that was
  not triggered since the previous call (its node was not drawn: culled,
  hidden, or the server is disabled) or that saw its time run backwards, so
  an effect that is not drawn for a frame starts anew when drawn again.

  Time: the server keeps no clock. Each emitter runs on the time its node
  reads from the render context's "time" variable (seconds, never negative)
  and hands to zParticleEmitter::Trigger; the server's Trigger takes no
  time at all.

  SetEnabled(false) stops every effect: emitters neither move, emit nor
  draw, and the next Trigger deletes them all. Random tables are filled at
  construction from the engine's generator seeded with the clock; tests
  make them reproducible with SeedRandomTables (the script command
  "seedrandom"), which seeds the whole engine's generator, so that a run
  whose AI and sounds draw from it plays the same every time.
*/
#pragma once

#include <vector>

#include "kernel/zroot.h"
#include "mathlib/vector3.h"
#include "misc/zwatched.h"
#include "particle/zparticle.h"

class zParticleEmitter;

class zParticleServer : public zRoot {
 public:
  enum {
    ParticlePoolSize = 10000,  // particle records, allocated once
    IntRandomCount = 512,      // entries of the integer table
    FloatRandomCount = 65536,  // entries of the float table (16384 groups of four)
  };

  // Registers the singleton (asserts "0 == Singleton"), fills the free list and the random tables.
  zParticleServer();
  // Deletes every emitter, then clears the singleton.
  ~zParticleServer() override;
  // The singleton (asserted).
  static zParticleServer* Instance();
  // True while a particle server exists.
  static bool HasInstance() { return nullptr != Singleton; }

  // Switches every particle effect on or off.
  void SetEnabled(bool b) { this->isEnabled = b; }
  // True while particle effects run (initially true).
  bool IsEnabled() const { return this->isEnabled; }
  // Sets the acceleration applied to all particles.
  void SetGlobalAcceleration(const vector3& a) { this->globalAccel = a; }
  // The acceleration applied to all particles (initially (0, -1, 0)).
  const vector3& GetGlobalAcceleration() const { return this->globalAccel; }

  // Creates an emitter with a new key and appends it to the emitter list.
  zParticleEmitter* NewEmitter();
  // The emitter with that key, or null.
  zParticleEmitter* FindEmitter(int key) const;
  // The number of emitters.
  int GetNumEmitters() const { return (int)this->emitters.size(); }
  // The emitter at an index (asserted).
  zParticleEmitter* GetEmitterAt(int i) const;
  // Per-frame cleanup, called once per frame before the scene is drawn (see above).
  void Trigger();

  // Takes the most recently freed record off the free list; null when none is left.
  zParticle* GetFreeParticle();
  // Marks a record Unborn and pushes it onto the free list.
  void ReleaseParticle(zParticle* particle);
  // The number of records on the free list.
  int GetNumFreeParticles() const { return (int)this->freeParticles.size(); }
  // The record at a pool index (asserted).
  zParticle* GetPoolParticle(int i);

  // The float table's entry at key mod 65535 (asserts "key >= 0").
  float GetRandomFloat(int key) const;
  // The integer table's entry at key mod 511, 0..32767 (asserts "key >= 0").
  int GetRandomInt(int key) const;
  // Seeds the engine's generator and fills both tables again (the constructor seeds from the clock).
  void SeedRandomTables(unsigned int seed);

  // Adds 1 to "parNumActiveEmitters" (an emitter within its activity distance).
  void CountActiveEmitter();
  // Adds drawn particles and primitives to "parNumDrawnParticles" and "parNumDrawnPrimitives".
  void CountDrawn(int particles, int primitives);

  static zParticleServer* Singleton;

 private:
  bool isEnabled;
  std::vector<zParticleEmitter*> emitters;
  std::vector<zParticle> particlePool;
  std::vector<zParticle*> freeParticles;
  std::vector<float> floatRandomPool;
  std::vector<int> intRandomPool;
  vector3 globalAccel;
  zWatched numEmitters;
  zWatched numActiveEmitters;
  zWatched numParticles;
  zWatched numDrawnParticles;
  zWatched numDrawnPrimitives;
};

// Class-init of "zparticleserver".
bool zparticleserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zparticleserver".
void* zparticleserver_new();
