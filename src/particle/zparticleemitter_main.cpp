// zParticleEmitter: particle motion, emission from mesh vertices and the
// vertex stream of camera-facing quads.
#include "particle/zparticleemitter.h"

#include <cmath>

#include "gfx2/zgfxserver2.h"
#include "particle/zparticleserver.h"

// Shared counter behind every emitter's key. Each constructor takes its current value and then
// advances it, wrapping from 0x7fffffff back to 0 so it never turns negative. After a wrap, two
// live emitters can share a key.
int zParticleEmitter::nextKey = 0;

namespace {

// Converts spreadAngle, which is stored in degrees as the script gives it, into the radians that
// Emit rotates by.
constexpr float kDegToRad = 3.1415927f / 180.0f;

// Per-vertex uv0 and corner offset of the two triangles of a quad.
constexpr float kQuadCorners[zParticleEmitter::VerticesPerParticle][4] = {
    {0.0f, 1.0f, -1.0f, -1.0f}, {0.0f, 0.0f, -1.0f, 1.0f}, {1.0f, 0.0f, 1.0f, 1.0f},
    {0.0f, 1.0f, -1.0f, -1.0f}, {1.0f, 0.0f, 1.0f, 1.0f},  {1.0f, 1.0f, 1.0f, -1.0f},
};

// A normalised vector orthogonal to d (zero for a zero d).
vector3 Orthogonal(const vector3& d) {
  vector3 t;
  // The first non-zero component of d is solved for so that the dot product with d is zero, while
  // the other two components are fixed at 1. For example, d=(2,0,0) gives t=(0,1,1), normalised to
  // about (0,0.707,0.707).
  if (d.x != 0.0f) t = vector3(-(d.y + d.z) / d.x, 1.0f, 1.0f);
  else if (d.y != 0.0f) t = vector3(1.0f, -(d.x + d.z) / d.y, 1.0f);
  else if (d.z != 0.0f) t = vector3(1.0f, 1.0f, -(d.x + d.y) / d.z);
  else return vector3(0.0f, 0.0f, 0.0f);
  t.Normalize();
  return t;
}

// Relative age of a particle; a lifetime that is not above 0 counts as over.
inline float RelativeAge(float age, float lifeTime) { return (lifeTime > 0.0f) ? age / lifeTime : 1.0f; }

}  // namespace

// A startTime of -1 means not yet started, so the first Trigger only stamps the clocks.
// triggeredThisFrame starts true, the same value Trigger sets, so a new emitter counts as
// triggered at the server's next Trigger. The particle ring stays empty until the first active
// Trigger that has a mesh.
zParticleEmitter::zParticleEmitter()
    : ringCapacity(0),
      meshGroupIndex(0),
      wind(0.0f, 0.0f, 0.0f, 0.0f),
      globalScale(1.0f),
      triggeredThisFrame(true),
      active(true),
      dead(false),
      randomKey(0),
      startTime(-1.0),
      lastEmissionTime(0.0),
      lastUpdateTime(0.0),
      emissionDuration(10.0),
      loop(true),
      activityDistance(100.0f),
      spreadAngle(0.0f),
      birthDelay(0.0f),
      startRotation(0.0f),
      renderOldestFirst(true),
      particlesFollowNode(false),
      key(nextKey) {
  // Advances the shared counter, wrapping to 0 so the next key stays non-negative.
  nextKey = (nextKey < 0x7fffffff) ? nextKey + 1 : 0;
  // Sets all four key values of the velocity-factor curve to 1, so a script that never sets it
  // still moves particles by their velocity.
  envelopecurve& vf = this->curves[ParticleVelocityFactor];
  for (float& k : vf.keyFrameValues) k = 1.0f;
}

// Hands every particle back to the server's free list so the shared pool does not shrink. If no
// server instance exists, the pointers are simply dropped.
zParticleEmitter::~zParticleEmitter() {
  zParticleServer* server = zParticleServer::HasInstance() ? zParticleServer::Instance() : nullptr;
  if (server) {
    // The walk starts at the tail, the oldest particle, and moves toward newer ones with GetSucc.
    for (zParticle** p = this->particles.GetTail(); p; p = this->particles.GetSucc(p)) server->ReleaseParticle(*p);
  }
  this->refEmitterMesh.invalidate();
}

void zParticleEmitter::SetEmitterMesh(zMesh2* mesh) {
  if (mesh) this->refEmitterMesh = mesh;
  else this->refEmitterMesh.invalidate();
}

void zParticleEmitter::SetCurve(int curveType, const envelopecurve& curve) {
  z_assert(curveType < CurveTypeCount);
  z_assert(curveType >= 0);
  this->curves[curveType] = curve;
}

const envelopecurve& zParticleEmitter::GetCurve(int curveType) const {
  z_assert(curveType < CurveTypeCount);
  z_assert(curveType >= 0);
  return this->curves[curveType];
}

// Clamps r into [0,1] before the curve lookup. A NaN fails the r >= 0 test and becomes 0.
vector3 zParticleEmitter::GetColor(float r) const {
  if (!(r >= 0.0f)) r = 0.0f;
  if (r > 1.0f) r = 1.0f;
  return this->rgbCurve.GetValue(r);
}

// Counts by walking the ring from the oldest particle to the newest, so the cost grows with the
// particle count.
int zParticleEmitter::GetNumParticles() const {
  int n = 0;
  for (zParticle** p = this->particles.GetTail(); p; p = this->particles.GetSucc(p)) n++;
  return n;
}

// Index 0 is the oldest particle (the tail). i must be less than GetNumParticles, or the assert on
// p fires.
const zParticle* zParticleEmitter::GetParticleAt(int i) const {
  z_assert(i >= 0);
  zParticle** p = this->particles.GetTail();
  for (; p && i > 0; i--) p = this->particles.GetSucc(p);
  z_assert(p);
  return *p;
}

// Brings any int into [0, KeyWrap). C++ % keeps the sign of k, so a negative remainder such as -3
// becomes KeyWrap-3.
void zParticleEmitter::SetRandomKey(int k) {
  k %= KeyWrap;
  this->randomKey = (k < 0) ? k + KeyWrap : k;
}

// Returns the current key and reserves n consecutive keys after it. The wrap subtracts KeyWrap
// only once, so n must not exceed KeyWrap.
int zParticleEmitter::NextKey(int n) {
  const int k = this->randomKey;
  this->randomKey += n;
  if (this->randomKey >= KeyWrap) this->randomKey -= KeyWrap;
  return k;
}

int zParticleEmitter::ComputeRingCapacity(float maxLifeTime, float birthDelay, float maxFrequency) {
  // The product is taken at double precision with the single-precision
  // factor 1.3 (1.2999999523), then truncated: lifetime 2 at frequency 10
  // gives 25. Script curves can make it negative, huge or NaN: clamp.
  const double n = (double)(maxLifeTime + birthDelay) * (double)maxFrequency * (double)1.3f;
  // Negative values and NaN fail this test, so the ring never has fewer than one slot.
  if (!(n >= 1.0)) return 1;
  if (n >= (double)MaxRingSize) return MaxRingSize;
  return (int)n;
}

// Moves a particle through the states Unborn, Living and Dead. An Unborn particle only becomes
// Living once t reaches its birthTime, which Emit may push into the future by the birth delay. A
// Living particle dies when its relative age reaches 1, and it does not move on the frame it
// changes state. Dead particles are left for Trigger to release.
void zParticleEmitter::UpdateParticle(zParticle* p, float t, float dt, const vector3& a) const {
  const float age = t - p->birthTime;
  switch (p->state) {
    case zParticle::Unborn:
      if (age >= 0.0f) p->state = zParticle::Living;
      break;
    case zParticle::Living: {
      const float r = RelativeAge(age, p->lifeTime);
      if (r >= 1.0f) {
        p->state = zParticle::Dead;
        break;
      }
      // Each curve is sampled at the relative age, and each rate is multiplied by dt, so motion
      // scales with frame time rather than frame count.
      p->rotation += this->curves[ParticleRotationVelocity].GetValue(r) * dt;
      p->velocity += a * (this->curves[ParticleWeight].GetValue(r) * dt);
      // wind.xyz gives the drift direction and wind.w its strength, scaled by air resistance. For
      // example, wind (1,0,0,2) with resistance 0.5 adds (1,0,0)*dt to the position.
      const float s = this->curves[ParticleAirResistance].GetValue(r) * this->wind.w;
      const float vf = this->curves[ParticleVelocityFactor].GetValue(r);
      p->position += (p->velocity * vf + vector3(this->wind.x * s, this->wind.y * s, this->wind.z * s)) * dt;
      break;
    }
    default:
      break;
  }
}

// Must run once per frame for the emitter to survive the server's next Trigger, and it must run
// before Render so that particle states are current. Order within: retire dead particles, advance
// the living ones, then emit new ones.
void zParticleEmitter::Trigger(double time) {
  zParticleServer* server = zParticleServer::Instance();
  if (!server->IsEnabled()) return;
  vector3 a = server->GetGlobalAcceleration();
  // With particlesFollowNode, positions stay in node space and the node transform is applied in
  // Render, so the acceleration is not scaled by globalScale.
  if (!this->particlesFollowNode) a *= this->globalScale;
  this->triggeredThisFrame = true;

  // On the first call there is no previous time to measure dt against, so the call only starts the
  // emission clock.
  if (this->startTime < 0.0) {
    this->startTime = this->lastEmissionTime = time;
    return;
  }
  const float dtEmit = (float)(time - this->lastEmissionTime);
  const float dt = (float)(time - this->lastUpdateTime);
  this->lastUpdateTime = time;
  // Time running backwards marks the emitter dead, and the server deletes it at its next Trigger.
  if (dtEmit < 0.0f || dt < 0.0f) {
    this->dead = true;
    return;
  }
  const float e = (float)((time - this->startTime) / this->emissionDuration);

  if (this->particles.IsValid()) {
    // Only the run of dead particles at the tail is released. A particle that dies while an older
    // one still lives stays in the ring until it reaches the tail, and Render skips it because it
    // is not Living.
    for (zParticle** p = this->particles.GetTail(); p && zParticle::Dead == (*p)->state;
         p = this->particles.GetTail()) {
      server->ReleaseParticle(*p);
      this->particles.DeleteTail();
    }
    const float t = (float)time;
    for (zParticle** p = this->particles.GetTail(); p; p = this->particles.GetSucc(p)) {
      this->UpdateParticle(*p, t, dt, a);
    }
  }

  zMesh2* mesh = this->refEmitterMesh.getunsafe();
  if (this->active && mesh) {
    // The ring is sized once, from the largest values the lifetime and frequency curves can reach.
    // Changing those curves later does not resize it.
    if (!this->particles.IsValid()) {
      this->ringCapacity = ComputeRingCapacity(this->curves[ParticleLifeTime].GetMaxPossibleValue(), this->birthDelay,
                                               this->curves[EmissionFrequency].GetMaxPossibleValue());
      this->particles.Initialize(this->ringCapacity);
    }
    // The viewer position is the translation of the inverse view matrix.
    const vector3 viewer = zGfxServer2::Instance()->GetTransform(zGfxServer2::InvView).Position();
    const float dist = (viewer - this->transform.Position()).Length();
    // An out-of-range or NaN distance emits nothing. Setting lastEmissionTime to now drops the
    // backlog, so coming back into range does not release a burst.
    if (!(dist < this->activityDistance)) {
      this->lastEmissionTime = time;
      return;
    }
    server->CountActiveEmitter();
    if (time - this->startTime < this->emissionDuration) {
      this->Emit(server, time, dtEmit, e);
    } else if (this->loop) {
      this->startTime = this->lastEmissionTime = time;
    }
    return;
  }
  // An inactive emitter, or one without a mesh, also drops its backlog here.
  this->lastEmissionTime = time;
}

void zParticleEmitter::Emit(zParticleServer* server, double time, float dtEmit, float relEmissionTime) {
  zMesh2* mesh = this->refEmitterMesh.get();
  // The number due; a negative, NaN or huge frequency emits nothing or at most a full ring.
  const float due = this->curves[EmissionFrequency].GetValue(relEmissionTime) * dtEmit;
  // Below one particle due, lastEmissionTime is left alone so fractions accumulate. At frequency
  // 10, a 0.05 s step gives 0.5 and emits nothing, and the next 0.05 s step makes 1.0 and emits
  // one. A fractional remainder is dropped when particles are emitted: 2.5 becomes 2.
  if (!(due >= 1.0f)) return;
  const int count = (due >= (float)this->ringCapacity) ? this->ringCapacity : (int)due;
  // The emission clock is reset before the mesh checks, so an unusable mesh still consumes the
  // time that was due.
  this->lastEmissionTime = time;

  // Positions come from the vertex's first three floats (Coord is the first
  // component); directions from its normal when the mesh has one, else up.
  // A mesh without positions, a group out of range or without indices emits nothing.
  if (!mesh->HasAllVertexComponents(zMesh2::Coord)) return;
  if (this->meshGroupIndex < 0 || this->meshGroupIndex >= mesh->GetNumGroups()) return;
  const zMeshGroup& group = mesh->GetGroupAt(this->meshGroupIndex);
  const int first = group.GetFirstIndex();
  const int numIndices = group.GetNumIndices();
  if (numIndices <= 0 || first < 0 || first + numIndices > mesh->GetNumIndices()) return;
  const bool hasNormal = mesh->HasAllVertexComponents(zMesh2::Normal);
  const int width = mesh->GetVertexWidth();
  const int numVertices = mesh->GetNumVertices();
  float* vertices = mesh->LockVertices();
  unsigned short* indices = mesh->LockIndices();
  if (vertices && indices) {
    const float spread = this->spreadAngle * kDegToRad;
    const matrix44& m = this->transform;
    for (int i = 0; i < count; i++) {
      if (this->particles.IsFull()) break;
      zParticle* particle = server->GetFreeParticle();
      if (!particle) break;
      // A random entry of the group's index range picks the vertex. Each such draw consumes one
      // key.
      const int vertexIndex = indices[first + (server->GetRandomInt(this->NextKey(1)) % numIndices)];
      // An index past the vertex count returns the particle to the pool and still uses up one of
      // the count.
      if (vertexIndex >= numVertices) {
        server->ReleaseParticle(particle);
        continue;
      }
      const float* v = vertices + (size_t)vertexIndex * (size_t)width;
      vector3 p(v[0], v[1], v[2]);
      vector3 d = hasNormal ? vector3(v[3], v[4], v[5]) : vector3(0.0f, 1.0f, 0.0f);
      if (!this->particlesFollowNode) {
        // Without particlesFollowNode, particles are stored in world space. With it, they stay in
        // mesh space, and Render applies the transform when drawing.
        p = m.TransformCoord(p);
        d = m.TransformNormal(d);
      }
      // t1 and t2 are perpendicular to d, so the two rotations tilt d by up to the spread angle in
      // each direction. The random floats lie in [-1,1], which gives angles in [-spread, spread].
      const vector3 t1 = Orthogonal(d);
      vector3 t2 = vector3::Cross(d, t1);
      t2.Normalize();
      int k = this->NextKey(2);
      d.Rotate(t1, server->GetRandomFloat(k) * spread);
      d.Rotate(t2, server->GetRandomFloat(k + 1) * spread);
      k = this->NextKey(1);
      // (random+1)*0.5 maps [-1,1] to [0,1], so birth falls between time and time+birthDelay.
      const float birth = (float)(time + (double)((server->GetRandomFloat(k) + 1.0f) * 0.5f * this->birthDelay));
      const float speed = this->curves[ParticleStartVelocity].GetValue(relEmissionTime);
      // The start rotation is random in [-startRotation, startRotation].
      const float rotation = server->GetRandomFloat(this->NextKey(1)) * this->startRotation;
      const float life = this->curves[ParticleLifeTime].GetValue(relEmissionTime);
      particle->Initialize(p, d * speed, birth, life, rotation);
      *this->particles.Add() = particle;
    }
  }
  mesh->UnlockIndices();
  mesh->UnlockVertices();
}

void zParticleEmitter::Render(double time) {
  zParticleServer* server = zParticleServer::Instance();
  if (!server->IsEnabled()) return;
  // The dynamic mesh is created on first use and kept for the emitter's lifetime.
  if (!this->dynMesh.IsValid()) {
    this->dynMesh.Initialize(zGfxServer2::TriangleList, VertexComponents,
                             zMesh2::WriteOnly | zMesh2::NeedsVertexShader, false, true);
    z_assert(this->dynMesh.IsValid());
  }
  float* dst;
  int capacity;
  // dst is the write cursor into the current vertex buffer, and capacity is its size in vertices.
  this->dynMesh.BeginNonIndexed(dst, capacity);
  const float t = (float)time;
  int written = 0;
  int drawnParticles = 0;
  int drawnPrimitives = 0;
  zParticle** p = this->renderOldestFirst ? this->particles.GetTail() : this->particles.GetHead();
  while (p) {
    const zParticle* particle = *p;
    // The cursor advances before the state check so that the continue below cannot stall the walk.
    // drawnParticles is incremented before that check too, so unborn and dead entries are also
    // counted.
    p = this->renderOldestFirst ? this->particles.GetSucc(p) : this->particles.GetPred(p);
    drawnParticles++;
    if (zParticle::Living != particle->state) continue;
    float r = RelativeAge(t - particle->birthTime, particle->lifeTime);
    if (!(r >= 0.0f)) r = 0.0f;
    if (r > 1.0f) r = 1.0f;
    const vector3 pos = this->particlesFollowNode ? this->transform.TransformCoord(particle->position)
                                                  : particle->position;
    const float size = this->GetScale(r);
    const vector3 rgb = this->rgbCurve.GetValue(r);
    const float alpha = this->GetAlpha(r);
    // Six vertices, two triangles, are written per particle. Every vertex carries the particle
    // centre plus its uv and a corner offset of -1 or 1, the quad's shape in those offsets. Each
    // vertex then holds rotation, size, rgb and alpha, 13 floats in all.
    for (const auto& c : kQuadCorners) {
      dst[0] = pos.x;
      dst[1] = pos.y;
      dst[2] = pos.z;
      dst[3] = c[0];
      dst[4] = c[1];
      dst[5] = c[2];
      dst[6] = c[3];
      dst[7] = particle->rotation;
      dst[8] = size;
      dst[9] = rgb.x;
      dst[10] = rgb.y;
      dst[11] = rgb.z;
      dst[12] = alpha;
      dst += FloatsPerVertex;
    }
    written += VerticesPerParticle;
    // The buffer is flushed as soon as another quad might not fit. With capacity 60, it holds
    // after 9 particles (54 vertices) and flushes after the 10th (60 vertices). Each triangle
    // takes 3 vertices, so primitives are written/3.
    if (written > capacity - VerticesPerParticle) {
      this->dynMesh.SwapNonIndexed(written, dst);
      drawnPrimitives += written / 3;
      written = 0;
    }
  }
  this->dynMesh.EndNonIndexed(written);
  drawnPrimitives += written / 3;
  server->CountDrawn(drawnParticles, drawnPrimitives);
}
