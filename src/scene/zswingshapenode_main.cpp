// zSwingShapeNode: the per-instance swing rotation.
#include "scene/zswingshapenode.h"

#include <cmath>

#include "gfx2/zshader2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "scene/zrendercontext.h"
#include "variable/zvariableserver.h"

Z_IMPLEMENT_CLASS(zSwingShapeNode, zswingshapenode, "zshapenode")

namespace {
constexpr float kRadToDeg = 180.0f / 3.1415927f;
}  // namespace

zSwingShapeNode::zSwingShapeNode()
    : timeVarHandle(zVariable::InvalidHandle),
      windVarHandle(zVariable::InvalidHandle),
      swingAngle(45.0f),
      swingTime(5.0f),
      swingDegrees(0.0f),
      hasSwingDegrees(false) {}

// The radian value drives drawing, while the exact degrees are kept for getswingangle and saving.
// For example, 30 is stored as 0.5235988 rad and as 30, so it is not converted back and forth.
void zSwingShapeNode::SetSwingAngleDegrees(float deg) {
  this->swingAngle = deg * 3.1415927f / 180.0f;
  this->swingDegrees = deg;
  this->hasSwingDegrees = true;
}

// The conversion back from radians is used only while no angle has been set in degrees.
float zSwingShapeNode::GetSwingAngleDegrees() const {
  return this->hasSwingDegrees ? this->swingDegrees : this->swingAngle * kRadToDeg;
}

zSwingShapeNode::~zSwingShapeNode() {}

int zSwingShapeNode::GetMeshUsage() const { return zMesh2::WriteOnce | zMesh2::NeedsVertexShader; }

// The "time" and "wind" handles are resolved after the base load succeeds. RenderShader reads both
// from the render context on each draw, and UnloadResources resets them to invalid.
bool zSwingShapeNode::LoadResources() {
  if (!zShapeNode::LoadResources()) return false;
  zVariableServer* vs = zVariableServer::Instance();
  this->timeVarHandle = vs->GetVariableHandleByName("time");
  this->windVarHandle = vs->GetVariableHandleByName("wind");
  return true;
}

void zSwingShapeNode::UnloadResources() {
  this->timeVarHandle = zVariable::InvalidHandle;
  this->windVarHandle = zVariable::InvalidHandle;
  zShapeNode::UnloadResources();
}

// Each box parameter is set only if the shader uses it. The centre is the midpoint; for example,
// min (0,0,0) and max (2,4,2) give (1,2,1).
bool zSwingShapeNode::ApplyShader(zSceneServer* sceneServer) {
  if (!zMaterialNode::ApplyShader(sceneServer)) return false;
  zShader2* shader = zGfxServer2::Instance()->GetShader();
  z_assert(shader);
  const bbox3& box = this->GetLocalBox();
  if (shader->IsParameterUsed(zShaderState::BoxMinPos)) shader->SetVector3(zShaderState::BoxMinPos, box.vmin);
  if (shader->IsParameterUsed(zShaderState::BoxMaxPos)) shader->SetVector3(zShaderState::BoxMaxPos, box.vmax);
  if (shader->IsParameterUsed(zShaderState::BoxCenter)) {
    shader->SetVector3(zShaderState::BoxCenter, (box.vmin + box.vmax) * 0.5f);
  }
  return true;
}

// The phase adds the position components to the time and scales by 2π over swingTime, so nodes at
// different positions swing out of step. The angle ranges from -0.4 to 1.0 times swingAngle. The
// axis is wind × up, a horizontal axis at right angles to the wind; wind along +x gives (0,0,1).
matrix44 zSwingShapeNode::ComputeSwingMatrix(float swingAngle, float swingTime, float time, const vector4& wind,
                                             const vector3& pos) {
  const double phase = ((double)pos.x + (double)pos.y + (double)pos.z + (double)time) * 6.2831855 / swingTime;
  const float angle = swingAngle * 0.3f + (float)std::sin(phase) * swingAngle * 0.7f;
  vector3 axis = vector3::Cross(vector3(wind.x, wind.y, wind.z), vector3(0.0f, 1.0f, 0.0f));
  matrix44 m;
  // No wind, or wind along y, gives no axis: no swing (a rotation about a
  // zero axis would scale the mesh by cos(angle)).
  if (axis.Length() <= 1e-7f) return m;
  axis.Normalize();
  const float c = std::cos(angle), s = std::sin(angle), d = 1.0f - c;
  const float x = axis.x, y = axis.y, z = axis.z;
  // This is the axis-angle (Rodrigues) rotation about the normalised axis, with c, s and d = 1 -
  // cos shared by all nine terms.
  matrix44 r(c + x * x * d, x * y * d - z * s, x * z * d + y * s, 0.0f,
             x * y * d + z * s, c + y * y * d, y * z * d - x * s, 0.0f,
             x * z * d - y * s, y * z * d + x * s, c + z * z * d, 0.0f,
             0.0f, 0.0f, 0.0f, 1.0f);
  return m * r;
}

// The render context must carry both the "time" and the "wind" variables; this is asserted, not
// checked. The model transform's position feeds the phase, and Swing and Wind are set only when
// the shader uses them.
bool zSwingShapeNode::RenderShader(zSceneServer* sceneServer, zRenderContext* renderContext) {
  if (!zMaterialNode::RenderShader(sceneServer, renderContext)) return false;
  zVariable* timeVar = renderContext->GetVariable(this->timeVarHandle);
  zVariable* windVar = renderContext->GetVariable(this->windVarHandle);
  z_assert(timeVar && windVar);
  const float t = timeVar->GetFloat();
  const vector4 wind = windVar->GetVector4();
  zGfxServer2* gfx = zGfxServer2::Instance();
  const vector3 pos = gfx->GetTransform(zGfxServer2::Model).Position();
  const matrix44 swing = ComputeSwingMatrix(this->swingAngle, this->swingTime, t, wind, pos);
  zShader2* shader = gfx->GetShader();
  z_assert(shader);
  if (shader->IsParameterUsed(zShaderState::Swing)) shader->SetMatrix(zShaderState::Swing, swing);
  if (shader->IsParameterUsed(zShaderState::Wind)) shader->SetVector4(zShaderState::Wind, wind);
  return true;
}

// The angle is saved in degrees through GetSwingAngleDegrees and the time as stored, using the
// codes that the script commands read.
bool zSwingShapeNode::SaveCmds(zPersistServer* ps) {
  if (!zShapeNode::SaveCmds(ps)) return false;
  zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'S', 'W', 'A'));
  cmd->In()->SetF(this->GetSwingAngleDegrees());
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'S', 'W', 'T'));
  cmd->In()->SetF(this->swingTime);
  ps->PutCmd(cmd);
  return true;
}
