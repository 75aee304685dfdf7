// zAttachmentNode2: following a joint of the parent's mixer skeleton.
#include "scene/zattachmentnode2.h"

#include "animmixer/zanimmixer.h"
#include "kernel/zpersistserver.h"
#include "scene/zrendercontext.h"
#include "scene/zsceneserver.h"
#include "scene/zskinshapenode2.h"
#include "variable/zvariableserver.h"

Z_IMPLEMENT_CLASS(zAttachmentNode2, zattachmentnode2, "ztransformnode")

zAttachmentNode2::zAttachmentNode2()
    : animMixerVarHandle(zVariable::InvalidHandle),
      jointIndexValid(false),
      jointIndex(0),
      jointNameHandle(zVariable::InvalidHandle),
      loggedNoPose(false) {}

zAttachmentNode2::~zAttachmentNode2() {}

void zAttachmentNode2::SetJointByName(const char* name) {
  // Naming a joint is refused unless the parent is a zSkinShapeNode2; the name is only turned into
  // a handle here, not resolved to an index.
  if (!dynamic_cast<zSkinShapeNode2*>(this->GetParent())) {
    z_printf("zAttachmentNode2::SetJointByName() - Error: can only function if it is parented by an zSkinShapeNode2.  "
             "Call failed.\n");
    return;
  }
  // The handle is taken once here, not at every draw that waits for the mixer.
  zVariableServer* vs = zVariableServer::Instance();
  // A null or empty name, or no variable server, gives InvalidHandle, which RenderTransform treats
  // as no joint and answers with the local matrix alone.
  this->jointNameHandle = (vs && name && name[0]) ? vs->GetVariableHandleByName(name) : zVariable::InvalidHandle;
}

void zAttachmentNode2::SetJointByIndex(int index) {
  zSkinShapeNode2* parent = dynamic_cast<zSkinShapeNode2*>(this->GetParent());
  if (!parent) {
    z_printf("zAttachmentNode2::SetJointByIndex() - Error: can only function if it is parented by an zSkinShapeNode2.  "
             "Call failed.\n");
    return;
  }
  // A negative index is refused; an index past the skeleton is caught later, at draw time, by
  // UpdateFromJoint.
  if (index < 0) {
    z_printf("zAttachmentNode2 '%s': setjointbyindex: joint %d, refused\n", this->GetName(), index);
    return;
  }
  // Takes the parent's mixer handle as it is now; UpdateFromJoint reads it again at each draw.
  this->animMixerVarHandle = parent->GetAnimMixerVarHandle();
  this->jointIndex = index;
  this->jointIndexValid = true;
  // Clearing the flag lets a problem with the new joint be logged once more.
  this->loggedNoPose = false;
}

// Writes the reason at most once until a new joint is set, because draws repeat every frame.
void zAttachmentNode2::LogOnce(const char* why) {
  if (this->loggedNoPose) return;
  z_printf("zAttachmentNode2 '%s': %s; the local matrix is used\n", this->GetName(), why);
  this->loggedNoPose = true;
}

void zAttachmentNode2::UpdateFromJoint(zRenderContext* renderContext, const matrix44& local) {
  // The local matrix is stored first, so each early return below leaves the node at its local
  // transform.
  this->nodeMatrix = local;
  // The parent's variable as it is now (it may have been named after the joint).
  if (zSkinShapeNode2* parent = dynamic_cast<zSkinShapeNode2*>(this->GetParent())) {
    this->animMixerVarHandle = parent->GetAnimMixerVarHandle();
  }
  const char* why = nullptr;
  zAnimMixer* mixer = zSkinShapeNode2::FindAnimMixer(renderContext, this->animMixerVarHandle, &why);
  if (!mixer) {
    this->LogOnce(why);
    return;
  }
  zCharSkeleton& skel = mixer->GetSkeleton();
  // Caught here because SetJointByIndex only rejects negative indices.
  if (this->jointIndex >= skel.GetNumJoints()) {
    this->LogOnce("the joint is outside the mixer's skeleton");
    return;
  }
  // Places the node at the joint: its local matrix times the joint's matrix from the mixer
  // skeleton.
  this->nodeMatrix = local * skel.GetJointAt(this->jointIndex).GetMatrix();
}

bool zAttachmentNode2::RenderTransform(zSceneServer* sceneServer, zRenderContext* renderContext,
                                       const matrix44& parentMatrix) {
  z_assert(sceneServer);
  z_assert(renderContext);
  const matrix44 local = this->tform.GetMatrix();
  // There are three cases: a resolved index follows the joint; no name and no index uses the local
  // matrix; a name still unresolved is looked up in the mixer first.
  if (this->jointIndexValid) {
    this->UpdateFromJoint(renderContext, local);
  } else if (zVariable::InvalidHandle == this->jointNameHandle) {
    this->nodeMatrix = local;
  } else {
    this->nodeMatrix = local;
    zSkinShapeNode2* parent = dynamic_cast<zSkinShapeNode2*>(this->GetParent());
    const zVariable::Handle handle = parent ? parent->GetAnimMixerVarHandle() : zVariable::InvalidHandle;
    const char* why = nullptr;
    zAnimMixer* mixer = zSkinShapeNode2::FindAnimMixer(renderContext, handle, &why);
    if (!mixer) {
      this->LogOnce(why);
    } else {
      const int index = mixer->GetJointIndexByHandle(this->jointNameHandle);
      // A name the mixer does not know is tried again at the next draw.
      if (zAnimMixer::InvalidJointIndex != index) {
        // Once the name resolves, the index is cached and later draws take the jointIndexValid
        // branch.
        this->animMixerVarHandle = handle;
        this->jointIndex = index;
        this->jointIndexValid = true;
        this->UpdateFromJoint(renderContext, local);
      }
    }
  }
  this->SetNodeTransform(sceneServer, this->nodeMatrix, parentMatrix);
  return true;
}

bool zAttachmentNode2::SaveCmds(zPersistServer* ps) {
  if (!zTransformNode::SaveCmds(ps)) return false;
  // Only a resolved index is saved, as SJBI; a name that never resolved writes nothing.
  if (this->jointIndexValid) {
    zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'J', 'B', 'I'));
    cmd->In()->SetI(this->jointIndex);
    ps->PutCmd(cmd);
  }
  return true;
}
