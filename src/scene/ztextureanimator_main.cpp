// zTextureAnimator: a texture list indexed per render context, and its persistence.
#include "scene/ztextureanimator.h"

#include "gfx2/zgfxserver2.h"
#include "gfx2/ztexture2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "scene/zabstractshadernode.h"
#include "scene/zanimchannel.h"

Z_IMPLEMENT_CLASS(zTextureAnimator, ztextureanimator, "zanimator")

zTextureAnimator::zTextureAnimator() : shaderParam(zShaderState::InvalidParameter) {}

// Drops one reference for each texture in the list, the same one that AddTexture took through
// NewTexture.
zTextureAnimator::~zTextureAnimator() {
  for (zTexture2* tex : this->textures) tex->Release();
  this->textures.clear();
}

int zTextureAnimator::GetAnimatorType() const { return Shader; }

// Returns false and adds nothing when there is no graphics server or NewTexture gives no texture.
// Otherwise the texture is loaded and appended, so its place in the list is the index that Animate
// selects with the channel value.
bool zTextureAnimator::AddTexture(const char* name) {
  z_assert(name);
  // Scripts may run in a kernel without graphics: nothing to take textures from then.
  zGfxServer2* gfx = dynamic_cast<zGfxServer2*>(zKernelServer::Instance()->Lookup("/sys/servers/gfx"));
  zTexture2* tex = gfx ? gfx->NewTexture(name) : nullptr;
  if (!tex) return false;
  tex->SetFilename(name);
  tex->Load();
  this->textures.push_back(tex);
  return true;
}

bool zTextureAnimator::SetShaderParam(const char* name) {
  // A null name is mapped straight to InvalidParameter, so a missing name and an unknown name both
  // return false and keep the current parameter.
  const zShaderState::Param p = name ? zShaderState::StringToParam(name) : zShaderState::InvalidParameter;
  if (zShaderState::InvalidParameter == p) return false;
  this->shaderParam = p;
  return true;
}

const char* zTextureAnimator::GetShaderParam() const {
  if (zShaderState::InvalidParameter == this->shaderParam) return nullptr;
  return zShaderState::ParamToString(this->shaderParam);
}

zTexture2* zTextureAnimator::GetTextureAt(int index) const {
  // Any index outside 0..GetNumTextures()-1, negative values included, gives null, and Animate
  // then sets no override.
  if (index < 0 || index >= this->GetNumTextures()) return nullptr;
  return this->textures[(size_t)index];
}

void zTextureAnimator::Animate(zSceneNode* sceneNode, zRenderContext* renderContext) {
  // Only shader nodes are animated, and only once a valid parameter has been set.
  if (!dynamic_cast<zAbstractShaderNode*>(sceneNode) || zShaderState::InvalidParameter == this->shaderParam) return;
  int index = 0;
  // The channel value is read as an int and used as the texture index. When the channel cannot be
  // read, no override is set.
  if (!zAnimChannelInt(renderContext, this->channelVarHandle, index)) return;
  zTexture2* tex = this->GetTextureAt(index);
  if (!tex) return;
  // The texture goes into the render context's shader overrides, not into the node, so each render
  // context can show its own texture.
  renderContext->GetShaderOverrides().SetArg(this->shaderParam, zShaderArg(tex));
}

bool zTextureAnimator::SaveCmds(zPersistServer* ps) {
  if (!zAnimator::SaveCmds(ps)) return false;
  zCmd* cmd;
  // One ATEX command is written per texture, in list order, so the order that gives each texture
  // its index is kept in the file.
  for (zTexture2* tex : this->textures) {
    const zString name = tex->GetFilename();
    cmd = ps->GetCmd(this, Z_FOURCC('A', 'T', 'E', 'X'));
    cmd->In()->SetS(name.Get());
    ps->PutCmd(cmd);
  }
  // GetShaderParam returns null for InvalidParameter, so SHAD is written only when a parameter has
  // been set.
  if (const char* param = this->GetShaderParam()) {
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'H', 'A', 'D'));
    cmd->In()->SetS(param);
    ps->PutCmd(cmd);
  }
  return true;
}
