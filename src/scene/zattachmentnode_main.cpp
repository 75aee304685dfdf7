// zAttachmentNode: following a joint of the parent's skin animator skeleton.
#include "scene/zattachmentnode.h"

#include "character/zcharskeleton.h"
#include "kernel/zpersistserver.h"
#include "scene/zanimator.h"
#include "scene/zrendercontext.h"
#include "scene/zsceneserver.h"
#include "scene/zskinanimator.h"
#include "scene/zskinshapenode.h"

Z_IMPLEMENT_CLASS(zAttachmentNode, zattachmentnode, "ztransformnode")

zAttachmentNode::zAttachmentNode() : jointMatrixDirty(false), jointIndexValid(false), jointIndex(0), loggedNoPose(false) {}

zAttachmentNode::~zAttachmentNode() {}

void zAttachmentNode::SetJointByName(const char* name) {
  // The parent must be a zSkinShapeNode, because the joint is looked up in the skin animator that
  // parent finds.
  zSkinShapeNode* parent = dynamic_cast<zSkinShapeNode*>(this->GetParent());
  if (!parent) {
    z_printf("Error: zAttachmentNode can only function if it is parented by an zSkinShapeNode\n");
    return;
  }
  zSkinAnimator* skinAnimator = dynamic_cast<zSkinAnimator*>(parent->FindSkinAnimator());
  // The path comes from a script or file: one that does not resolve leaves the joint unset.
  if (!skinAnimator) {
    z_printf("zAttachmentNode '%s': the parent's skin animator '%s' was not found, joint '%s' left unset\n",
             this->GetName(), parent->GetSkinAnimator() ? parent->GetSkinAnimator() : "", name ? name : "");
    return;
  }
  const int index = skinAnimator->GetJointIndexByName(name);
  // An index of -1 means the name was not found; the previous joint, if any, stays set.
  if (-1 == index) {
    z_printf("Error: Unable to find joint of name '%s' on parent zSkinAnimator\n", name ? name : "");
    return;
  }
  this->jointIndex = index;
  this->jointIndexValid = true;
  this->loggedNoPose = false;
}

void zAttachmentNode::SetJointByIndex(int index) {
  if (!dynamic_cast<zSkinShapeNode*>(this->GetParent())) {
    z_printf("Error: zAttachmentNode can only function if it is parented by an zSkinShapeNode\n");
    return;
  }
  if (index < 0) {
    z_printf("zAttachmentNode '%s': setjointbyindex: joint %d, refused\n", this->GetName(), index);
    return;
  }
  this->jointIndex = index;
  this->jointIndexValid = true;
  this->loggedNoPose = false;
}

// Without a joint, the local matrix is used on every call. With a joint, the matrix is recomputed
// only when jointMatrixDirty is set.
void zAttachmentNode::UpdateJointMatrix() {
  const matrix44& local = this->tform.GetMatrix();
  if (!this->jointIndexValid) {
    this->jointMatrix = local;
    return;
  }
  // RenderTransform sets the flag after each draw, so a second call before the next draw keeps the
  // matrix already built.
  if (!this->jointMatrixDirty) return;
  this->jointMatrixDirty = false;
  zSkinShapeNode* parent = dynamic_cast<zSkinShapeNode*>(this->GetParent());
  const zCharSkeleton* skel = parent ? parent->GetCharSkeleton() : nullptr;
  const char* why = nullptr;
  if (!skel) why = "the parent has no skeleton yet";
  else if (this->jointIndex >= skel->GetNumJoints()) why = "the joint is outside the parent's skeleton";
  // A missing skeleton or an out-of-range joint falls back to the local matrix, and the reason is
  // logged once until a new joint is set.
  if (why) {
    if (!this->loggedNoPose) {
      z_printf("zAttachmentNode '%s': %s; the local matrix is used\n", this->GetName(), why);
      this->loggedNoPose = true;
    }
    this->jointMatrix = local;
    return;
  }
  // The local matrix times the joint's matrix from the parent's skeleton.
  this->jointMatrix = local * skel->GetJointAt(this->jointIndex).GetMatrix();
}

bool zAttachmentNode::RenderTransform(zSceneServer* sceneServer, zRenderContext* renderContext,
                                      const matrix44& parentMatrix) {
  z_assert(sceneServer);
  z_assert(renderContext);
  // Animators run first, so tform holds this frame's animated values before the joint matrix is
  // built from it.
  this->InvokeAnimators(zAnimator::Transform, renderContext);
  this->UpdateJointMatrix();
  this->SetNodeTransform(sceneServer, this->jointMatrix, parentMatrix);
  // Marks the joint matrix stale, so the next UpdateJointMatrix recomputes it.
  this->jointMatrixDirty = true;
  return true;
}

bool zAttachmentNode::SaveCmds(zPersistServer* ps) {
  if (!zTransformNode::SaveCmds(ps)) return false;
  // Only an index is saved; a joint set by name is saved as the index it resolved to.
  if (this->jointIndexValid) {
    zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'J', 'B', 'I'));
    cmd->In()->SetI(this->jointIndex);
    ps->PutCmd(cmd);
  }
  return true;
}
