// zSkinShapeNode2: drawing with the skeleton of a render context's mixer.
#include "scene/zskinshapenode2.h"

#include "animmixer/zanimmixer.h"
#include "kernel/zpersistserver.h"
#include "scene/zrendercontext.h"
#include "zskinmesh.h"
#include "variable/zvariableserver.h"

Z_IMPLEMENT_CLASS(zSkinShapeNode2, zskinshapenode2, "zshapenode")

zSkinShapeNode2::zSkinShapeNode2()
    : animMixerVarHandle(zVariable::InvalidHandle), fragments(this), loggedNoMixer(false), loggedNoSkin(false) {
  // Written as the description asks; GetMeshUsage answers its own value.
  this->meshUsage = zMesh2::WriteOnce | zMesh2::NeedsVertexShader;
}

zSkinShapeNode2::~zSkinShapeNode2() { this->charSkinRenderer.reset(); }

int zSkinShapeNode2::GetMeshUsage() const { return zMesh2::WriteOnly | zMesh2::NeedsVertexShader; }

// The name is turned into a handle once here, and each draw looks that handle up in the render
// context. Clearing loggedNoMixer lets a missing mixer under the new variable be logged again.
void zSkinShapeNode2::SetAnimMixerVar(const char* varName) {
  z_assert(varName);
  this->animMixerVarHandle = zVariableServer::Instance()->GetVariableHandleByName(varName);
  this->loggedNoMixer = false;
}

// Answers nullptr when no variable is set, and SaveCmds then writes no setanimmixervar.
const char* zSkinShapeNode2::GetAnimMixerVar() const {
  if (zVariable::InvalidHandle == this->animMixerVarHandle) return nullptr;
  return zVariableServer::Instance()->GetVariableName(this->animMixerVarHandle);
}

// Returns the mixer or nullptr. When `why` is non-null it also receives one of three fixed
// reasons: no handle, the variable is missing from the context, or the variable holds no mixer.
zAnimMixer* zSkinShapeNode2::FindAnimMixer(zRenderContext* renderContext, zVariable::Handle handle, const char** why) {
  const char* dummy = nullptr;
  // With a null `why`, the reference binds to a local, so the assignments below need no null
  // checks.
  const char*& reason = why ? *why : dummy;
  if (zVariable::InvalidHandle == handle) {
    reason = "no anim mixer variable is set";
    return nullptr;
  }
  const zVariable* var = renderContext->GetVariable(handle);
  if (!var) {
    reason = "the render context lacks the variable";
    return nullptr;
  }
  // Only an Object variable is converted, and a null result from FromPointer also counts as no
  // mixer.
  zAnimMixer* mixer = (zVariable::Object == var->GetType()) ? zAnimMixer::FromPointer(var->GetObj()) : nullptr;
  if (!mixer) reason = "the variable holds no anim mixer";
  return mixer;
}

// Dropping the renderer here makes the next ApplyGeometry build a new one through
// zPrepareSkinRenderer.
void zSkinShapeNode2::UnloadResources() {
  this->charSkinRenderer.reset();
  zShapeNode::UnloadResources();
}

bool zSkinShapeNode2::ApplyGeometry(zSceneServer*) {
  return zPrepareSkinRenderer(this->refMesh.getunsafe(), this->charSkinRenderer, this->loggedNoSkin, "zSkinShapeNode2",
                              this->GetName(), this->meshName.Get());
}

bool zSkinShapeNode2::RenderGeometry(zSceneServer* sceneServer, zRenderContext* renderContext) {
  z_assert(sceneServer);
  z_assert(renderContext);
  const char* why = nullptr;
  zAnimMixer* mixer = FindAnimMixer(renderContext, this->animMixerVarHandle, &why);
  if (!mixer) {
    // Drawing needs a pose: without a mixer the node draws nothing (logged once).
    if (!this->loggedNoMixer) {
      const char* name = this->GetAnimMixerVar();
      z_printf("zSkinShapeNode2::RenderGeometry() - Error: Anim mixer variable '%s' was not found on the given "
               "entity's render context.  Render failed.\n",
               name ? name : "");
      z_printf("zSkinShapeNode2 '%s': %s\n", this->GetName(), why);
      this->loggedNoMixer = true;
    }
    return false;
  }
  // A missing renderer means the mesh was refused; zPrepareSkinRenderer has already logged that,
  // so nothing is logged here.
  if (!this->charSkinRenderer) return false;
  // The fragment draws run between Begin and End with the same skeleton. The count that Render
  // returns is not used, so this answers true even when no fragment was drawn.
  this->charSkinRenderer->Begin(&mixer->GetSkeleton());
  this->fragments.Render(*this->charSkinRenderer, mixer->GetSkeleton());
  this->charSkinRenderer->End();
  return true;
}

bool zSkinShapeNode2::SaveCmds(zPersistServer* ps) {
  if (!zShapeNode::SaveCmds(ps)) return false;
  if (const char* name = this->GetAnimMixerVar()) {
    zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'M', 'X', 'V'));
    cmd->In()->SetS(name);
    ps->PutCmd(cmd);
  }
  this->fragments.Save(ps, this);
  return true;
}
