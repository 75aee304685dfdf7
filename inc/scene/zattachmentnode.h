/*
  zAttachmentNode: a transform node that follows a joint of the skeleton
  that its parent zSkinShapeNode's skin animator hands over (script class
  "zattachmentnode", superclass "ztransformnode"). Its children are placed
  at local matrix x joint matrix x parent matrix.

      att->SetJointByName("hand_r");   // looked up in the parent's skin animator now
      att->SetJointByIndex(12);

  The joint matrix is refreshed once per draw from the skeleton the parent
  drew with last (one draw late). While the parent has no skeleton, or the
  joint is outside it, the node uses its local matrix (logged once).
*/
#pragma once

#include "mathlib/matrix44.h"
#include "scene/ztransformnode.h"

class zAttachmentNode : public zTransformNode {
 public:
  // No joint, identity joint matrix.
  zAttachmentNode();
  ~zAttachmentNode() override;
  // Writes setjointbyindex (while the joint is valid) after the transform node's commands.
  bool SaveCmds(zPersistServer* ps) override;
  // Transform animators, the joint matrix update, then joint matrix x parent matrix as the group's transform; true.
  bool RenderTransform(zSceneServer* sceneServer, zRenderContext* renderContext, const matrix44& parentMatrix) override;
  // jointMatrix := local x joint matrix of the parent's skeleton when due, the local matrix without a joint.
  virtual void UpdateJointMatrix();
  // Finds the joint by name in the parent's skin animator; logged and ignored when it cannot.
  virtual void SetJointByName(const char* name);
  // Sets the joint by index; logged and ignored unless the parent is a zSkinShapeNode (or for index < 0).
  virtual void SetJointByIndex(int index);

  // True once the joint is known.
  bool IsJointValid() const { return this->jointIndexValid; }
  // The joint index (meaningful while valid).
  int GetJointIndex() const { return this->jointIndex; }
  // The local x joint matrix in use.
  const matrix44& GetJointMatrix() const { return this->jointMatrix; }

 protected:
  matrix44 jointMatrix;
  bool jointMatrixDirty;
  bool jointIndexValid;
  int jointIndex;
  bool loggedNoPose;
};

// Class-init of "zattachmentnode".
bool zattachmentnode_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zattachmentnode".
void* zattachmentnode_new();
