// zTransformAnimator: sampling the four key arrays into a transform node, and saving them.
#include "scene/ztransformanimator.h"

#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "scene/zanimchannel.h"
#include "scene/ztransformnode.h"
#include "variable/zvariableserver.h"

// Registers the class under the script name "ztransformanimator", with "zanimator" as its parent
// class.
Z_IMPLEMENT_CLASS(zTransformAnimator, ztransformanimator, "zanimator")

zTransformAnimator::zTransformAnimator() : posArray(0, 4), eulerArray(0, 4), scaleArray(0, 4), quatArray(0, 4) {}

zTransformAnimator::~zTransformAnimator() {}

int zTransformAnimator::GetAnimatorType() const { return Transform; }

void zTransformAnimator::Animate(zSceneNode* sceneNode, zRenderContext* renderContext) {
  zTransformNode* node = dynamic_cast<zTransformNode*>(sceneNode);
  // Nothing is animated without a transform node, a render context and a channel variable.
  if (!node || !renderContext || zVariable::InvalidHandle == this->channelVarHandle) return;
  float t = 0.0f;
  // A channel that cannot be read is only warned about. Sampling then goes on with t = 0, and the
  // warning repeats on every call.
  if (!zAnimChannelFloat(renderContext, this->channelVarHandle, t)) {
    const char* name = zVariableServer::Instance()->GetVariableName(this->channelVarHandle);
    z_printf("Warning: zTransformAnimator::Animate() ChannelVariable '%s' not found!\n", name ? name : "");
  }
  zAnimKey<vector3> k3;
  zAnimKey<quaternion> kq;
  // Each part is set only when its array's Sample reports a key. The Euler call comes after the
  // quaternion call, so when both arrays have keys, SetEuler is the last rotation applied.
  if (this->posArray.Sample(t, this->loopType, k3)) node->SetPosition(k3.value);
  if (this->quatArray.Sample(t, this->loopType, kq)) node->SetQuat(kq.value);
  if (this->eulerArray.Sample(t, this->loopType, k3)) node->SetEuler(k3.value);
  if (this->scaleArray.Sample(t, this->loopType, k3)) node->SetScale(k3.value);
}

namespace {

// One key command: time and x, y, z (given in degrees when `degrees`).
void PutVec3(zPersistServer* ps, zObject* o, int fourcc, const zAnimKey<vector3>& k, bool degrees) {
  // Writes the time followed by x, y, z, in the argument order that the add-key commands read.
  const vector3& v = k.value;
  zCmd* cmd = ps->GetCmd(o, fourcc);
  cmd->In()->SetF(k.time);
  // Euler keys are kept in radians but saved in degrees, because the add-euler command converts
  // its input from degrees.
  cmd->In()->SetF(degrees ? z_rad2deg(v.x) : v.x);
  cmd->In()->SetF(degrees ? z_rad2deg(v.y) : v.y);
  cmd->In()->SetF(degrees ? z_rad2deg(v.z) : v.z);
  ps->PutCmd(cmd);
}

}  // namespace

bool zTransformAnimator::SaveCmds(zPersistServer* ps) {
  if (!zAnimator::SaveCmds(ps)) return false;
  for (const zAnimKey<vector3>& k : this->posArray) PutVec3(ps, this, Z_FOURCC('A', 'D', 'P', 'K'), k, false);
  // When any Euler keys exist they are saved instead of the quaternion keys. Quaternion keys reach
  // the file only when there are no Euler keys.
  if (this->eulerArray.Size() > 0) {
    for (const zAnimKey<vector3>& k : this->eulerArray) PutVec3(ps, this, Z_FOURCC('A', 'D', 'E', 'K'), k, true);
  } else {
    for (const zAnimKey<quaternion>& k : this->quatArray) {
      zCmd* cmd = ps->GetCmd(this, Z_FOURCC('A', 'D', 'Q', 'K'));
      cmd->In()->SetF(k.time);
      cmd->In()->SetF(k.value.x);
      cmd->In()->SetF(k.value.y);
      cmd->In()->SetF(k.value.z);
      cmd->In()->SetF(k.value.w);
      ps->PutCmd(cmd);
    }
  }
  // Scale keys are written last and are never converted.
  for (const zAnimKey<vector3>& k : this->scaleArray) PutVec3(ps, this, Z_FOURCC('A', 'D', 'S', 'K'), k, false);
  return true;
}
