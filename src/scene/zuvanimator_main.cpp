// zUvAnimator: sampling per-layer uv keys into a shader node, and saving them.
#include "scene/zuvanimator.h"

#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "mathlib/zmath.h"
#include "scene/zabstractshadernode.h"
#include "scene/zanimchannel.h"

Z_IMPLEMENT_CLASS(zUvAnimator, zuvanimator, "zanimator")

zUvAnimator::zUvAnimator() {}

zUvAnimator::~zUvAnimator() {}

int zUvAnimator::GetAnimatorType() const { return Shader; }

// The layer must already be in range, as Layer checks for script calls. Keys are appended in call
// order.
void zUvAnimator::AddKey(Kind kind, int layer, float time, const vector2& v) {
  z_assert(layer >= 0 && layer < zGfxServer2::MaxTextureStages);
  this->keys[kind][layer].PushBack(zAnimKey<vector2>(time, v));
}

const zAnimKeyArray<vector2>& zUvAnimator::GetKeys(Kind kind, int layer) const {
  z_assert(layer >= 0 && layer < zGfxServer2::MaxTextureStages);
  return this->keys[kind][layer];
}

void zUvAnimator::Animate(zSceneNode* sceneNode, zRenderContext* renderContext) {
  zAbstractShaderNode* node = dynamic_cast<zAbstractShaderNode*>(sceneNode);
  float t = 0.0f;
  // A node that is not a shader node, or a channel that cannot be read, leaves the node unchanged.
  if (!node || !zAnimChannelFloat(renderContext, this->channelVarHandle, t)) return;
  zAnimKey<vector2> k;
  // For every layer, each of the three kinds is set only when its own key array reports a sample.
  for (int layer = 0; layer < zGfxServer2::MaxTextureStages; layer++) {
    if (this->keys[Pos][layer].Sample(t, this->loopType, k)) node->SetUvPos(layer, k.value);
    if (this->keys[Euler][layer].Sample(t, this->loopType, k)) node->SetUvEuler(layer, k.value);
    if (this->keys[Scale][layer].Sample(t, this->loopType, k)) node->SetUvScale(layer, k.value);
  }
}

bool zUvAnimator::SaveCmds(zPersistServer* ps) {
  if (!zAnimator::SaveCmds(ps)) return false;
  // Indexed by kind, so Pos, Euler and Scale must be 0, 1 and 2 for the loop to pick the matching
  // code.
  const int codes[3] = {Z_FOURCC('A', 'D', 'P', 'K'), Z_FOURCC('A', 'D', 'E', 'K'), Z_FOURCC('A', 'D', 'S', 'K')};
  for (int layer = 0; layer < zGfxServer2::MaxTextureStages; layer++) {
    for (int kind = Pos; kind <= Scale; kind++) {
      for (const zAnimKey<vector2>& k : this->keys[kind][layer]) {
        zCmd* cmd = ps->GetCmd(this, codes[kind]);
        cmd->In()->SetI(layer);
        cmd->In()->SetF(k.time);
        // Euler values are saved in degrees, because the add-euler command converts its input back
        // into radians.
        cmd->In()->SetF(Euler == kind ? z_rad2deg(k.value.x) : k.value.x);
        cmd->In()->SetF(Euler == kind ? z_rad2deg(k.value.y) : k.value.y);
        ps->PutCmd(cmd);
      }
    }
  }
  return true;
}
