// zParticleServer: emitters, the particle pool, the random tables and the
// per-frame cleanup.
#include "particle/zparticleserver.h"

#include <cmath>
#include <ctime>

#include "kernel/zkernelserver.h"
#include "mathlib/zmath.h"
#include "particle/zparticleemitter.h"

// zparticleserver is registered by the main engine package with "zroot" as its superclass.
Z_IMPLEMENT_CLASS(zParticleServer, zparticleserver, "zroot")

zParticleServer* zParticleServer::Singleton = nullptr;

// freeParticles holds pointers into the fixed-size particlePool, so the pool must never be
// resized. The global acceleration defaults to (0,-1,0). The random tables are seeded from the
// wall clock, so runs differ unless a script reseeds them.
zParticleServer::zParticleServer()
    : isEnabled(true),
      particlePool(ParticlePoolSize),
      globalAccel(0.0f, -1.0f, 0.0f),
      numEmitters("parNumEmitters", zArg::Int),
      numActiveEmitters("parNumActiveEmitters", zArg::Int),
      numParticles("parNumParticles", zArg::Int),
      numDrawnParticles("parNumDrawnParticles", zArg::Int),
      numDrawnPrimitives("parNumDrawnPrimitives", zArg::Int) {
  z_assert(0 == Singleton);
  Singleton = this;
  this->emitters.reserve(10);
  this->freeParticles.reserve(ParticlePoolSize);
  for (zParticle& p : this->particlePool) this->freeParticles.push_back(&p);
  this->SeedRandomTables((unsigned int)time(nullptr));
}

// The emitters are deleted while Singleton is still set, so their destructors can return particles
// through Instance().
zParticleServer::~zParticleServer() {
  for (zParticleEmitter* e : this->emitters) delete e;
  this->emitters.clear();
  z_assert(Singleton);
  Singleton = nullptr;
}

zParticleServer* zParticleServer::Instance() {
  z_assert(Singleton);
  return Singleton;
}

void zParticleServer::SeedRandomTables(unsigned int seed) {
  z_srand(seed);
  this->intRandomPool.resize(IntRandomCount);
  for (int& i : this->intRandomPool) i = z_rand();
  this->floatRandomPool.resize(FloatRandomCount);
  // The values come in groups of four, with each z_rand result mapped from 0..32767 to -1..1. The
  // first three values of a group are normalised into a unit vector unless they are all zero, and
  // the fourth stays raw. FloatRandomCount must be a multiple of four, or the inner writes run
  // past the end of the table.
  for (int i = 0; i < FloatRandomCount; i += 4) {
    float v[4];
    for (float& f : v) f = (float)z_rand() * 2.0f / 32767.0f - 1.0f;
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0.0f) {
      v[0] /= len;
      v[1] /= len;
      v[2] /= len;
    }
    for (int j = 0; j < 4; j++) this->floatRandomPool[i + j] = v[j];
  }
}

zParticleEmitter* zParticleServer::NewEmitter() {
  zParticleEmitter* e = new zParticleEmitter();
  this->emitters.push_back(e);
  return e;
}

// A linear search that returns the first emitter with a matching key, or null if none matches.
zParticleEmitter* zParticleServer::FindEmitter(int key) const {
  for (zParticleEmitter* e : this->emitters) {
    if (e->GetKey() == key) return e;
  }
  return nullptr;
}

zParticleEmitter* zParticleServer::GetEmitterAt(int i) const {
  z_assert(i >= 0 && i < (int)this->emitters.size());
  return this->emitters[i];
}

// Call once per frame, after the emitters' Trigger and Render calls. An emitter not triggered
// since the previous call, or one marked dead, is deleted. The survivors are compacted in place in
// their original order, and their flags are cleared for the next frame. The counters reset here
// and are refilled by the emitters during the frame.
void zParticleServer::Trigger() {
  this->numActiveEmitters->SetI(0);
  this->numDrawnParticles->SetI(0);
  this->numDrawnPrimitives->SetI(0);
  size_t kept = 0;
  for (zParticleEmitter* e : this->emitters) {
    if (!e->IsTriggered() || e->IsDead()) {
      delete e;
    } else {
      e->ClearTriggered();
      this->emitters[kept++] = e;
    }
  }
  this->emitters.resize(kept);
  this->numEmitters->SetI((int)kept);
  this->numParticles->SetI(0);
}

// Hands out the most recently released particle first. Returns null when the pool is exhausted,
// which ends emission for that call.
zParticle* zParticleServer::GetFreeParticle() {
  if (this->freeParticles.empty()) return nullptr;
  zParticle* p = this->freeParticles.back();
  this->freeParticles.pop_back();
  return p;
}

// The particle is reset to Unborn and put back on the free list without a duplicate check, so each
// particle must be released only once.
void zParticleServer::ReleaseParticle(zParticle* particle) {
  z_assert(particle);
  particle->state = zParticle::Unborn;
  this->freeParticles.push_back(particle);
}

zParticle* zParticleServer::GetPoolParticle(int i) {
  z_assert(i >= 0 && i < ParticlePoolSize);
  return &this->particlePool[i];
}

float zParticleServer::GetRandomFloat(int key) const {
  z_assert(key >= 0);
  // The key is taken modulo 65535, so only the first 65535 entries of the float table are ever
  // read.
  return this->floatRandomPool[key % 65535];
}

int zParticleServer::GetRandomInt(int key) const {
  z_assert(key >= 0);
  // The key is taken modulo 511, so only the first 511 entries of the int table are ever read.
  return this->intRandomPool[key % 511];
}

void zParticleServer::CountActiveEmitter() { this->numActiveEmitters->SetI(this->numActiveEmitters->GetI() + 1); }

void zParticleServer::CountDrawn(int particles, int primitives) {
  this->numDrawnParticles->SetI(this->numDrawnParticles->GetI() + particles);
  this->numDrawnPrimitives->SetI(this->numDrawnPrimitives->GetI() + primitives);
}
