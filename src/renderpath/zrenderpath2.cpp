// zRenderPath2: opening and closing a render path (through its XML parser),
// its shaders, render targets and sections, the global variables it
// publishes, and the lookups by name.
#include "renderpath/zrenderpath2.h"

#include "gfx2/zshaderparams.h"
#include "gfx2/ztexture2.h"
#include "kernel/ztypes.h"
#include "variable/zvariablecontext.h"
#include "variable/zvariableserver.h"

namespace {

// The registered name of a handle, "" when it has none.
const char* VarName(zVariableServer* vs, zVariable::Handle h) {
  // GetVariableName can answer null; turning that into "" keeps the %s of the message in
  // UpdateVariableShaderParams from receiving a null pointer.
  const char* n = vs->GetVariableName(h);
  return n ? n : "";
}

}  // namespace

zRenderPath2::zRenderPath2() : isOpen(false) {}

// The order matters. Close runs only while open because it asserts isOpen. Textures are released
// last, after every Object global this path published that points at one of them has been set to
// null.
zRenderPath2::~zRenderPath2() {
  if (this->xmlParser.IsOpen()) this->xmlParser.CloseXml();
  if (this->isOpen) this->Close();
  this->sections.Clear();
  this->shaders.Clear();
  // Global variables that hold one of the path's textures must not outlive it.
  if (zVariableServer::HasInstance()) {
    zVariableServer* vs = zVariableServer::Instance();
    for (int i = 0; i < this->variableHandles.Size(); i++) {
      zVariable* var = vs->FindGlobalVariable(this->variableHandles[i]);
      if (!var || var->GetType() != zVariable::Object) continue;
      for (int t = 0; t < this->textures.Size(); t++) {
        if (var->GetObj() == (void*)this->textures[t]) var->SetObj(nullptr);
      }
    }
  }
  for (int t = 0; t < this->textures.Size(); t++) this->textures[t]->Release();
  this->textures.Clear();
}

void zRenderPath2::NoteError(const char* why) {
  // Only the first error is kept. A later, more general failure, such as Open's "a section does
  // not validate" after AddShader noted a shader's own error, does not hide the cause. A null or
  // empty reason is ignored.
  if (this->error.IsEmpty() && why && why[0]) this->error = why;
}

bool zRenderPath2::OpenXml() {
  // The error is reset only here. Open does not reset it, so whatever OpenXml noted stays the
  // reported cause.
  this->error.Delete();
  this->xmlParser.SetRenderPath(this);
  if (this->xmlParser.IsOpen()) this->xmlParser.CloseXml();
  // A failure of the parser itself returns false without noting an error here.
  if (!this->xmlParser.OpenXml()) return false;
  // Both the name and the shaderPath must be set once the file has been read. Closing the parser
  // on failure makes a later Open stop at its IsOpen check.
  if (this->name.IsEmpty() || this->shaderPath.IsEmpty()) {
    z_printf("zRenderPath2: render path file '%s' has no %s in its RenderPath element!\n", this->filename.Get(),
             this->name.IsEmpty() ? "name" : "shaderPath");
    this->NoteError(this->name.IsEmpty() ? "the RenderPath element has no name" : "the RenderPath element has no shaderPath");
    this->xmlParser.CloseXml();
    return false;
  }
  return true;
}

// OpenXml must have succeeded first, and the path must not be open already.
bool zRenderPath2::Open() {
  z_assert(!this->isOpen);
  this->xmlParser.SetRenderPath(this);
  if (!this->xmlParser.IsOpen()) {
    z_printf("zRenderPath2: render path '%s' was not read (OpenXml) before Open!\n", this->filename.Get());
    this->NoteError("the file was not read");
    return false;
  }
  bool ok = this->xmlParser.ParseRenderPath();
  if (ok) {
    // Each section gets its back pointer before it validates. The loop runs over every section
    // even after one fails, so each section's own check is made.
    for (int i = 0; i < this->sections.Size(); i++) {
      this->sections[i].SetRenderPath(this);
      if (!this->sections[i].Validate()) ok = false;
    }
  }
  if (!ok) {
    // What a failed file left behind goes away, so that a mended file can be opened again.
    this->sections.Clear();
    this->renderTargets.Clear();
    this->shaders.Clear();
    this->variableHandles.Clear();
    z_printf("zRenderPath2: could not open render path file '%s'!\n", this->filename.Get());
    this->NoteError("a section does not validate");
    return false;
  }
  this->isOpen = true;
  return true;
}

void zRenderPath2::CloseXml() {
  if (this->xmlParser.IsOpen()) this->xmlParser.CloseXml();
}

// Shaders, textures and variable handles survive Close; the destructor clears them.
void zRenderPath2::Close() {
  z_assert(this->isOpen);
  this->sections.Clear();
  this->renderTargets.Clear();
  this->isOpen = false;
}

// A linear search by name. The first match wins when names repeat, and -1 is returned when nothing
// matches.
int zRenderPath2::FindSectionIndex(const char* n) const {
  for (int i = 0; i < this->sections.Size(); i++) {
    if (this->sections[i].GetName() == n) return i;
  }
  return -1;
}

int zRenderPath2::FindShaderIndex(const char* n) const {
  for (int i = 0; i < this->shaders.Size(); i++) {
    if (this->shaders[i].GetName() == n) return i;
  }
  return -1;
}

int zRenderPath2::FindRenderTargetIndex(const char* n) const {
  for (int i = 0; i < this->renderTargets.Size(); i++) {
    if (this->renderTargets[i].GetName() == n) return i;
  }
  return -1;
}

// No bounds check is made here. An index from a Find*Index call must be tested against -1 first.
zRpSection& zRenderPath2::GetSection(int i) const { return this->sections[i]; }

zRpShader& zRenderPath2::GetShader(int i) const { return this->shaders[i]; }

zRpRenderTarget& zRenderPath2::GetRenderTarget(int i) const { return this->renderTargets[i]; }

// A copy is validated, and its error becomes the path's error. The bucket index is the shader's
// position in the list: the third shader added gets 2, and the numbering restarts at 0 after a
// failed Open clears the list.
bool zRenderPath2::AddShader(const zRpShader& s) {
  zRpShader shd(s);
  if (!shd.Validate()) {
    this->NoteError(shd.GetError().Get());
    return false;
  }
  this->shaders.Append(shd);
  const int i = this->shaders.Size() - 1;
  z_assert(i >= 0);
  this->shaders[i].SetBucketIndex(i);
  return true;
}

bool zRenderPath2::AddRenderTarget(const zRpRenderTarget& rt) {
  zRpRenderTarget target(rt);
  // A failed render target notes no error.
  if (!target.Validate()) return false;
  this->renderTargets.Append(target);
  return true;
}

void zRenderPath2::AddSection(const zRpSection& s) { this->sections.Append(s); }

// A global with the same handle is overwritten in place. The handle is recorded on every call, so
// it can appear more than once in the list.
void zRenderPath2::AddVariable(const zVariable& var) {
  zVariableContext& globals = zVariableServer::Instance()->GetGlobalVariableContext();
  if (zVariable* existing = globals.GetVariable(var.GetHandle())) {
    *existing = var;
  } else {
    globals.AddVariable(var);
  }
  this->variableHandles.Append(var.GetHandle());
}

void zRenderPath2::UpdateBypassedRenderTargets(zRpSection& section) {
  // One flag per render target, all reset to false on every call. For example, with three targets
  // and a neutral pass that samples the texture of target 1, the flags end as false, true, false.
  this->bypassed.assign((size_t)this->renderTargets.Size(), false);
  for (int p = 0; p < section.GetNumPasses(); p++) {
    zRpPass& pass = section.GetPass(p);
    if (!pass.UpdateNeutral()) continue;
    const zShaderParams& params = pass.GetShaderParams();
    for (int a = 0; a < params.GetNumValidParams(); a++) {
      const zShaderArg& arg = params.GetArgByIndex(a);
      if (arg.GetType() != zShaderState::Texture) continue;
      const zResource* tex = arg.GetTextureResource();
      for (int t = 0; tex && t < this->renderTargets.Size(); t++) {
        if (static_cast<const zResource*>(this->renderTargets[t].GetTexture()) == tex) this->bypassed[(size_t)t] = true;
      }
    }
  }
}

// Each binding's int value is a shader parameter index, and its handle names the global variable
// holding the value. For example, a binding of 5 to a Float global holding 0.5 sets parameter 5 to
// 0.5.
void zRenderPath2::UpdateVariableShaderParams(const zVariableContext& bindings, zShaderParams& params,
                                              const char* who) {
  zVariableServer* vs = zVariableServer::Instance();
  for (int i = 0; i < bindings.GetNumVariables(); i++) {
    const zVariable& binding = bindings.GetVariableAt(i);
    const int paramIndex = binding.GetInt();
    // Out-of-range parameter indices are skipped without a message.
    if (paramIndex < 0 || paramIndex >= zShaderState::NumParameters) continue;
    const zShaderState::Param param = (zShaderState::Param)paramIndex;
    const zVariable* valueVar = vs->FindGlobalVariable(binding.GetHandle());
    if (!valueVar) {
      z_printf("%s: variable '%s' bound to shader parameter '%s' has no global value!\n", who,
               VarName(vs, binding.GetHandle()), zShaderState::ParamToString(param));
      continue;
    }
    zShaderArg arg;
    switch (valueVar->GetType()) {
      case zVariable::Int:
        arg.SetInt(valueVar->GetInt());
        break;
      case zVariable::Float:
        arg.SetFloat(valueVar->GetFloat());
        break;
      case zVariable::Float4:
        arg.SetFloat4(valueVar->GetFloat4());
        break;
      case zVariable::Object:
        arg.SetTexture(static_cast<zTexture2*>(valueVar->GetObj()));
        break;
      case zVariable::Matrix:
        // A null matrix skips the binding silently, so the parameter keeps its previous value.
        if (!valueVar->GetMatrix()) continue;
        arg.SetMatrix44(valueVar->GetMatrix());
        break;
      case zVariable::Vector4:
        arg.SetVector4(valueVar->GetVector4());
        break;
      default:
        z_printf("%s: Invalid shader arg datatype!\n", who);
        continue;
    }
    params.SetArg(param, arg);
  }
}
