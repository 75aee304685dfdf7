// zShaderAnimator and its vector, int and float key animators.
#include "scene/zshaderanimator.h"

#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "scene/zabstractshadernode.h"
#include "scene/zanimchannel.h"

// The three key animators name zshaderanimator as their parent. Their SaveCmds first call
// zShaderAnimator::SaveCmds, so the parameter name is saved before the keys.
Z_IMPLEMENT_CLASS(zShaderAnimator, zshaderanimator, "zanimator")
Z_IMPLEMENT_CLASS(zVectorAnimator, zvectoranimator, "zshaderanimator")
Z_IMPLEMENT_CLASS(zIntAnimator, zintanimator, "zshaderanimator")
Z_IMPLEMENT_CLASS(zFloatAnimator, zfloatanimator, "zshaderanimator")

zShaderAnimator::zShaderAnimator() : shaderParam(zShaderState::InvalidParameter) {}

zShaderAnimator::~zShaderAnimator() {}

int zShaderAnimator::GetAnimatorType() const { return Shader; }

void zShaderAnimator::SetParamName(const char* name) {
  z_assert(name);
  // Only the parameter id is kept. GetParamName turns it back into a string when asked.
  this->shaderParam = zShaderState::StringToParam(name);
}

const char* zShaderAnimator::GetParamName() const {
  // An unset parameter answers null. SaveCmds then writes no SPNM, and getparamname passes the
  // null on to SetS.
  if (zShaderState::InvalidParameter == this->shaderParam) return nullptr;
  return zShaderState::ParamToString(this->shaderParam);
}

bool zShaderAnimator::SaveCmds(zPersistServer* ps) {
  // The base class is saved first, so its commands come before this class's commands in the saved
  // script.
  if (!zAnimator::SaveCmds(ps)) return false;
  if (const char* name = this->GetParamName()) {
    zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'P', 'N', 'M'));
    cmd->In()->SetS(name);
    ps->PutCmd(cmd);
  }
  return true;
}

namespace {

// The shader node and the sampled value for this frame; false when there is nothing to write.
template <class T>
bool SampleFor(const zAnimator* a, const zAnimKeyArray<T>& keys, zSceneNode* node, zRenderContext* rc,
               zAbstractShaderNode*& shaderNode, T& value) {
  // False results come from three places: a node that is not a shader node, a failed channel read,
  // or a failed sample. In any of those cases the caller writes nothing to the node.
  shaderNode = dynamic_cast<zAbstractShaderNode*>(node);
  float t = 0.0f;
  // The sample time t comes from this animator's channel in the render context.
  if (!shaderNode || !zAnimChannelFloat(rc, a->GetChannelHandle(), t)) return false;
  zAnimKey<T> key;
  // The loop type decides how keys.Sample treats a time outside the key range.
  if (!keys.Sample(t, a->GetLoopType(), key)) return false;
  value = key.value;
  return true;
}

}  // namespace

void zVectorAnimator::Animate(zSceneNode* sceneNode, zRenderContext* renderContext) {
  zAbstractShaderNode* node = nullptr;
  vector4 v;
  // node is non-null here, because SampleFor returns true only after the dynamic_cast succeeded.
  if (SampleFor(this, this->keyArray, sceneNode, renderContext, node, v)) node->SetVector(this->shaderParam, v);
}

void zIntAnimator::Animate(zSceneNode* sceneNode, zRenderContext* renderContext) {
  zAbstractShaderNode* node = nullptr;
  int v = 0;
  if (SampleFor(this, this->keyArray, sceneNode, renderContext, node, v)) node->SetInt(this->shaderParam, v);
}

void zFloatAnimator::Animate(zSceneNode* sceneNode, zRenderContext* renderContext) {
  zAbstractShaderNode* node = nullptr;
  float v = 0.0f;
  if (SampleFor(this, this->keyArray, sceneNode, renderContext, node, v)) node->SetFloat(this->shaderParam, v);
}

bool zVectorAnimator::SaveCmds(zPersistServer* ps) {
  if (!zShaderAnimator::SaveCmds(ps)) return false;
  // Each key becomes one ADDK, in array order, with the same arguments n_addkey_vec reads, so
  // loading the script adds the same keys back.
  for (const zAnimKey<vector4>& k : this->keyArray) {
    zCmd* cmd = ps->GetCmd(this, Z_FOURCC('A', 'D', 'D', 'K'));
    cmd->In()->SetF(k.time);
    cmd->In()->SetF(k.value.x);
    cmd->In()->SetF(k.value.y);
    cmd->In()->SetF(k.value.z);
    cmd->In()->SetF(k.value.w);
    ps->PutCmd(cmd);
  }
  return true;
}

bool zIntAnimator::SaveCmds(zPersistServer* ps) {
  if (!zShaderAnimator::SaveCmds(ps)) return false;
  // Each key's time is written as a float and its value as an int, which is the "fi" layout
  // n_addkey_int reads.
  for (const zAnimKey<int>& k : this->keyArray) {
    zCmd* cmd = ps->GetCmd(this, Z_FOURCC('A', 'D', 'D', 'K'));
    cmd->In()->SetF(k.time);
    cmd->In()->SetI(k.value);
    ps->PutCmd(cmd);
  }
  return true;
}

bool zFloatAnimator::SaveCmds(zPersistServer* ps) {
  if (!zShaderAnimator::SaveCmds(ps)) return false;
  for (const zAnimKey<float>& k : this->keyArray) {
    zCmd* cmd = ps->GetCmd(this, Z_FOURCC('A', 'D', 'D', 'K'));
    cmd->In()->SetF(k.time);
    cmd->In()->SetF(k.value);
    ps->PutCmd(cmd);
  }
  return true;
}
