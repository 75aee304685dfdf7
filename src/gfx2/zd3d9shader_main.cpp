// zD3D9Shader: effect shaders of the engine's own format on the graphics device.
#include "gfx2/zd3d9shader.h"

#include <cstring>
#include <strings.h>
#include <string>
#include <typeinfo>
#include <vector>

#include "gfx2/zd3d9server.h"
#include "gfx2/zd3d9texture.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"

// Wraps one effect file as an engine shader. LoadResource compiles it into a zEffect, selects
// technique 0 and binds every used effect parameter whose name is a zShaderState parameter: its
// index goes into parameterHandles and its value slot into valueSlots, and -1 or null mean
// unbound. The setters and SetParams write each value into curParams and then into the effect.
// SetParams sends only values that differ from curParams, so curParams is cleared whenever the
// effect's own values may be gone, on unload or device loss. Drawing runs Begin, then
// BeginPass/CommitChanges/EndPass for each pass, then End, and the graphics server's draw batch is
// flushed at each pass boundary.
Z_IMPLEMENT_CLASS_NOCMDS(zD3D9Shader, zd3d9shader, "zshader2")

namespace {

// The device texture of a loaded zD3D9Texture; null for anything else.
zpTexture* D3D9TextureResolver(zResource* res) {
  // Once per texture and draw: the exact class is checked first by the
  // address of its type record (no name comparison), the cast searches the
  // hierarchy only for something else.
  zD3D9Texture* tex = (res && &typeid(*res) == &typeid(zD3D9Texture)) ? static_cast<zD3D9Texture*>(res)
                                                                       : dynamic_cast<zD3D9Texture*>(res);
  // A texture that is not loaded yet also resolves to null, so the effect gets no device texture
  // for it.
  if (!tex || !tex->IsLoaded()) return nullptr;
  return tex->GetBaseTexture();
}

// The resource base of a texture known only by declaration (its first base is zResource).
zResource* TextureResource(zTexture2* tex) { return reinterpret_cast<zResource*>(zFwdRefBase(tex)); }

}  // namespace

zD3D9Shader::zD3D9Shader()
    : refGfxServer("/sys/servers/gfx"),
      effect(nullptr),
      numParamsSent(0),
      hasBeenValidated(false),
      requiresSoftwareVertexProcessing(false),
      numTexturesSent(0),
      loggedFailures(0) {
  // -1 and null mark a parameter the effect does not bind; every setter tests these before it
  // touches the effect.
  for (int& h : this->parameterHandles) h = -1;
  for (zEffectSlot*& s : this->valueSlots) s = nullptr;
  // The resolver is process-wide: the first shader constructed installs it, and later ones leave
  // whatever is already set.
  if (!zEffect::GetTextureResolver()) zEffect::SetTextureResolver(D3D9TextureResolver);
}

zD3D9Shader::~zD3D9Shader() {
  if (this->IsLoaded()) this->Unload();
}

int zD3D9Shader::GetParameterHandle(zShaderState::Param p) const {
  // An out-of-range parameter gives -1, the same as an unbound one, instead of asserting as
  // IsParameterUsed does.
  if (p < 0 || p >= zShaderState::NumParameters) return -1;
  return this->parameterHandles[p];
}

void zD3D9Shader::CountStateChange() {
  this->numParamsSent++;
  // The count also goes to the server when it is reachable, so the server's render-state count
  // includes shader parameters.
  if (this->refGfxServer.isvalid()) this->refGfxServer->CountRenderStateChanges(1);
}

// ---- loading ----

bool zD3D9Shader::LoadResource() {
  z_assert(!this->IsLoaded());
  z_assert(0 == this->effect);
  zD3D9Server* gfx = this->refGfxServer.isvalid() ? this->refGfxServer.get() : nullptr;
  zpDevice* d3d9Dev = gfx ? gfx->GetDevice() : nullptr;
  z_assert(d3d9Dev);

  const zString name = this->GetFilename();
  zFileServer2* fs = zFileServer2::Instance();
  // Without a file server the name is used unmangled.
  const zString mangled = fs ? fs->ManglePath(name) : name;
  zEffect* fx = new zEffect;
  std::string error;
  if (!fx->Load(mangled.Get(), d3d9Dev, zEffectPool::Instance(), &error)) {
    // An effect file is outside input: a broken one fails this load, not the program.
    z_printf("zD3D9Shader: failed to load fx file '%s' with:\n\n%s\n", mangled.Get(), error.c_str());
    // The reason on one line: a compiler's report may run over several.
    std::string why = error;
    // A report such as "err A\nerr B\n" becomes "err A err B": line breaks turn into spaces,
    // trailing spaces are cut, and anything past 400 characters is cut to 400 plus "...".
    for (char& c : why) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    while (!why.empty() && why.back() == ' ') why.pop_back();
    if (why.size() > 400) why = why.substr(0, 400) + "...";
    // An empty report still leaves a readable reason.
    this->SetLoadError(why.empty() ? "the effect could not be loaded" : why.c_str());
    delete fx;
    return false;
  }
  this->effect = fx;
  // Cleared before ValidateEffect, which asserts it is false and then selects technique 0 and
  // binds the parameters.
  this->hasBeenValidated = false;
  this->SetState(Valid);
  this->ValidateEffect();
  return true;
}

void zD3D9Shader::ValidateEffect() {
  z_assert(!this->hasBeenValidated);
  z_assert(this->effect);
  // Every technique of a loaded effect compiled and linked, so technique 0 is valid.
  this->SetTechnique(this->effect->GetTechniqueName(0));
  // Once set, Begin does not validate the effect again.
  this->hasBeenValidated = true;
  this->UpdateParameterHandles();
}

void zD3D9Shader::UpdateParameterHandles() {
  z_assert(this->effect);
  // Cleared first so that no index or slot from a previous effect survives; parameters this effect
  // lacks stay unbound.
  for (int& h : this->parameterHandles) h = -1;
  for (zEffectSlot*& s : this->valueSlots) s = nullptr;
  for (int i = 0; i < this->effect->GetNumParameters(); i++) {
    const zShaderState::Param p = zShaderState::StringToParam(this->effect->GetParameterName(i));
    // Names that are not engine parameters, and parameters the effect does not use, stay unbound.
    // If two effect parameters map to one engine parameter, the later index wins.
    if (p != zShaderState::InvalidParameter && this->effect->IsParameterUsed(i)) {
      this->parameterHandles[p] = i;
      this->valueSlots[p] = this->effect->GetValueSlot(i);
    }
  }
}

void zD3D9Shader::UnloadResource() {
  z_assert(this->IsLoaded());
  z_assert(this->effect);
  if (this->refGfxServer.isvalid()) {
    zD3D9Server* gfx = this->refGfxServer.get();
    // The server must not keep pointing at this shader once its effect is deleted.
    if (gfx->GetShader() == this) gfx->SetShader(nullptr);
  }
  delete this->effect;
  this->effect = nullptr;
  // Forgetting the recorded values makes the first SetParams after a reload send every parameter
  // again.
  this->curParams.Clear();
  for (int& h : this->parameterHandles) h = -1;
  for (zEffectSlot*& s : this->valueSlots) s = nullptr;
  this->hasBeenValidated = false;
  this->SetState(Unloaded);
}

void zD3D9Shader::OnLost() {
  z_assert(Lost != this->GetState());
  z_assert(this->effect);
  this->SetState(Lost);
  // The effect's values are invalidated, so the record is dropped too and the next SetParams sends
  // everything.
  this->curParams.Clear();
  this->effect->Invalidate();
}

void zD3D9Shader::OnRestored() {
  z_assert(Lost == this->GetState());
  z_assert(this->effect);
  this->effect->Invalidate();
  this->SetState(Valid);
}

// ---- techniques ----

bool zD3D9Shader::HasTechnique(const char* name) const {
  z_assert(name);
  return this->effect && this->effect->FindTechnique(name) >= 0;
}

bool zD3D9Shader::SetTechnique(const char* name) {
  z_assert(name);
  z_assert(this->effect);
  const int t = this->effect->FindTechnique(name);
  // For an unknown name the current technique stays selected.
  if (t < 0) {
    // Technique names come from data (render path XML, node files): a wrong one is reported, not fatal.
    const zString file = this->GetFilename();
    z_printf("zD3D9Shader::SetTechnique(%s): technique not found in shader file %s!\n", name, file.Get());
    return false;
  }
  // Reset on each successful lookup, before the switch.
  this->requiresSoftwareVertexProcessing = false;
  if (!this->effect->SetTechnique(t)) {
    const zString file = this->GetFilename();
    z_printf("zD3D9Shader::SetTechnique(%s) on shader %s failed!\n", name, file.Get());
    return false;
  }
  return true;
}

const char* zD3D9Shader::GetTechnique() const {
  if (!this->effect) return nullptr;
  // The name of whichever technique the effect has selected; right after loading that is technique
  // 0.
  return this->effect->GetTechniqueName(this->effect->GetTechnique());
}

int zD3D9Shader::CreateInstanceStreamDeclaration(zInstanceStream::Declaration& decl) {
  z_assert(this->effect);
  int added = 0;
  for (int i = 0; i < this->effect->GetNumParameters(); i++) {
    const char* inst = this->effect->GetAnnotation(i, "Instance");
    if (!inst) continue;
    // Only "true" in any letter case, or exactly "1", marks an instance parameter; values such as
    // "yes" or "0" are skipped.
    if (!(strcasecmp(inst, "true") == 0 || strcmp(inst, "1") == 0)) continue;
    const zShaderState::Param param = zShaderState::StringToParam(this->effect->GetParameterName(i));
    const zString file = this->GetFilename();
    if (zShaderState::InvalidParameter == param) {
      // Effect files are outside input: an unknown instance parameter is skipped with a log line.
      z_printf("zShader2: instance parameter '%s' in shader '%s' is not a shader parameter!\n",
               this->effect->GetParameterName(i), file.Get());
      continue;
    }
    zShaderState::Type type;
    // Only scalar, four-float and 4x4 parameters can be streamed per instance; any other kind is
    // logged and skipped.
    switch (this->effect->GetParameterKind(i)) {
      case zEffectSlot::Float: type = zShaderState::Float; break;
      case zEffectSlot::Float4: type = zShaderState::Float4; break;
      case zEffectSlot::Float4x4: type = zShaderState::Matrix44; break;
      default:
        z_printf("zShader2: Invalid data type for instance parameter '%s' in shader '%s'!\n",
                 this->effect->GetParameterName(i), file.Get());
        continue;
    }
    // A parameter already in decl, whether from an earlier call or another shader, is not added
    // twice. Example: decl holds parameter A and the effect flags A and a float parameter B, so
    // only B is appended and 1 is returned.
    bool present = false;
    for (const zInstanceStream::Component& c : decl) {
      if (c.param == param) present = true;
    }
    if (present) continue;
    decl.Append(zInstanceStream::Component(type, param));
    added++;
  }
  return added;
}

bool zD3D9Shader::IsParameterUsed(zShaderState::Param p) {
  z_assert(p >= 0 && p < zShaderState::NumParameters);
  // True when the parameter got a handle at load, meaning its name matched and the effect uses it.
  return this->parameterHandles[p] >= 0;
}

bool zD3D9Shader::HoldsBool(zShaderState::Param p, bool val) const {
  const zShaderArg* arg = this->curParams.FindArg(p);
  // False when there is no record or the recorded argument is not a Bool, so an unset flag matches
  // neither value.
  return arg && zShaderState::Bool == arg->GetType() && arg->GetBool() == val;
}

bool zD3D9Shader::IsParameterRead(zShaderState::Param p) const {
  z_assert(p >= 0 && p < zShaderState::NumParameters);
  const int h = this->parameterHandles[p];
  // Unlike IsParameterUsed, this also asks the effect, and it is false when no effect is loaded.
  return h >= 0 && this->effect && this->effect->IsParameterRead(h);
}

// ---- direct setters ----

#define Z_SHADER_CHECK(p) z_assert(this->effect && (p < zShaderState::NumParameters))

bool zD3D9Shader::SendArg(int handle, const zShaderArg& arg) {
  // An unbound parameter sends nothing and reports failure.
  if (handle < 0) return false;
  switch (arg.GetType()) {
    case zShaderState::Bool: {
      // Bools reach the effect as ints, 1 or 0.
      const int v = arg.GetBool() ? 1 : 0;
      return this->effect->SetInts(handle, &v, 1);
    }
    case zShaderState::Int: {
      const int v = arg.GetInt();
      return this->effect->SetInts(handle, &v, 1);
    }
    case zShaderState::Float: {
      const float v = arg.GetFloat();
      return this->effect->SetFloats(handle, &v, 1);
    }
    case zShaderState::Float4: return this->effect->SetFloats(handle, &arg.GetFloat4().x, 4);
    // The 16 floats are read contiguously starting at m[0][0], in the matrix's own storage order.
    case zShaderState::Matrix44: return this->effect->SetFloats(handle, &arg.GetMatrix44()->m[0][0], 16);
    case zShaderState::Texture: return this->effect->SetTexture(handle, arg.GetTextureResource());
    // Void and any other type send nothing.
    default: return false;
  }
}

void zD3D9Shader::LogSetFailure(int which, const char* text) {
  // A setter that fails for one shader fails again every frame: said once.
  const uint32_t bit = 1u << which;
  if (this->loggedFailures & bit) return;
  this->loggedFailures |= bit;
  z_printf("%s", text);
}

// The typed setters overwrite the shader's record in place and hand the raw
// words to the effect's slot (a matrix per shape: no argument is built and copied).

void zD3D9Shader::SetBool(zShaderState::Param p, bool val) {
  Z_SHADER_CHECK(p);
  // The record is written even when the effect does not bind p, so HoldsBool and SetParams still
  // see the value.
  this->curParams.ArgToSet(p).SetBool(val);
  const int h = this->parameterHandles[p];
  const int v = val ? 1 : 0;
  if (h >= 0 && !this->effect->SetInts(h, &v, 1)) this->LogSetFailure(0, "SetBool() on shader failed!\n");
  // Counted whether or not anything reached the effect.
  this->CountStateChange();
}

void zD3D9Shader::SetInt(zShaderState::Param p, int val) {
  Z_SHADER_CHECK(p);
  this->curParams.ArgToSet(p).SetInt(val);
  const int h = this->parameterHandles[p];
  if (h >= 0 && !this->effect->SetInts(h, &val, 1)) this->LogSetFailure(1, "SetInt() on shader failed!\n");
  this->CountStateChange();
}

void zD3D9Shader::SetFloat(zShaderState::Param p, float val) {
  Z_SHADER_CHECK(p);
  this->curParams.ArgToSet(p).SetFloat(val);
  // The slot is the only path for a float. A bound parameter without a slot is logged, not sent
  // through its handle.
  if (zEffectSlot* s = this->valueSlots[p]) {
    s->SetFloats(&val, 1);
  } else if (this->parameterHandles[p] >= 0) {
    this->LogSetFailure(2, "SetFloat() on shader failed!\n");
  }
  this->CountStateChange();
}

inline void zD3D9Shader::SetFour(zShaderState::Param p, const float4& val) {
  Z_SHADER_CHECK(p);
  this->curParams.ArgToSet(p).SetFloat4(val);
  if (zEffectSlot* s = this->valueSlots[p]) {
    s->SetFloatBlock<4>(&val.x);
  } else if (this->parameterHandles[p] >= 0) {
    this->LogSetFailure(3, "SetVector() on shader failed!\n");
  }
  this->CountStateChange();
}

void zD3D9Shader::SetFloat4(zShaderState::Param p, const float4& val) { this->SetFour(p, val); }

void zD3D9Shader::SetVector4(zShaderState::Param p, const vector4& val) {
  this->SetFour(p, float4{val.x, val.y, val.z, val.w});
}

void zD3D9Shader::SetVector3(zShaderState::Param p, const vector3& val) {
  // A three-component vector goes out with w = 1, so (2, 3, 4) is sent as (2, 3, 4, 1).
  this->SetFour(p, float4{val.x, val.y, val.z, 1.0f});
}

void zD3D9Shader::SetMatrix(zShaderState::Param p, const matrix44& val) {
  Z_SHADER_CHECK(p);
  this->curParams.ArgToSet(p).SetMatrix44(&val);
  // Straight into the effect's slot: the parameter was bound to it when the effect loaded.
  if (zEffectSlot* s = this->valueSlots[p]) {
    s->SetFloatBlock<16>(&val.m[0][0]);
  } else if (this->parameterHandles[p] >= 0) {
    this->LogSetFailure(4, "SetMatrix() on shader failed!\n");
  }
  this->CountStateChange();
}

void zD3D9Shader::SetTexture(zShaderState::Param p, zTexture2* tex) {
  Z_SHADER_CHECK(p);
  const int h = this->parameterHandles[p];
  if (!tex) {
    // Clearing a texture is always recorded and sent, with no same-value check, and it counts as a
    // texture rather than as a state change.
    this->curParams.SetArg(p, zShaderArg(static_cast<zResource*>(nullptr)));
    if (h >= 0 && !this->effect->SetTexture(h, nullptr)) this->LogSetFailure(5, "SetTexture(0) on shader failed!\n");
    this->numTexturesSent++;
    return;
  }
  zResource* res = TextureResource(tex);
  // The record refers to the very texture: nothing to send (a texture that
  // died would have emptied the record).
  if (this->curParams.IsParameterValid(p) && this->curParams.GetArg(p).GetTextureResource() == res) return;
  // Only loaded textures may be bound; the record then holds the resource itself.
  z_assert(res->IsLoaded());
  this->curParams.SetArg(p, zShaderArg(res));
  if (h >= 0 && !this->effect->SetTexture(h, res)) this->LogSetFailure(6, "SetTexture() on shader failed!\n");
  // Texture changes are counted in numTexturesSent, not through CountStateChange.
  this->numTexturesSent++;
}

void zD3D9Shader::SetBoolArray(zShaderState::Param p, const bool* array, int count) {
  Z_SHADER_CHECK(p);
  std::vector<int> v;
  // The effect takes ints, so the bools are widened into a temporary buffer of count entries.
  for (int i = 0; i < count; i++) v.push_back(array[i] ? 1 : 0);
  // Unlike the scalar setters, the array setters leave curParams untouched.
  if (this->parameterHandles[p] >= 0 && !this->effect->SetInts(this->parameterHandles[p], v.data(), count)) {
    this->LogSetFailure(7, "SetBoolArray() on shader failed!\n");
  }
  this->CountStateChange();
}

void zD3D9Shader::SetIntArray(zShaderState::Param p, const int* array, int count) {
  Z_SHADER_CHECK(p);
  if (this->parameterHandles[p] >= 0 && !this->effect->SetInts(this->parameterHandles[p], array, count)) {
    this->LogSetFailure(8, "SetIntArray() on shader failed!\n");
  }
  this->CountStateChange();
}

void zD3D9Shader::SetFloatArray(zShaderState::Param p, const float* array, int count) {
  Z_SHADER_CHECK(p);
  if (this->parameterHandles[p] >= 0 && !this->effect->SetFloats(this->parameterHandles[p], array, count)) {
    this->LogSetFailure(9, "SetFloatArray() on shader failed!\n");
  }
  this->CountStateChange();
}

void zD3D9Shader::SetVector4Array(zShaderState::Param p, const vector4* array, int count) {
  Z_SHADER_CHECK(p);
  // count vectors go out as count * 4 floats read contiguously from array[0].x, so 3 vectors are
  // 12 floats.
  if (this->parameterHandles[p] >= 0 && !this->effect->SetFloats(this->parameterHandles[p], &array[0].x, count * 4)) {
    this->LogSetFailure(10, "SetVectorArray() on shader failed!\n");
  }
  this->CountStateChange();
}

void zD3D9Shader::SetFloat4Array(zShaderState::Param p, const float4* array, int count) {
  Z_SHADER_CHECK(p);
  if (this->parameterHandles[p] >= 0 && !this->effect->SetFloats(this->parameterHandles[p], &array[0].x, count * 4)) {
    this->LogSetFailure(10, "SetVectorArray() on shader failed!\n");
  }
  this->CountStateChange();
}

void zD3D9Shader::SetMatrixArray(zShaderState::Param p, const matrix44* array, int count) {
  Z_SHADER_CHECK(p);
  if (this->parameterHandles[p] >= 0 &&
      !this->effect->SetFloats(this->parameterHandles[p], &array[0].m[0][0], count * 16)) {
    this->LogSetFailure(11, "SetMatrixArray() on shader failed!\n");
  }
  this->CountStateChange();
}

void zD3D9Shader::SetMatrixPointerArray(zShaderState::Param p, const matrix44** array, int count) {
  Z_SHADER_CHECK(p);
  std::vector<float> v;
  // The matrices may lie anywhere in memory, so their 16 floats each are gathered into one buffer;
  // 2 matrices become 32 floats.
  for (int i = 0; i < count; i++) v.insert(v.end(), &array[i]->m[0][0], &array[i]->m[0][0] + 16);
  if (this->parameterHandles[p] >= 0 && !this->effect->SetFloats(this->parameterHandles[p], v.data(), count * 16)) {
    this->LogSetFailure(12, "SetMatrixPointerArray() on shader failed!\n");
  }
  this->CountStateChange();
}

// ---- blocks and passes ----

void zD3D9Shader::SetParams(const zShaderParams& params) {
  z_assert(this->effect);
  // One pass over the pairs: an unused or Void parameter, or one whose recorded value is the same, is skipped.
  const int n = params.GetNumValidParams();
  for (int i = 0; i < n; i++) {
    const zShaderState::Param p = params.GetParamByIndex(i);
    const zShaderArg& arg = params.GetArgByIndex(i);
    const int h = this->parameterHandles[p];
    // Unbound parameters and Void arguments are skipped before any comparison.
    if (h < 0 || zShaderState::Void == arg.GetType()) continue;
    const zShaderArg* cur = this->curParams.FindArg(p);
    // Sent when nothing is recorded for p yet, or when the recorded argument differs.
    if (!cur || !(*cur == arg)) this->SendChangedArg(p, h, arg);
  }
}

void zD3D9Shader::SendChangedArg(zShaderState::Param p, int handle, const zShaderArg& arg) {
  // The record is updated before the send, so a failed send is not retried by a later SetParams
  // with the same value.
  this->curParams.SetArg(p, arg);
  // Texture failures are not logged here; failures of every other type are.
  if (!this->SendArg(handle, arg) && zShaderState::Texture != arg.GetType()) {
    z_printf("Failed to set shader parameter in zD3D9Shader::SetParams\n");
  }
  // On this path a texture counts both as a texture sent and as a state change.
  if (zShaderState::Texture == arg.GetType()) this->numTexturesSent++;
  this->CountStateChange();
}

int zD3D9Shader::Begin(bool saveState) {
  z_assert(this->effect);
  // An effect that is loaded but not yet validated gets technique 0 and its bindings here.
  if (!this->hasBeenValidated) this->ValidateEffect();
  // n is what the effect's Begin reports, and 0 is taken as failure and logged; saveState chooses
  // between the two flag values passed.
  const int n = this->effect->Begin(saveState ? 0u : 7u);
  if (0 == n) z_printf("zD3D9Shader: Begin() failed on effect\n");
  return n;
}

void zD3D9Shader::BeginPass(int pass) {
  // Draws merged under this pass go out before the pass changes the device.
  if (zGfxServer2* gfx = zGfxServer2::InstanceOrNull()) gfx->FlushDrawBatch();
  z_assert(this->hasBeenValidated);
  if (!this->effect->BeginPass(pass)) z_printf("zD3D9Shader:BeginPass() failed on effect\n");
}

void zD3D9Shader::CommitChanges() {
  z_assert(this->hasBeenValidated);
  this->effect->CommitChanges();
}

void zD3D9Shader::EndPass() {
  // Draws merged under this pass go out before the pass changes the device.
  if (zGfxServer2* gfx = zGfxServer2::InstanceOrNull()) gfx->FlushDrawBatch();
  z_assert(this->hasBeenValidated);
  this->effect->EndPass();
}

void zD3D9Shader::End() {
  // Draws merged under this pass go out before the pass changes the device.
  if (zGfxServer2* gfx = zGfxServer2::InstanceOrNull()) gfx->FlushDrawBatch();
  z_assert(this->hasBeenValidated);
  this->effect->End();
}
