/*
  zAbstractShaderNode: a transform node that owns the shader inputs of a
  drawable (script class "zabstractshadernode", superclass
  "ztransformnode"): textures keyed by shader parameter, typed shader
  arguments, and a uv transform per texture layer (0..3).

      node->SetTexture(zShaderState::DiffMap0, "textures:wall.dds");
      node->SetFloat(zShaderState::LightRange, 20.0f);
      node->LoadResources();                 // loads the textures the shader uses

  Textures load with the node's resources; a texture is entered into the
  argument block as a texture argument once loaded. The base of the
  material node and of the light node.
*/
#pragma once

#include <vector>

#include "gfx2/zgfxserver2.h"
#include "gfx2/zshaderparams.h"
#include "gfx2/zshaderstate.h"
#include "gfx2/ztexture2.h"
#include "kernel/zref.h"
#include "mathlib/vector2.h"
#include "scene/ztransformnode.h"
#include "util/zstring.h"

class zAbstractShaderNode : public zTransformNode {
 public:
  // One texture of the node.
  struct TexNode {
    zShaderState::Param shaderParameter = zShaderState::InvalidParameter;
    zString texName;
    zRef<zTexture2> refTexture;
  };

  zAbstractShaderNode();
  ~zAbstractShaderNode() override;
  // Writes uv transforms, textures and arguments after the transform node's commands.
  bool SaveCmds(zPersistServer* ps) override;
  // Loads every texture entry the shader uses (failures logged); true.
  bool LoadResources() override;
  // Releases the textures.
  void UnloadResources() override;
  // Whether a texture parameter is used; true here.
  virtual bool IsTextureUsed(zShaderState::Param param);

  // Sets or replaces the texture of a parameter (asserts a name); the invalid parameter is logged.
  void SetTexture(zShaderState::Param param, const char* texName);
  // The texture file of a parameter, null when it has none.
  const char* GetTexture(zShaderState::Param param) const;
  // Sets an int argument (the invalid parameter is logged).
  void SetInt(zShaderState::Param param, int val);
  // Sets a bool argument (the invalid parameter is logged).
  void SetBool(zShaderState::Param param, bool val);
  // Sets a float argument (the invalid parameter is logged).
  void SetFloat(zShaderState::Param param, float val);
  // Sets a four-float argument (the invalid parameter is logged).
  void SetVector(zShaderState::Param param, const vector4& val);
  // The argument of a parameter, null when it holds none.
  const zShaderArg* FindArg(zShaderState::Param param) const;
  // The argument block.
  const zShaderParams& GetShaderParams() const { return this->shaderParams; }
  // Sets the uv position of a layer (asserted 0..3).
  void SetUvPos(int layer, const vector2& v);
  // The uv position of a layer.
  const vector2& GetUvPos(int layer) const;
  // Sets the uv euler angles of a layer.
  void SetUvEuler(int layer, const vector2& v);
  // The uv euler angles of a layer.
  const vector2& GetUvEuler(int layer) const;
  // Sets the uv scale of a layer.
  void SetUvScale(int layer, const vector2& v);
  // The uv scale of a layer.
  const vector2& GetUvScale(int layer) const;
  // The number of texture entries.
  int GetNumTextures() const { return (int)this->texNodeArray.size(); }
  // A texture entry.
  const TexNode& GetTextureAt(int i) const { return *this->texNodeArray[(size_t)i]; }

 protected:
  // Loads the texture of entry i; false (logged) when it cannot be loaded.
  bool LoadTexture(int i);
  // Releases the texture of entry i.
  void UnloadTexture(int i);
  // Logs the invalid-parameter warning; true when `param` is invalid.
  bool WarnInvalid(zShaderState::Param param) const;

  std::vector<std::unique_ptr<TexNode>> texNodeArray;
  vector2 uvPos[zGfxServer2::MaxTextureStages];
  vector2 uvEuler[zGfxServer2::MaxTextureStages];
  vector2 uvScale[zGfxServer2::MaxTextureStages];
  bool uvDirty[zGfxServer2::MaxTextureStages];
  // Last: its pair count and first pairs lie next to the subclasses' drawing fields.
  zShaderParams shaderParams;
};

// Class-init of "zabstractshadernode".
bool zabstractshadernode_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zabstractshadernode".
void* zabstractshadernode_new();
