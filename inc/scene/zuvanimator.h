/*
  zUvAnimator: keyframes for the texture transforms of a shader node's four
  texture layers (script class "zuvanimator", superclass "zanimator",
  animator type 2).

  Each layer has position, euler (radians; the commands use degrees) and
  scale keys of vector2. Every array that produces a value at the channel
  time is written into its layer; layers without keys are left alone.

      anim->AddPosKey(2, 0.0f, vector2(0, 0));
      anim->AddPosKey(2, 4.0f, vector2(1, 0));   // layer 2 scrolls once in 4 s
*/
#pragma once

#include "gfx2/zgfxserver2.h"
#include "scene/zanimator.h"
#include "util/zanimkeyarray.h"

class zUvAnimator : public zAnimator {
 public:
  // The three kinds of key.
  enum Kind : int { Pos = 0, Euler = 1, Scale = 2 };

  zUvAnimator();
  ~zUvAnimator() override;
  // Writes the animator's commands, then per layer its position, euler and scale keys.
  bool SaveCmds(zPersistServer* ps) override;
  // 2 (shader).
  int GetAnimatorType() const override;
  // Samples every layer's keys into the shader node's uv transforms.
  void Animate(zSceneNode* sceneNode, zRenderContext* renderContext) override;

  // Appends a key of a kind to a layer (asserted 0..3; euler values in radians).
  void AddKey(Kind kind, int layer, float time, const vector2& v);
  // The keys of a kind of a layer (asserted 0..3).
  const zAnimKeyArray<vector2>& GetKeys(Kind kind, int layer) const;

 private:
  zAnimKeyArray<vector2> keys[3][zGfxServer2::MaxTextureStages];
};
