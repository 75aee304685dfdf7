/*
  zSwingShapeNode: a shape for vegetation (script class "zswingshapenode",
  superclass "zshapenode"): besides drawing its mesh it hands the shader a
  per-instance swing rotation driven by the render context's "time" and
  "wind" variables, and the node's bounding box.

      swing->SetSwingAngle(0.3f);           // radians here; degrees in scripts
      swing->SetSwingTime(4.0f);            // seconds per swing
*/
#pragma once

#include "scene/zshapenode.h"
#include "variable/zvariable.h"

class zSwingShapeNode : public zShapeNode {
 public:
  // Angle 45 radians, time 5 seconds, channels unset until loaded.
  zSwingShapeNode();
  ~zSwingShapeNode() override;
  // Writes setswingangle (degrees) and setswingtime after the shape node's commands.
  bool SaveCmds(zPersistServer* ps) override;
  // Shape resources, then the "time" and "wind" handles.
  bool LoadResources() override;
  // Forgets the handles, then the shape's resources.
  void UnloadResources() override;
  // Material ApplyShader, then the box corners and centre.
  bool ApplyShader(zSceneServer* sceneServer) override;
  // Material RenderShader, then the swing matrix and the wind.
  bool RenderShader(zSceneServer* sceneServer, zRenderContext* renderContext) override;
  // WriteOnce | NeedsVertexShader.
  int GetMeshUsage() const override;

  // Sets the swing amplitude (radians).
  void SetSwingAngle(float a) {
    this->swingAngle = a;
    this->hasSwingDegrees = false;
  }
  // Sets the swing amplitude in degrees, as scripts give it; kept for reading and saving.
  void SetSwingAngleDegrees(float deg);
  // The swing amplitude in degrees (as given, or converted from radians).
  float GetSwingAngleDegrees() const;
  // The swing amplitude (radians).
  float GetSwingAngle() const { return this->swingAngle; }
  // Sets the swing period (seconds).
  void SetSwingTime(float t) { this->swingTime = t; }
  // The swing period (seconds).
  float GetSwingTime() const { return this->swingTime; }
  // The swing matrix for a time, a wind and a model position.
  static matrix44 ComputeSwingMatrix(float swingAngle, float swingTime, float time, const vector4& wind,
                                     const vector3& pos);

 protected:
  zVariable::Handle timeVarHandle;
  zVariable::Handle windVarHandle;
  float swingAngle;
  float swingTime;
  // The degrees a script gave (see zTransformNode::eulerDegrees).
  float swingDegrees;
  bool hasSwingDegrees;
};

// Class-init of "zswingshapenode".
bool zswingshapenode_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zswingshapenode".
void* zswingshapenode_new();
