// zAbstractShaderNode: textures, arguments, uv transforms and persistence.
#include "scene/zabstractshadernode.h"

#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"

// Registers zAbstractShaderNode under the script name zabstractshadernode, with ztransformnode as
// its parent class.
Z_IMPLEMENT_CLASS(zAbstractShaderNode, zabstractshadernode, "ztransformnode")

zAbstractShaderNode::zAbstractShaderNode() {
  // Every layer starts with a scale of (1, 1), the value SaveCmds treats as default and leaves
  // out, and every layer starts marked dirty.
  for (int i = 0; i < zGfxServer2::MaxTextureStages; i++) {
    this->uvScale[i].Set(1.0f, 1.0f);
    this->uvDirty[i] = true;
  }
}

zAbstractShaderNode::~zAbstractShaderNode() {
  // Releases each texture still held, through UnloadTexture, which also clears its argument slot.
  for (int i = 0; i < (int)this->texNodeArray.size(); i++) this->UnloadTexture(i);
}

// Here every parameter counts as used, so LoadTexture loads each named texture.
bool zAbstractShaderNode::IsTextureUsed(zShaderState::Param) { return true; }

// Answers true, after logging, for InvalidParameter or any value outside 0..NumParameters-1;
// callers return at once on true.
bool zAbstractShaderNode::WarnInvalid(zShaderState::Param param) const {
  if (zShaderState::InvalidParameter != param && param >= 0 && param < zShaderState::NumParameters) return false;
  z_printf("WARNING: invalid shader parameter in object '%s'\n", this->GetName());
  return true;
}

// Keeps one TexNode per parameter. Setting a parameter that already has one unloads the old
// texture and renames it; otherwise a new TexNode is appended. Either way the texture is only
// loaded at the next LoadResources.
void zAbstractShaderNode::SetTexture(zShaderState::Param param, const char* texName) {
  z_assert(texName);
  if (this->WarnInvalid(param)) return;
  bool found = false;
  for (int i = 0; i < (int)this->texNodeArray.size(); i++) {
    TexNode& t = *this->texNodeArray[(size_t)i];
    if (t.shaderParameter == param) {
      // The old texture is unloaded before the rename, so its reference is released and its
      // argument slot no longer points at it.
      this->UnloadTexture(i);
      t.texName = texName;
      found = true;
      break;
    }
  }
  if (!found) {
    auto t = std::make_unique<TexNode>();
    t->shaderParameter = param;
    t->texName = texName;
    this->texNodeArray.push_back(std::move(t));
  }
  // Clearing the flag marks the node for a new LoadResources, which loads the new name.
  this->resourcesValid = false;
}

// Answers the name of the first TexNode with this parameter, or null if there is none.
const char* zAbstractShaderNode::GetTexture(zShaderState::Param param) const {
  for (const auto& t : this->texNodeArray) {
    if (t->shaderParameter == param) return t->texName.Get();
  }
  return nullptr;
}

void zAbstractShaderNode::SetInt(zShaderState::Param param, int val) {
  // Each setter replaces the parameter's argument whatever type it held before, and ignores
  // invalid parameters.
  if (!this->WarnInvalid(param)) this->shaderParams.SetArg(param, zShaderArg(val));
}

void zAbstractShaderNode::SetBool(zShaderState::Param param, bool val) {
  if (!this->WarnInvalid(param)) this->shaderParams.SetArg(param, zShaderArg(val));
}

void zAbstractShaderNode::SetFloat(zShaderState::Param param, float val) {
  if (!this->WarnInvalid(param)) this->shaderParams.SetArg(param, zShaderArg(val));
}

void zAbstractShaderNode::SetVector(zShaderState::Param param, const vector4& val) {
  if (!this->WarnInvalid(param)) this->shaderParams.SetArg(param, zShaderArg(val));
}

const zShaderArg* zAbstractShaderNode::FindArg(zShaderState::Param param) const {
  // The range check comes before IsParameterValid, so an out-of-range value never reaches the
  // block.
  if (param < 0 || param >= zShaderState::NumParameters || !this->shaderParams.IsParameterValid(param)) {
    return nullptr;
  }
  return &this->shaderParams.GetArg(param);
}

void zAbstractShaderNode::SetUvPos(int layer, const vector2& v) {
  // Only the upper bound is asserted; the script commands reject negative layers before calling.
  z_assert(layer < zGfxServer2::MaxTextureStages);
  this->uvPos[layer] = v;
  // Marks the layer dirty, as the euler and scale setters also do.
  this->uvDirty[layer] = true;
}

const vector2& zAbstractShaderNode::GetUvPos(int layer) const {
  z_assert(layer < zGfxServer2::MaxTextureStages);
  return this->uvPos[layer];
}

void zAbstractShaderNode::SetUvEuler(int layer, const vector2& v) {
  z_assert(layer < zGfxServer2::MaxTextureStages);
  this->uvEuler[layer] = v;
  this->uvDirty[layer] = true;
}

const vector2& zAbstractShaderNode::GetUvEuler(int layer) const {
  z_assert(layer < zGfxServer2::MaxTextureStages);
  return this->uvEuler[layer];
}

void zAbstractShaderNode::SetUvScale(int layer, const vector2& v) {
  z_assert(layer < zGfxServer2::MaxTextureStages);
  this->uvScale[layer] = v;
  this->uvDirty[layer] = true;
}

const vector2& zAbstractShaderNode::GetUvScale(int layer) const {
  z_assert(layer < zGfxServer2::MaxTextureStages);
  return this->uvScale[layer];
}

bool zAbstractShaderNode::LoadTexture(int i) {
  TexNode& t = *this->texNodeArray[(size_t)i];
  // A texture already held, or a TexNode with no name, counts as success with no work, so repeated
  // LoadResources calls load each texture only once.
  if (t.refTexture.isvalid() || t.texName.IsEmpty()) return true;
  if (!this->IsTextureUsed(t.shaderParameter)) return true;
  zTexture2* tex = zGfxServer2::Instance()->NewTexture(t.texName.Get());
  if (!tex) {
    z_printf("zAbstractShaderNode: Error loading texture '%s'\n", t.texName.Get());
    return false;
  }
  // A texture that already reports being loaded is used as it is; only a new one gets a filename
  // and a Load.
  if (!tex->IsLoaded()) {
    tex->SetFilename(t.texName);
    if (!tex->Load()) {
      z_printf("zAbstractShaderNode: Error loading texture '%s'\n", t.texName.Get());
      // Released on failure, so a texture that failed to load is not kept.
      tex->Release();
      return false;
    }
  }
  t.refTexture.set(tex);
  // The loaded texture is stored as the parameter's argument; UnloadTexture later puts an empty
  // Texture argument back in its place.
  this->shaderParams.SetArg(t.shaderParameter, zShaderArg(tex));
  return true;
}

void zAbstractShaderNode::UnloadTexture(int i) {
  TexNode& t = *this->texNodeArray[(size_t)i];
  if (zTexture2* tex = t.refTexture.getunsafe()) {
    // The argument block must not keep pointing at a texture it no longer holds.
    if (this->shaderParams.IsParameterValid(t.shaderParameter) &&
        zShaderState::Texture == this->shaderParams.GetArg(t.shaderParameter).GetType()) {
      // The slot is reset only while it still holds a Texture argument. A value that SetInt or
      // another setter has since stored there stays.
      this->shaderParams.SetArg(t.shaderParameter, zShaderArg(zShaderState::Texture));
    }
    t.refTexture.invalidate();
    tex->Release();
  }
}

bool zAbstractShaderNode::LoadResources() {
  zSceneNode::LoadResources();
  // LoadTexture logs a failed texture and the loop still tries the rest; the method returns true
  // regardless.
  for (int i = 0; i < (int)this->texNodeArray.size(); i++) this->LoadTexture(i);
  return true;
}

void zAbstractShaderNode::UnloadResources() {
  zSceneNode::UnloadResources();
  for (int i = 0; i < (int)this->texNodeArray.size(); i++) this->UnloadTexture(i);
}

bool zAbstractShaderNode::SaveCmds(zPersistServer* ps) {
  if (!zTransformNode::SaveCmds(ps)) return false;
  zCmd* cmd;
  // Writes one uv command: the layer, then x and y, in the order the "_iff" setters read them.
  auto putUv = [&](zFourCC id, int layer, const vector2& v) {
    zCmd* c = ps->GetCmd(this, id);
    c->In()->SetI(layer);
    c->In()->SetF(v.x);
    c->In()->SetF(v.y);
    ps->PutCmd(c);
  };
  for (int layer = 0; layer < zGfxServer2::MaxTextureStages; layer++) {
    const vector2& p = this->uvPos[layer];
    // Only values that differ from the defaults are saved: a position or euler of (0, 0) and a
    // scale of (1, 1) are skipped, while a scale of (1, 0.5) is written.
    if (!(p.x == 0.0f && p.y == 0.0f)) putUv(Z_FOURCC('S', 'U', 'V', 'P'), layer, p);
    const vector2& e = this->uvEuler[layer];
    if (!(e.x == 0.0f && e.y == 0.0f)) putUv(Z_FOURCC('S', 'U', 'V', 'E'), layer, e);
    const vector2& s = this->uvScale[layer];
    if (!(s.x == 1.0f && s.y == 1.0f)) putUv(Z_FOURCC('S', 'U', 'V', 'S'), layer, s);
  }
  for (const auto& t : this->texNodeArray) {
    // Every TexNode is written as STXT, even one whose name is empty, which is written as "".
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'T', 'X', 'T'));
    cmd->In()->SetS(zShaderState::ParamToString(t->shaderParameter));
    cmd->In()->SetS(t->texName.Get() ? t->texName.Get() : "");
    ps->PutCmd(cmd);
  }
  const int n = this->shaderParams.GetNumValidParams();
  for (int i = 0; i < n; i++) {
    const zShaderState::Param param = this->shaderParams.GetParamByIndex(i);
    const zShaderArg& arg = this->shaderParams.GetArgByIndex(i);
    const char* name = zShaderState::ParamToString(param);
    switch (arg.GetType()) {
      case zShaderState::Void:
      // Texture arguments are not written as values; replaying the STXT commands above and loading
      // resources rebuilds them.
      case zShaderState::Texture:
        break;
      case zShaderState::Bool:
        cmd = ps->GetCmd(this, Z_FOURCC('S', 'B', 'O', 'O'));
        cmd->In()->SetS(name);
        cmd->In()->SetB(arg.GetBool());
        ps->PutCmd(cmd);
        break;
      case zShaderState::Int:
        cmd = ps->GetCmd(this, Z_FOURCC('S', 'I', 'N', 'T'));
        cmd->In()->SetS(name);
        cmd->In()->SetI(arg.GetInt());
        ps->PutCmd(cmd);
        break;
      case zShaderState::Float:
        cmd = ps->GetCmd(this, Z_FOURCC('S', 'F', 'L', 'T'));
        cmd->In()->SetS(name);
        cmd->In()->SetF(arg.GetFloat());
        ps->PutCmd(cmd);
        break;
      case zShaderState::Float4: {
        const float4& f = arg.GetFloat4();
        cmd = ps->GetCmd(this, Z_FOURCC('S', 'V', 'E', 'C'));
        cmd->In()->SetS(name);
        cmd->In()->SetF(f.x);
        cmd->In()->SetF(f.y);
        cmd->In()->SetF(f.z);
        cmd->In()->SetF(f.w);
        ps->PutCmd(cmd);
        break;
      }
      default:
        // Any other argument type is reported through z_error.
        z_error("zAbstractShaderNode::SaveCmds(): Invalid variable type!\n");
    }
  }
  return true;
}
