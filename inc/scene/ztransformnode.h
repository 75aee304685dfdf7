/*
  zTransformNode: the scene node that places its subtree in space (script
  class "ztransformnode", superclass "zscenenode").

  Attaching an active transform node opens a scene group for the render
  context, attaches the children inside it and closes it. When the scene
  server asks for the group's transform the node runs its transform
  animators (type 1) and stores local matrix x parent matrix as the group's
  world matrix; with LockViewer the world translation is the viewer's.
  Every drawing node class derives from it.

      node->SetPosition(vector3(0, 1, 0));
      node->SetEuler(vector3(0, Z_PI, 0));     // radians here, degrees in scripts
*/
#pragma once

#include "scene/transform3d.h"
#include "scene/zscenenode.h"

class zTransformNode : public zSceneNode {
 public:
  // Node flag bits.
  enum : unsigned short {
    Active = (1 << 0),
    LockViewer = (1 << 1),
  };

  // Active, not locked, identity transform.
  zTransformNode();
  ~zTransformNode() override;
  // Writes the transform commands after the scene node's.
  bool SaveCmds(zPersistServer* ps) override;
  // Opens a group, attaches the children, closes it; nothing while inactive.
  void Attach(zSceneServer* sceneServer, zRenderContext* renderContext) override;
  // True.
  bool HasTransform() const override;
  // Runs transform animators and stores the world matrix in the current group.
  bool RenderTransform(zSceneServer* sceneServer, zRenderContext* renderContext, const matrix44& parentMatrix) override;

  // Sets whether the node takes part in frames.
  void SetActive(bool b) { this->SetNodeFlag(Active, b); }
  // True when the node takes part in frames.
  bool GetActive() const { return 0 != (this->transformNodeFlags & Active); }
  // Sets whether the world position follows the viewer.
  void SetLockViewer(bool b) { this->SetNodeFlag(LockViewer, b); }
  // True when the world position follows the viewer.
  bool GetLockViewer() const { return 0 != (this->transformNodeFlags & LockViewer); }
  // Sets the position.
  void SetPosition(const vector3& v) { this->tform.SetTranslation(v); }
  // The position.
  const vector3& GetPosition() const { return this->tform.GetTranslation(); }
  // Sets the euler angles (radians).
  void SetEuler(const vector3& v) {
    this->tform.SetEuler(v);
    this->hasEulerDegrees = false;
  }
  // Sets the euler angles in degrees, as scripts give them; they are kept for reading and saving.
  void SetEulerDegrees(const vector3& deg);
  // The euler angles in degrees (those given, or converted from radians).
  vector3 GetEulerDegrees() const;
  // The euler angles (radians).
  const vector3& GetEuler() const { return this->tform.GetEuler(); }
  // Sets the rotation quaternion.
  void SetQuat(const quaternion& q) { this->tform.SetQuaternion(q); }
  // The rotation quaternion.
  const quaternion& GetQuat() const { return this->tform.GetQuaternion(); }
  // Sets the scale.
  void SetScale(const vector3& v) { this->tform.SetScale(v); }
  // The scale.
  const vector3& GetScale() const { return this->tform.GetScale(); }
  // Sets the scale pivot.
  void SetScalePivot(const vector3& v) { this->tform.SetScalePivot(v); }
  // The scale pivot.
  const vector3& GetScalePivot() const { return this->tform.GetScalePivot(); }
  // Sets the rotate pivot.
  void SetRotatePivot(const vector3& v) { this->tform.SetRotatePivot(v); }
  // The rotate pivot.
  const vector3& GetRotatePivot() const { return this->tform.GetRotatePivot(); }
  // True once a scale pivot was set.
  bool HasScalePivot() const { return this->tform.HasScalePivot(); }
  // True once a rotate pivot was set.
  bool HasRotatePivot() const { return this->tform.HasRotatePivot(); }
  // True when the rotation comes from the euler angles.
  bool IsEulerRotation() const { return this->tform.IsEulerRotation(); }
  // The local matrix.
  const matrix44& GetTransform() { return this->tform.GetMatrix(); }

 protected:
  // Stores nodeMatrix x parentMatrix as the group's transform; with LockViewer the node matrix takes
  // the viewer's position first (nodes that place their children at a joint).
  void SetNodeTransform(zSceneServer* sceneServer, const matrix44& nodeMatrix, const matrix44& parentMatrix) const;
  // Sets or clears a node flag bit.
  void SetNodeFlag(unsigned short bit, bool on) {
    this->transformNodeFlags = (unsigned short)(on ? (this->transformNodeFlags | bit) : (this->transformNodeFlags & ~bit));
  }

  transform3d tform;
  unsigned short transformNodeFlags;
  // The degrees a script gave, so that reading and saving give them back
  // exactly (a float round trip through radians does not).
  vector3 eulerDegrees;
  bool hasEulerDegrees;
};

// Class-init of "ztransformnode".
bool ztransformnode_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "ztransformnode".
void* ztransformnode_new();
