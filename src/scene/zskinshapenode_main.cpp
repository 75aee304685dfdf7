// zSkinShapeNode: drawing with the skeleton its skin animator hands over.
#include "scene/zskinshapenode.h"

#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "scene/zanimator.h"
#include "scene/zrendercontext.h"
#include "zskinmesh.h"

Z_IMPLEMENT_CLASS(zSkinShapeNode, zskinshapenode, "zshapenode")

zSkinShapeNode::zSkinShapeNode()
    : charSkeleton(nullptr), skeletonContext(nullptr), fragments(this), loggedNoSkeleton(false), loggedNoSkin(false) {}

zSkinShapeNode::~zSkinShapeNode() { this->charSkinRenderer.reset(); }

int zSkinShapeNode::GetMeshUsage() const { return zMesh2::WriteOnce | zMesh2::NeedsVertexShader; }

// Only the path is stored; FindSkinAnimator resolves it on each draw.
void zSkinShapeNode::SetSkinAnimator(const char* path) {
  z_assert(path);
  this->refSkinAnimator.set(path);
}

// The path is resolved relative to this node by making it the current directory around check().
// Returns nullptr when no path is set, when the object is missing, or when it is not a zAnimator.
// PushCwd and PopCwd must stay paired.
zAnimator* zSkinShapeNode::FindSkinAnimator() {
  if (!this->refSkinAnimator.getname()) return nullptr;
  zKernelServer* ks = zKernelServer::Instance();
  ks->PushCwd(this);
  zAnimator* animator = dynamic_cast<zAnimator*>(this->refSkinAnimator.check());
  ks->PopCwd();
  return animator;
}

// Stores the skeleton that RenderGeometry draws with. RenderGeometry clears it before calling
// Animate, so it must be set again during every draw.
void zSkinShapeNode::SetCharSkeleton(const zCharSkeleton* skel) {
  z_assert(skel);
  this->charSkeleton = skel;
}

void zSkinShapeNode::UnloadResources() {
  this->charSkinRenderer.reset();
  zShapeNode::UnloadResources();
}

// Forgets the skeleton only when it came from the context being destroyed; any other context
// leaves it in place.
void zSkinShapeNode::RenderContextDestroyed(zRenderContext* renderContext) {
  if (renderContext == this->skeletonContext) {
    this->charSkeleton = nullptr;
    this->skeletonContext = nullptr;
  }
  zShapeNode::RenderContextDestroyed(renderContext);
}

bool zSkinShapeNode::ApplyGeometry(zSceneServer*) {
  return zPrepareSkinRenderer(this->refMesh.getunsafe(), this->charSkinRenderer, this->loggedNoSkin, "zSkinShapeNode",
                              this->GetName(), this->meshName.Get());
}

bool zSkinShapeNode::RenderGeometry(zSceneServer* sceneServer, zRenderContext* renderContext) {
  z_assert(sceneServer);
  z_assert(renderContext);
  // The skeleton is taken afresh in every draw, so one of another (or a destroyed) render context is never used.
  this->charSkeleton = nullptr;
  this->skeletonContext = nullptr;
  // Without an animator, charSkeleton stays null, and the draw below is refused and logged the
  // first time only.
  if (zAnimator* animator = this->FindSkinAnimator()) animator->Animate(this, renderContext);
  if (!this->charSkeleton) {
    if (!this->loggedNoSkeleton) {
      z_printf("zSkinShapeNode '%s': no skeleton from the skin animator '%s', not drawn\n", this->GetName(),
               this->GetSkinAnimator() ? this->GetSkinAnimator() : "");
      this->loggedNoSkeleton = true;
    }
    return false;
  }
  // The context is recorded so that RenderContextDestroyed can drop the skeleton if this context
  // goes away.
  this->skeletonContext = renderContext;
  if (!this->charSkinRenderer) return false;
  this->charSkinRenderer->Begin(this->charSkeleton);
  this->fragments.Render(*this->charSkinRenderer, *this->charSkeleton);
  this->charSkinRenderer->End();
  return true;
}

bool zSkinShapeNode::SaveCmds(zPersistServer* ps) {
  if (!zShapeNode::SaveCmds(ps)) return false;
  if (const char* path = this->GetSkinAnimator()) {
    zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'S', 'K', 'A'));
    cmd->In()->SetS(path);
    ps->PutCmd(cmd);
  }
  this->fragments.Save(ps, this);
  return true;
}
