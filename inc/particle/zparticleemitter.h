/*
  zParticleEmitter: simulates and draws one particle effect for one render
  context of a particle shape node (a plain class, owned by the particle
  server, which creates it with NewEmitter and finds it again by its key).

  Every frame the node copies its settings in and then calls Trigger and
  Render with the same time (seconds, never negative):

      zParticleEmitter* em = zParticleServer::Instance()->NewEmitter();
      em->SetEmitterMesh(mesh);               // readable mesh: positions (and normals)
      em->SetTransform(world);
      em->SetWind(wind);
      em->SetCurve(zParticleEmitter::EmissionFrequency, curve);   // ... all eleven
      em->Trigger(t);                         // move, kill, emit
      em->Render(t);                          // six vertices per living particle

  The first Trigger only starts the emission cycle. Later ones move the
  particles, drop dead ones from the oldest end of the ring and emit
  EmissionFrequency(e) x (time since the last emission) new particles from
  random vertices of the mesh group (e: time in the cycle / duration). A
  time earlier than the previous one marks the emitter dead; the server
  deletes dead emitters and those not triggered during a frame.

  Render streams, per living particle, six vertices of 13 floats (position,
  uv0, corner in uv1, rotation and size in uv2, colour with alpha) through
  the shared dynamic mesh; the particle effect's vertex program turns each
  into a camera-facing quad corner.

  Randomness comes from the server's tables, indexed by a running key kept
  in 0 .. 65535 x 511, so it never overflows and the wrap is invisible to
  both tables. The ring holds at most 10,000 particles (the pool's size).
*/
#pragma once

#include "gfx2/zdynamicmesh.h"
#include "gfx2/zmesh2.h"
#include "kernel/zref.h"
#include "mathlib/envelopecurve.h"
#include "mathlib/matrix44.h"
#include "mathlib/vector3envelopecurve.h"
#include "mathlib/vector4.h"
#include "particle/zparticle.h"
#include "util/zringbuffer.h"

class zParticleServer;

class zParticleEmitter {
 public:
  // The curves; each is read over the emission cycle or over a particle's age.
  enum CurveType {
    EmissionFrequency = 0,         // particles per second, over the cycle
    ParticleLifeTime = 1,          // seconds, over the cycle
    ParticleStartVelocity = 2,     // speed of a new particle, over the cycle
    ParticleRotationVelocity = 3,  // radians per second, over the age
    ParticleScale = 4,             // billboard size, over the age
    ParticleWeight = 5,            // factor on the acceleration, over the age
    ParticleSideVelocity1 = 6,     // kept and handed on, unused by the motion
    ParticleSideVelocity2 = 7,     // kept and handed on, unused by the motion
    ParticleAlpha = 8,             // alpha, over the age
    ParticleAirResistance = 9,     // factor on the wind, over the age
    ParticleVelocityFactor = 10,   // factor on the velocity, over the age
    CurveTypeCount = 11,
  };
  enum {
    FloatsPerVertex = 13,    // position 3, uv0 2, corner 2, rotation and size 2, colour 4
    VerticesPerParticle = 6, // two triangles
    MaxRingSize = 10000,     // the pool's size bounds every ring
    KeyWrap = 65535 * 511,   // the random key stays below this
  };
  // The vertex components of the drawn stream.
  static constexpr int VertexComponents = zMesh2::Coord | zMesh2::Uv0 | zMesh2::Uv1 | zMesh2::Uv2 | zMesh2::Color;

  // Defaults as in the class comment; the key comes from a process-wide counter.
  zParticleEmitter();
  // Returns every particle of the ring to the server and releases the meshes.
  virtual ~zParticleEmitter();
  zParticleEmitter(const zParticleEmitter&) = delete;
  zParticleEmitter& operator=(const zParticleEmitter&) = delete;

  // Moves, kills and emits particles at a time (seconds); see the class comment.
  virtual void Trigger(double time);
  // Draws the living particles at a time through the current shader pass.
  void Render(double time);

  // The unique key.
  int GetKey() const { return this->key; }
  // Sets the emitting mesh group.
  void SetMeshGroupIndex(int i) { this->meshGroupIndex = i; }
  // Sets the mesh whose vertices emit (may be null).
  void SetEmitterMesh(zMesh2* mesh);
  // The emitting mesh, or null.
  zMesh2* GetEmitterMesh() const { return this->refEmitterMesh.getunsafe(); }
  // Sets the node's world transform.
  void SetTransform(const matrix44& m) { this->transform = m; }
  // The node's world transform.
  const matrix44& GetTransform() const { return this->transform; }
  // Sets the wind: x, y, z direction, w strength.
  void SetWind(const vector4& w) { this->wind = w; }
  // The wind set last.
  const vector4& GetWind() const { return this->wind; }
  // Sets the length of an emission cycle (seconds).
  void SetEmissionDuration(double d) { this->emissionDuration = d; }
  // Sets whether a new cycle starts when one has passed.
  void SetLoop(bool b) { this->loop = b; }
  // Sets the viewer distance from which the emitter stops emitting.
  void SetActivityDistance(float d) { this->activityDistance = d; }
  // Sets the spread angle (degrees).
  void SetSpreadAngle(float a) { this->spreadAngle = a; }
  // Sets the largest random birth delay (seconds).
  void SetBirthDelay(float d) { this->birthDelay = d; }
  // Sets the largest random start rotation (radians).
  void SetStartRotation(float r) { this->startRotation = r; }
  // Sets the drawing order.
  void SetRenderOldestFirst(bool b) { this->renderOldestFirst = b; }
  // Sets the factor on sizes (and on the acceleration of particles that do not follow the node).
  void SetGlobalScale(float s) { this->globalScale = s; }
  // Sets whether particles live in the node's space.
  void SetParticlesFollowNode(bool b) { this->particlesFollowNode = b; }
  // Allows or stops emission.
  void SetActive(bool b) { this->active = b; }
  // True while emission is allowed.
  bool IsActive() const { return this->active; }
  // Sets a curve (asserts "curveType < CurveTypeCount" and "curveType >= 0").
  void SetCurve(int curveType, const envelopecurve& curve);
  // The curve of a type (asserted).
  const envelopecurve& GetCurve(int curveType) const;
  // Sets the colour curve.
  void SetRGBCurve(const vector3envelopecurve& c) { this->rgbCurve = c; }
  // The colour curve.
  const vector3envelopecurve& GetRGBCurve() const { return this->rgbCurve; }

  // ParticleScale x global scale at a relative age.
  float GetScale(float r) const { return this->curves[ParticleScale].GetValue(r) * this->globalScale; }
  // The colour at a relative age (clamped to [0, 1]).
  vector3 GetColor(float r) const;
  // ParticleAlpha at a relative age.
  float GetAlpha(float r) const { return this->curves[ParticleAlpha].GetValue(r); }

  // Set by Trigger, cleared by the server's cleanup.
  bool IsTriggered() const { return this->triggeredThisFrame; }
  // Clears the triggered mark (the server's cleanup).
  void ClearTriggered() { this->triggeredThisFrame = false; }
  // True once a Trigger saw the time run backwards.
  bool IsDead() const { return this->dead; }
  // The ring's capacity, 0 while it is not initialised.
  int GetRingCapacity() const { return this->ringCapacity; }
  // The number of particles in the ring.
  int GetNumParticles() const;
  // The particle at a position in the ring, 0 the oldest (asserted).
  const zParticle* GetParticleAt(int i) const;
  // The running random key.
  int GetRandomKey() const { return this->randomKey; }
  // Sets the running random key (wrapped into 0 .. KeyWrap - 1).
  void SetRandomKey(int k);
  // The start of the current emission cycle (negative before the first Trigger).
  double GetStartTime() const { return this->startTime; }
  // The time of the last emission.
  double GetLastEmissionTime() const { return this->lastEmissionTime; }

  // The ring capacity for the largest lifetime, birth delay and frequency, within 1 .. MaxRingSize.
  static int ComputeRingCapacity(float maxLifeTime, float birthDelay, float maxFrequency);
  // Resets the process-wide key counter (tests).
  static void ResetKeyCounter() { nextKey = 0; }

 private:
  // Advances one particle by dt at time t with acceleration a.
  void UpdateParticle(zParticle* p, float t, float dt, const vector3& a) const;
  // Emits the particles due at a time; dtEmit is the time since the last emission.
  void Emit(zParticleServer* server, double time, float dtEmit, float relEmissionTime);
  // Advances the random key by n, wrapped.
  int NextKey(int n);

  zRingBuffer<zParticle*> particles;
  int ringCapacity;
  zDynamicMesh dynMesh;
  zRef<zMesh2> refEmitterMesh;
  int meshGroupIndex;
  vector4 wind;
  matrix44 transform;
  float globalScale;
  bool triggeredThisFrame;
  bool active;
  bool dead;
  int randomKey;
  double startTime;
  double lastEmissionTime;
  double lastUpdateTime;
  double emissionDuration;
  bool loop;
  float activityDistance;
  float spreadAngle;
  float birthDelay;
  float startRotation;
  bool renderOldestFirst;
  bool particlesFollowNode;
  int key;
  envelopecurve curves[CurveTypeCount];
  vector3envelopecurve rgbCurve;

  static int nextKey;
};
