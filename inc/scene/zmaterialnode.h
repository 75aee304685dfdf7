/*
  zMaterialNode: binds a node's shader inputs to one shader of the render
  path, named by its alias (script class "zmaterialnode", superclass
  "zabstractshadernode").

      node->SetShader("static");             // a <Shader name="static"> of the render path
      node->LoadResources();                 // binds the effect, then loads the textures it uses

  The scene server sorts the node's groups into the bucket of that shader;
  ApplyShader makes the effect current once per run of groups and
  RenderShader sets the node's arguments, then the instance's overrides.
*/
#pragma once

#include "gfx2/zshader2.h"
#include "scene/zabstractshadernode.h"

class zMaterialNode : public zAbstractShaderNode {
 public:
  zMaterialNode();
  ~zMaterialNode() override;
  // Writes setshader after the shader node's commands.
  bool SaveCmds(zPersistServer* ps) override;
  // Binds the shader first, then loads the textures; false when the shader cannot be bound.
  bool LoadResources() override;
  // Releases textures and shader.
  void UnloadResources() override;
  // True.
  bool HasShader() const override;
  // Makes the effect current.
  bool ApplyShader(zSceneServer* sceneServer) override;
  // Runs the shader animators and sets the node's and the instance's arguments.
  bool RenderShader(zSceneServer* sceneServer, zRenderContext* renderContext) override;
  // Loads when needed; the shader's instance stream declaration count.
  void GatherInstanceParams(zInstanceStream::Declaration& decl) override;
  // The bucket of the shader, loading the resources first; -1 when unbound.
  int GetShaderBucketIndex() override;
  // True when the bound shader uses the parameter.
  bool IsTextureUsed(zShaderState::Param param) override;

  // Records the shader alias (asserts a name); takes effect at the next load.
  void SetShader(const char* name);
  // The shader alias ("" when none).
  const char* GetShader() const { return this->shaderName.Get() ? this->shaderName.Get() : ""; }
  // The bound effect, or null.
  zShader2* GetBoundShader() const { return this->refShader.getunsafe(); }
  // The line of the parameter block's pair count and first pairs, and the line of the shader reference's
  // target and hasAnimators (in a shape node also its mesh reference and group).
  void GetSplitLines(const void* lines[2]) const override;

 protected:
  // Finds the alias in the scene server's render path and keeps its effect; false (logged) when it cannot.
  bool LoadShader();
  // Releases the effect.
  void UnloadShader();
  // Notes whether the node has animators at all.
  void AnimatorsChanged() override;

  zString shaderName;
  bool loggedLoadFailure;
  // Last: read at every draw and split, next to the shape node's mesh.
  zRef<zShader2> refShader;
  int shaderIndex;
  bool hasAnimators;  // read by every draw instead of the animator list
};

// Class-init of "zmaterialnode".
bool zmaterialnode_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zmaterialnode".
void* zmaterialnode_new();
