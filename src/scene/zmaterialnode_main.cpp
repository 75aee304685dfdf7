// zMaterialNode: binding the render path shader, applying and rendering it.
#include "scene/zmaterialnode.h"

#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "renderpath/zrenderpath2.h"
#include "scene/zanimator.h"
#include "scene/zrendercontext.h"
#include "scene/zsceneserver.h"

// Registers zmaterialnode with zabstractshadernode as its parent class.
Z_IMPLEMENT_CLASS(zMaterialNode, zmaterialnode, "zabstractshadernode")

zMaterialNode::zMaterialNode() : loggedLoadFailure(false), shaderIndex(-1), hasAnimators(false) {}

// Drops this node's reference on the shader, if it holds one.
zMaterialNode::~zMaterialNode() { this->UnloadShader(); }

bool zMaterialNode::HasShader() const { return true; }

// Cached, so RenderShader skips InvokeAnimators when the node has no animators.
void zMaterialNode::AnimatorsChanged() { this->hasAnimators = !this->animatorArray.empty(); }

// The bound shader is kept: LoadShader returns at once while refShader is valid, so a new alias
// takes effect only after UnloadShader. Clearing the flag lets a failure of the new alias be
// logged.
void zMaterialNode::SetShader(const char* name) {
  z_assert(name);
  this->shaderName = name;
  this->loggedLoadFailure = false;
}

bool zMaterialNode::LoadShader() {
  // Aliases come from scripts and object files: one that is empty or that
  // the render path does not have is logged (once per alias), and the node
  // stays undrawn.
  if (this->refShader.isvalid()) return true;
  // why names the first failing condition; index stays -1 unless the render path finds the alias.
  const char* why = nullptr;
  int index = -1;
  if (this->shaderName.IsEmpty()) {
    why = "has no shader";
  } else if (!zSceneServer::HasInstance() || !zSceneServer::Instance()->GetRenderPath().IsOpen()) {
    why = "finds no open render path for its shader";
  } else {
    index = zSceneServer::Instance()->GetRenderPath().FindShaderIndex(this->shaderName.Get());
    if (-1 == index) why = "names a shader the render path does not have";
  }
  if (why) {
    if (!this->loggedLoadFailure) {
      z_printf("zMaterialNode '%s' %s: '%s'\n", this->GetName(), why, this->GetShader());
      this->loggedLoadFailure = true;
    }
    return false;
  }
  zRenderPath2& renderPath = zSceneServer::Instance()->GetRenderPath();
  zRpShader& rpShader = renderPath.GetShader(index);
  zShader2* shd = rpShader.GetShader();
  // A render path entry without a shader fails without a log line.
  if (!shd) return false;
  // The bucket index is stored with the reference. The AddRef pairs with the Release in
  // UnloadShader.
  this->shaderIndex = rpShader.GetBucketIndex();
  this->refShader.set(shd);
  shd->AddRef();
  return true;
}

void zMaterialNode::UnloadShader() {
  if (zShader2* shd = this->refShader.getunsafe()) {
    this->refShader.invalidate();
    shd->Release();
  }
  // Bucket -1 marks the node as unsorted until the next load.
  this->shaderIndex = -1;
}

bool zMaterialNode::LoadResources() {
  // Without a shader the base load is skipped, so resourcesValid is not set by this call.
  if (!this->LoadShader()) return false;
  return zAbstractShaderNode::LoadResources();
}

void zMaterialNode::UnloadResources() {
  // Teardown runs in the reverse order of LoadResources.
  zAbstractShaderNode::UnloadResources();
  this->UnloadShader();
}

bool zMaterialNode::IsTextureUsed(zShaderState::Param param) {
  zShader2* shd = this->refShader.getunsafe();
  return shd && shd->IsParameterUsed(param);
}

int zMaterialNode::GetShaderBucketIndex() {
  // Loads lazily on first query; a node without a shader gets bucket -1.
  if (!this->resourcesValid) this->LoadResources();
  return this->refShader.isvalid() ? this->shaderIndex : -1;
}

void zMaterialNode::GetSplitLines(const void* lines[2]) const {
  lines[0] = this->shaderParams.GetFirstPairsLine();
  // A reference keeps its target last: the split reads the shader's target, hasAnimators right after it and,
  // in a shape node, the mesh reference that follows, not the line where the references begin.
  lines[1] = &this->hasAnimators;
}

bool zMaterialNode::ApplyShader(zSceneServer* sceneServer) {
  z_assert(sceneServer);
  // Returns true even without a shader; RenderShader reports that case.
  if (zShader2* shd = this->refShader.getunsafe()) zGfxServer2::Instance()->SetShader(shd);
  return true;
}

bool zMaterialNode::RenderShader(zSceneServer* sceneServer, zRenderContext* renderContext) {
  z_assert(sceneServer);
  z_assert(renderContext);
  zShader2* shd = this->refShader.getunsafe();
  if (!shd) return false;
  if (this->hasAnimators) this->InvokeAnimators(zAnimator::Shader, renderContext);
  // The node's own parameters go in first, then the render context overrides, so an override wins
  // over the node's value.
  shd->SetParams(this->shaderParams);
  const zShaderParams& overrides = renderContext->GetShaderOverrides();
  if (overrides.GetNumValidParams() > 0) shd->SetParams(overrides);
  return true;
}

void zMaterialNode::GatherInstanceParams(zInstanceStream::Declaration& decl) {
  // Loads lazily like GetShaderBucketIndex; with no shader the declaration is left as it was.
  if (!this->resourcesValid) this->LoadResources();
  if (zShader2* shd = this->refShader.getunsafe()) shd->CreateInstanceStreamDeclaration(decl);
}

bool zMaterialNode::SaveCmds(zPersistServer* ps) {
  if (!zAbstractShaderNode::SaveCmds(ps)) return false;
  // An empty alias is not saved, so loading leaves the default empty name.
  if (!this->shaderName.IsEmpty()) {
    zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'S', 'H', 'D'));
    cmd->In()->SetS(this->shaderName.Get());
    ps->PutCmd(cmd);
  }
  return true;
}
