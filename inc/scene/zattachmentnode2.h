/*
  zAttachmentNode2: a transform node that follows a joint of the skeleton of
  its parent zSkinShapeNode2's animation mixer (script class
  "zattachmentnode2", superclass "ztransformnode"). Its children (a weapon,
  a hat) are placed at local matrix x joint matrix x parent matrix.

      att->SetJointByName("hand_r");   // resolved against the mixer at the next draw
      att->SetJointByIndex(12);        // or directly

  The mixer comes from the render context's variable that the parent names.
  While no mixer is found, or the joint is outside its skeleton, the node
  uses its local matrix (logged once).
*/
#pragma once

#include "mathlib/matrix44.h"
#include "scene/ztransformnode.h"
#include "variable/zvariable.h"

class zAttachmentNode2 : public zTransformNode {
 public:
  // No joint, identity node matrix.
  zAttachmentNode2();
  ~zAttachmentNode2() override;
  // Writes setjointbyindex (once the joint is valid) after the transform node's commands.
  bool SaveCmds(zPersistServer* ps) override;
  // Local matrix x joint matrix (resolving a waiting name first) x parent matrix as the group's transform; true.
  bool RenderTransform(zSceneServer* sceneServer, zRenderContext* renderContext, const matrix44& parentMatrix) override;
  // Keeps a joint name (its variable handle) to resolve at the next draw; logged and ignored unless the
  // parent is a zSkinShapeNode2.
  virtual void SetJointByName(const char* name);
  // Sets the joint by index; logged and ignored unless the parent is a zSkinShapeNode2 (or for index < 0).
  virtual void SetJointByIndex(int index);

  // True once the joint is known.
  bool IsJointValid() const { return this->jointIndexValid; }
  // The joint index (meaningful while valid).
  int GetJointIndex() const { return this->jointIndex; }
  // The local matrix x joint matrix of the last draw.
  const matrix44& GetNodeMatrix() const { return this->nodeMatrix; }

 protected:
  // nodeMatrix := local x joint matrix of the render context's mixer, or the local matrix (logged once).
  void UpdateFromJoint(zRenderContext* renderContext, const matrix44& local);
  // Logs a reason once.
  void LogOnce(const char* why);

  zVariable::Handle animMixerVarHandle;
  matrix44 nodeMatrix;
  bool jointIndexValid;
  int jointIndex;
  zVariable::Handle jointNameHandle;  // the variable handle of a joint name waiting to be resolved
  bool loggedNoPose;
};

// Class-init of "zattachmentnode2".
bool zattachmentnode2_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zattachmentnode2".
void* zattachmentnode2_new();
