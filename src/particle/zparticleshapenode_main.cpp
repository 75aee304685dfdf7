// zParticleShapeNode: per-context emitters, handing the node's settings to
// them and drawing them, and persistence.
#include "particle/zparticleshapenode.h"

#include <string>

#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "particle/zparticleserver.h"
#include "scene/zanimator.h"
#include "scene/zrendercontext.h"
#include "scene/zsceneserver.h"
#include "variable/zvariableserver.h"

// Degree and radian factors. The degree setters keep the caller's degree value next to the radian
// one, so the getters and SaveCmds can return that exact number instead of one converted twice.
Z_IMPLEMENT_CLASS(zParticleShapeNode, zparticleshapenode, "zshapenode")

namespace {
constexpr float kShapeDegToRad = 3.1415927f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.1415927f;
// Numbers the nodes' emitter-key variable names.
int nodeSerial = 0;
}  // namespace

// emitterVarIndex -1 means there is no cached slot in any render context yet. The three variable
// handles start invalid so that ResolveHandles looks them up on first use.
zParticleShapeNode::zParticleShapeNode()
    : emitterVarIndex(-1),
      emitterKeyHandle(zVariable::InvalidHandle),
      emissionDuration(10.0),
      loop(true),
      activityDistance(10.0f),
      spreadAngle(0.0f),
      birthDelay(0.0f),
      startRotation(0.0f),
      startRotationDegrees(0.0f),
      hasStartRotationDegrees(false),
      renderOldestFirst(true),
      globalScale(1.0f),
      particlesFollowNode(false),
      resetRequested(false),
      effectActive(true),
      rotationVelocityDegrees{0.0f, 0.0f, 0.0f, 0.0f},
      hasRotationVelocityDegrees(false),
      timeVarHandle(zVariable::InvalidHandle),
      windVarHandle(zVariable::InvalidHandle),
      windMissingLogged(false) {
  // Only the velocity-factor curve changes from the envelopecurve defaults: each of its key values
  // starts at 1.
  for (float& k : this->curves[zParticleEmitter::ParticleVelocityFactor].keyFrameValues) k = 1.0f;
}

zParticleShapeNode::~zParticleShapeNode() {}

// Particle meshes are only read and drawn as point sprites through a vertex shader.
int zParticleShapeNode::GetMeshUsage() const {
  return zMesh2::ReadOnly | zMesh2::PointSprite | zMesh2::NeedsVertexShader;
}

// Takes radians. Clearing the flag makes GetStartRotationDegrees work the degrees out from the
// radian value again.
void zParticleShapeNode::SetStartRotation(float r) {
  this->startRotation = r;
  this->hasStartRotationDegrees = false;
}

void zParticleShapeNode::SetStartRotationDegrees(float deg) {
  this->startRotation = deg * kShapeDegToRad;
  this->startRotationDegrees = deg;
  this->hasStartRotationDegrees = true;
}

// SetStartRotationDegrees(90) gives back exactly 90. SetStartRotation(1.5707964f) gives back about
// 90 through the kRadToDeg product.
float zParticleShapeNode::GetStartRotationDegrees() const {
  return this->hasStartRotationDegrees ? this->startRotationDegrees : this->startRotation * kRadToDeg;
}

// The node's own scale is also set uniformly, so s = 2 gives a scale of (2, 2, 2) as well as the
// emitter's global scale.
void zParticleShapeNode::SetGlobalScale(float s) {
  this->globalScale = s;
  this->SetScale(vector3(s, s, s));
}

// curveType must be in [0, CurveTypeCount). A rotation-velocity curve set here counts as radians,
// so the kept degree copy is dropped.
void zParticleShapeNode::SetCurve(int curveType, const envelopecurve& curve) {
  z_assert(curveType < zParticleEmitter::CurveTypeCount);
  z_assert(curveType >= 0);
  this->curves[curveType] = curve;
  if (zParticleEmitter::ParticleRotationVelocity == curveType) this->hasRotationVelocityDegrees = false;
}

const envelopecurve& zParticleShapeNode::GetCurve(int curveType) const {
  z_assert(curveType < zParticleEmitter::CurveTypeCount);
  z_assert(curveType >= 0);
  return this->curves[curveType];
}

// Only the four key values are converted. Positions, frequency, amplitude and modulation are
// copied unchanged. A key of 90 is stored as about 1.5708 radians, and 90 is kept in
// rotationVelocityDegrees for saving.
void zParticleShapeNode::SetRotationVelocityDegrees(const envelopecurve& curve) {
  envelopecurve& c = this->curves[zParticleEmitter::ParticleRotationVelocity];
  c = curve;
  for (int i = 0; i < 4; i++) {
    this->rotationVelocityDegrees[i] = curve.keyFrameValues[i];
    c.keyFrameValues[i] = curve.keyFrameValues[i] * kShapeDegToRad;
  }
  this->hasRotationVelocityDegrees = true;
}

// The inverse of SetRotationVelocityDegrees. It uses the kept degree keys when the curve came from
// that setter, otherwise radians times kRadToDeg.
envelopecurve zParticleShapeNode::GetRotationVelocityDegrees() const {
  envelopecurve c = this->curves[zParticleEmitter::ParticleRotationVelocity];
  for (int i = 0; i < 4; i++) {
    c.keyFrameValues[i] = this->hasRotationVelocityDegrees ? this->rotationVelocityDegrees[i]
                                                           : c.keyFrameValues[i] * kRadToDeg;
  }
  return c;
}

// The early return needs all three handles valid. If "time" or "wind" stays invalid, both names
// are looked up again on every call. The emitter-key name is built only once per node, from the
// file-wide counter, so each node gets its own variable name.
void zParticleShapeNode::ResolveHandles() {
  if (zVariable::InvalidHandle != this->timeVarHandle && zVariable::InvalidHandle != this->windVarHandle &&
      zVariable::InvalidHandle != this->emitterKeyHandle) {
    return;
  }
  zVariableServer* vs = zVariableServer::Instance();
  this->timeVarHandle = vs->GetVariableHandleByName("time");
  this->windVarHandle = vs->GetVariableHandleByName("wind");
  if (zVariable::InvalidHandle == this->emitterKeyHandle) {
    const std::string name = "particleEmitterKey" + std::to_string(nodeSerial++);
    this->emitterKeyHandle = vs->GetVariableHandleByName(name.c_str());
  }
}

// Handles are resolved only after the base class has loaded successfully.
bool zParticleShapeNode::LoadResources() {
  if (!zShapeNode::LoadResources()) return false;
  this->ResolveHandles();
  return true;
}

// The key variable is a render-context local of Int type whose handle is this node's emitter key.
// The cached index is only a hint, because one node serves many contexts. It is checked against
// the variable, and a full scan is the fallback. A hit found by the scan does not update the
// cache.
zVariable* zParticleShapeNode::FindEmitterVar(zRenderContext* renderContext) {
  this->ResolveHandles();
  const int n = renderContext->GetNumLocalVars();
  auto matches = [&](int i) {
    const zVariable& v = renderContext->GetLocalVar(i);
    return v.GetHandle() == this->emitterKeyHandle && zVariable::Int == v.GetType();
  };
  if (this->emitterVarIndex >= 0 && this->emitterVarIndex < n && matches(this->emitterVarIndex)) {
    return &renderContext->GetLocalVar(this->emitterVarIndex);
  }
  for (int i = 0; i < n; i++) {
    if (matches(i)) return &renderContext->GetLocalVar(i);
  }
  return nullptr;
}

// The server makes the emitter. An existing key variable is reused by overwriting its key.
// Otherwise a new local is added, and its index becomes the cache hint for FindEmitterVar.
zParticleEmitter* zParticleShapeNode::NewEmitterFor(zRenderContext* renderContext, zVariable* keyVar) {
  zParticleEmitter* emitter = zParticleServer::Instance()->NewEmitter();
  z_assert(0 != emitter);
  if (keyVar) {
    keyVar->SetInt(emitter->GetKey());
  } else {
    this->emitterVarIndex = renderContext->AddLocalVar(zVariable(this->emitterKeyHandle, emitter->GetKey()));
  }
  return emitter;
}

// Returns null when the context has no key variable, or when the server no longer knows the stored
// key.
zParticleEmitter* zParticleShapeNode::GetEmitter(zRenderContext* renderContext) {
  zVariable* keyVar = this->FindEmitterVar(renderContext);
  return keyVar ? zParticleServer::Instance()->FindEmitter(keyVar->GetInt()) : nullptr;
}

// Each new render context gets its own emitter at once. Resources are loaded first if needed, and
// the handles are resolved before the key variable is searched for.
void zParticleShapeNode::RenderContextCreated(zRenderContext* renderContext) {
  zSceneNode::RenderContextCreated(renderContext);
  if (!this->GetResourcesValid()) this->LoadResources();
  this->ResolveHandles();
  this->NewEmitterFor(renderContext, this->FindEmitterVar(renderContext));
}

// Runs once per frame per context before RenderGeometry. It makes sure the context has an emitter
// and then pushes every node setting to it again, so changes to the node reach all emitters.
bool zParticleShapeNode::RenderTransform(zSceneServer* sceneServer, zRenderContext* renderContext,
                                         const matrix44& parentMatrix) {
  z_assert(sceneServer);
  z_assert(renderContext);
  this->InvokeAnimators(zAnimator::Transform, renderContext);
  zVariable* keyVar = this->FindEmitterVar(renderContext);
  zParticleEmitter* emitter = keyVar ? zParticleServer::Instance()->FindEmitter(keyVar->GetInt()) : nullptr;
  // resetRequested belongs to the node, so only the first context rendered after a reset request
  // gets a fresh emitter. Other contexts keep theirs.
  if (this->resetRequested) {
    emitter = nullptr;  // not triggered any more: the server's next cleanup deletes it
    this->resetRequested = false;
  }
  // A new emitter is made when the context has no key variable, when the server has dropped the
  // key, or when a reset was requested. In every case the key variable ends up holding the new
  // key.
  if (!emitter) emitter = this->NewEmitterFor(renderContext, keyVar);

  emitter->SetMeshGroupIndex(this->GetGroupIndex());
  emitter->SetEmitterMesh(this->GetMeshResource());
  // The emitter gets the node transform combined with the parent matrix, which is why the scene
  // server's model transform is set to a default matrix at the end.
  emitter->SetTransform(this->GetTransform() * parentMatrix);
  // "wind" comes from whoever owns the render context (a world script, an
  // entity component); a context without it blows no wind rather than
  // stopping the program.
  zVariable* windVar = renderContext->GetVariable(this->windVarHandle);
  // Wind is accepted as a Vector4 or Float4 variable. Any other type counts as missing. The
  // message is printed once per node, but zero wind is set on every such frame.
  if (windVar && zVariable::Vector4 == windVar->GetType()) {
    emitter->SetWind(windVar->GetVector4());
  } else if (windVar && zVariable::Float4 == windVar->GetType()) {
    emitter->SetWind(vector4(windVar->GetFloat4()));
  } else {
    if (!this->windMissingLogged) {
      z_printf("zParticleShapeNode '%s': no 'wind' vector in the render context, no wind used\n",
               this->GetName());
      this->windMissingLogged = true;
    }
    emitter->SetWind(vector4(0.0f, 0.0f, 0.0f, 0.0f));
  }
  emitter->SetEmissionDuration(this->emissionDuration);
  emitter->SetLoop(this->loop);
  emitter->SetActivityDistance(this->activityDistance);
  emitter->SetSpreadAngle(this->spreadAngle);
  emitter->SetBirthDelay(this->birthDelay);
  emitter->SetStartRotation(this->startRotation);
  emitter->SetRenderOldestFirst(this->renderOldestFirst);
  emitter->SetGlobalScale(this->globalScale);
  emitter->SetParticlesFollowNode(this->particlesFollowNode);
  emitter->SetActive(this->effectActive);
  // Every curve goes over each frame. The rotation-velocity curve goes in radians, as
  // SetRotationVelocityDegrees stored it.
  for (int i = 0; i < zParticleEmitter::CurveTypeCount; i++) emitter->SetCurve(i, this->curves[i]);
  emitter->SetRGBCurve(this->rgbCurve);
  sceneServer->SetModelTransform(matrix44());
  return true;
}

// No geometry is bound here. The emitter draws itself in RenderGeometry.
bool zParticleShapeNode::ApplyGeometry(zSceneServer*) { return true; }

// RenderTransform must already have run for this context, because the emitter is asserted to
// exist. The application must provide a non-negative float "time". Trigger and Render get the same
// time so the emitted particles and the drawn ones agree.
bool zParticleShapeNode::RenderGeometry(zSceneServer* sceneServer, zRenderContext* renderContext) {
  z_assert(sceneServer);
  z_assert(renderContext);
  zVariable* keyVar = this->FindEmitterVar(renderContext);
  zVariable* timeVar = renderContext->GetVariable(this->timeVarHandle);
  z_assert2(timeVar, "No 'time' variable provided by application!");
  const float curTime = timeVar->GetFloat();
  z_assert(curTime >= 0.0f);
  zParticleEmitter* emitter = keyVar ? zParticleServer::Instance()->FindEmitter(keyVar->GetInt()) : nullptr;
  z_assert(0 != emitter);
  emitter->Trigger(curTime);
  emitter->Render(curTime);
  return true;
}

// Each envelope curve is written as its four key values, the two key positions, frequency,
// amplitude and the modulation function as an int. Rotation velocity and start rotation are saved
// in degrees, through their getters.
bool zParticleShapeNode::SaveCmds(zPersistServer* ps) {
  if (!zShapeNode::SaveCmds(ps)) return false;
  auto putCurve = [&](zFourCC id, const envelopecurve& c) {
    zCmd* cmd = ps->GetCmd(this, id);
    for (float k : c.keyFrameValues) cmd->In()->SetF(k);
    cmd->In()->SetF(c.keyFramePos1);
    cmd->In()->SetF(c.keyFramePos2);
    cmd->In()->SetF(c.frequency);
    cmd->In()->SetF(c.amplitude);
    cmd->In()->SetI(c.modulationFunc);
    ps->PutCmd(cmd);
  };
  auto putF = [&](zFourCC id, float f) {
    zCmd* cmd = ps->GetCmd(this, id);
    cmd->In()->SetF(f);
    ps->PutCmd(cmd);
  };
  auto putB = [&](zFourCC id, bool b) {
    zCmd* cmd = ps->GetCmd(this, id);
    cmd->In()->SetB(b);
    ps->PutCmd(cmd);
  };
  putCurve(Z_FOURCC('S', 'E', 'F', 'Q'), this->curves[zParticleEmitter::EmissionFrequency]);
  putCurve(Z_FOURCC('S', 'P', 'L', 'T'), this->curves[zParticleEmitter::ParticleLifeTime]);
  putCurve(Z_FOURCC('S', 'P', 'S', 'V'), this->curves[zParticleEmitter::ParticleStartVelocity]);
  // Degrees, so a value set with SetRotationVelocityDegrees is written back unchanged.
  putCurve(Z_FOURCC('S', 'P', 'R', 'V'), this->GetRotationVelocityDegrees());
  putCurve(Z_FOURCC('S', 'P', 'S', 'L'), this->curves[zParticleEmitter::ParticleScale]);
  putCurve(Z_FOURCC('S', 'P', 'W', 'G'), this->curves[zParticleEmitter::ParticleWeight]);
  // The RGB curve has no modulation. It is written as three floats per key followed by the two key
  // positions.
  zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'P', 'C', 'L'));
  for (const vector3& k : this->rgbCurve.keyFrameValues) {
    cmd->In()->SetF(k.x);
    cmd->In()->SetF(k.y);
    cmd->In()->SetF(k.z);
  }
  cmd->In()->SetF(this->rgbCurve.keyFramePos1);
  cmd->In()->SetF(this->rgbCurve.keyFramePos2);
  ps->PutCmd(cmd);
  putCurve(Z_FOURCC('S', 'P', 'A', 'L'), this->curves[zParticleEmitter::ParticleAlpha]);
  putCurve(Z_FOURCC('S', 'P', 'S', '1'), this->curves[zParticleEmitter::ParticleSideVelocity1]);
  putCurve(Z_FOURCC('S', 'P', 'S', '2'), this->curves[zParticleEmitter::ParticleSideVelocity2]);
  putCurve(Z_FOURCC('S', 'P', 'A', 'R'), this->curves[zParticleEmitter::ParticleAirResistance]);
  putCurve(Z_FOURCC('S', 'P', 'V', 'F'), this->curves[zParticleEmitter::ParticleVelocityFactor]);
  putF(Z_FOURCC('S', 'E', 'M', 'D'), (float)this->emissionDuration);
  putB(Z_FOURCC('S', 'L', 'O', 'P'), this->loop);
  putF(Z_FOURCC('S', 'A', 'C', 'D'), this->activityDistance);
  putF(Z_FOURCC('S', 'S', 'P', 'A'), this->spreadAngle);
  putF(Z_FOURCC('S', 'B', 'R', 'D'), this->birthDelay);
  // Saved in degrees through GetStartRotationDegrees.
  putF(Z_FOURCC('S', 'S', 'T', 'R'), this->GetStartRotationDegrees());
  putB(Z_FOURCC('S', 'R', 'O', 'F'), this->renderOldestFirst);
  putF(Z_FOURCC('S', 'G', 'S', 'L'), this->globalScale);
  putB(Z_FOURCC('S', 'P', 'F', 'N'), this->particlesFollowNode);
  // A pending reset is saved as a command with no arguments, written only while the request is
  // still open.
  if (this->resetRequested) ps->PutCmd(ps->GetCmd(this, Z_FOURCC('R', 'S', 'E', 'T')));
  putB(Z_FOURCC('S', 'E', 'A', 'C'), this->effectActive);
  return true;
}
