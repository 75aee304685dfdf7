/*
  zShaderAnimator: the base of animators that write one shader parameter of
  a shader node (script class "zshaderanimator", superclass "zanimator",
  animator type 2), and its three key animators:

  - zVectorAnimator ("zvectoranimator"): vector4 keys -> SetVector
  - zIntAnimator ("zintanimator"): int keys (nearest, halves up) -> SetInt
  - zFloatAnimator ("zfloatanimator"): float keys -> SetFloat

  A material node runs them before it applies its shader parameters. The
  keys are sampled at the render context's channel time with the loop type.

      anim->SetParamName("MatDiffuse");
      anim->AddKey(0.0f, vector4(0, 0, 0, 1));
      anim->AddKey(2.0f, vector4(1, 1, 1, 1));
      shaderNode->AddAnimator("../anim");
*/
#pragma once

#include "gfx2/zshaderstate.h"
#include "scene/zanimator.h"
#include "util/zanimkeyarray.h"

class zShaderAnimator : public zAnimator {
 public:
  // The invalid parameter.
  zShaderAnimator();
  ~zShaderAnimator() override;
  // Writes the animator's commands, then setparamname when a parameter is set.
  bool SaveCmds(zPersistServer* ps) override;
  // 2 (shader).
  int GetAnimatorType() const override;
  // Sets the parameter by name (asserted non-null); an unknown name leaves the invalid parameter.
  void SetParamName(const char* name);
  // The parameter's name, null while invalid.
  const char* GetParamName() const;
  // The parameter.
  zShaderState::Param GetParam() const { return this->shaderParam; }

 protected:
  zShaderState::Param shaderParam;
};

// A shader animator with one key array of T; the subclasses apply the value.
template <class T>
class zKeyShaderAnimator : public zShaderAnimator {
 public:
  zKeyShaderAnimator() : keyArray(0, 4) {}
  // Appends a key.
  void AddKey(float time, const T& val) { this->keyArray.PushBack(zAnimKey<T>(time, val)); }
  // The key count.
  int GetNumKeys() const { return this->keyArray.Size(); }
  // The key at an index (the caller checks 0 <= index < count).
  const zAnimKey<T>& GetKeyAt(int index) const { return this->keyArray[index]; }

 protected:
  zAnimKeyArray<T> keyArray;
};

class zVectorAnimator : public zKeyShaderAnimator<vector4> {
 public:
  // Writes the shader animator's commands, then one addkey per key.
  bool SaveCmds(zPersistServer* ps) override;
  // Samples the keys and sets the node's vector parameter.
  void Animate(zSceneNode* sceneNode, zRenderContext* renderContext) override;
};

class zIntAnimator : public zKeyShaderAnimator<int> {
 public:
  // Writes the shader animator's commands, then one addkey per key.
  bool SaveCmds(zPersistServer* ps) override;
  // Samples the keys and sets the node's int parameter.
  void Animate(zSceneNode* sceneNode, zRenderContext* renderContext) override;
};

class zFloatAnimator : public zKeyShaderAnimator<float> {
 public:
  // Writes the shader animator's commands, then one addkey per key.
  bool SaveCmds(zPersistServer* ps) override;
  // Samples the keys and sets the node's float parameter.
  void Animate(zSceneNode* sceneNode, zRenderContext* renderContext) override;
};
