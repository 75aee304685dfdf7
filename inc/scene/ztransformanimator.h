/*
  zTransformAnimator: keyframes for a transform node's position, rotation,
  euler angles and scale (script class "ztransformanimator", superclass
  "zanimator", animator type 1, run before the node computes its matrix).

  Each of the four key arrays is sampled at the channel time with the loop
  type and written only when it produced a value. Euler keys are stored in
  radians; the script commands take and give degrees. Saving keeps euler
  keys in preference to rotation keys.

      anim->AddPosKey(0.0f, vector3(0, 0, 0));
      anim->AddPosKey(1.0f, vector3(0, 2, 0));
      node->AddAnimator("../anim");
*/
#pragma once

#include "scene/zanimator.h"
#include "util/zanimkeyarray.h"

class zTransformAnimator : public zAnimator {
 public:
  zTransformAnimator();
  ~zTransformAnimator() override;
  // Writes the animator's commands, position keys, euler keys (or else rotation keys), scale keys.
  bool SaveCmds(zPersistServer* ps) override;
  // 1 (transform).
  int GetAnimatorType() const override;
  // Samples the keys and sets position, rotation, euler angles and scale of the transform node.
  void Animate(zSceneNode* sceneNode, zRenderContext* renderContext) override;

  // Appends a position key.
  void AddPosKey(float time, const vector3& v) { this->posArray.PushBack(zAnimKey<vector3>(time, v)); }
  // Appends an euler key (radians).
  void AddEulerKey(float time, const vector3& v) { this->eulerArray.PushBack(zAnimKey<vector3>(time, v)); }
  // Appends a scale key.
  void AddScaleKey(float time, const vector3& v) { this->scaleArray.PushBack(zAnimKey<vector3>(time, v)); }
  // Appends a rotation key.
  void AddQuatKey(float time, const quaternion& q) { this->quatArray.PushBack(zAnimKey<quaternion>(time, q)); }
  // The position keys.
  const zAnimKeyArray<vector3>& GetPosKeys() const { return this->posArray; }
  // The euler keys (radians).
  const zAnimKeyArray<vector3>& GetEulerKeys() const { return this->eulerArray; }
  // The scale keys.
  const zAnimKeyArray<vector3>& GetScaleKeys() const { return this->scaleArray; }
  // The rotation keys.
  const zAnimKeyArray<quaternion>& GetQuatKeys() const { return this->quatArray; }

 private:
  zAnimKeyArray<vector3> posArray;
  zAnimKeyArray<vector3> eulerArray;
  zAnimKeyArray<vector3> scaleArray;
  zAnimKeyArray<quaternion> quatArray;
};
