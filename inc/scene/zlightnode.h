/*
  zLightNode: a light source of the scene graph (script class "zlightnode",
  superclass "zabstractshadernode"). Its colours and range are shader
  arguments ("LightRange", "LightDiffuse", "LightSpecular", "LightAmbient"),
  so shader animators can animate them; its type and cast-shadows flag are
  its own.

      light->SetType(zLight::Directional);
      light->SetFloat(zShaderState::LightRange, 50.0f);
      light->SetVector(zShaderState::LightDiffuse, vector4(1, 1, 1, 1));

  The scene server calls RenderLight to register the light with the
  graphics server and ApplyLight before drawing a shape lit by it.
*/
#pragma once

#include "gfx2/zlight.h"
#include "scene/zabstractshadernode.h"

class zLightNode : public zAbstractShaderNode {
 public:
  zLightNode();
  ~zLightNode() override;
  // Writes settype and setcastshadows after the shader node's commands.
  bool SaveCmds(zPersistServer* ps) override;
  // True.
  bool HasLight() const override;
  // Fills the light from the node's arguments and the world matrix and adds it to the graphics server.
  const zLight& RenderLight(zSceneServer* sceneServer, zRenderContext* renderContext, const matrix44& lightMatrix,
                            const vector4& shadowLightMask) override;
  // Sets the light transform and the current shader's "ModelLightPos".
  const zLight& ApplyLight(zSceneServer* sceneServer, zRenderContext* renderContext,
                           const matrix44& lightMatrix) override;

  // Sets the light type.
  void SetType(zLight::LightType t) { this->light.SetType(t); }
  // The light type.
  zLight::LightType GetType() const { return this->light.GetType(); }
  // Sets the cast-shadows flag.
  void SetCastShadows(bool b) { this->light.SetCastShadows(b); }
  // The cast-shadows flag.
  bool GetCastShadows() const { return this->light.GetCastShadows(); }
  // The light record.
  const zLight& GetLight() const { return this->light; }
  // False when the diffuse, specular and ambient colours RenderLight would use are all black (red, green and blue
  // zero): a light that only casts shadows, whose lit pass adds nothing.
  bool AddsColour() const;

 protected:
  zLight light;
  bool loggedMissingArgs;
};

// Class-init of "zlightnode".
bool zlightnode_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zlightnode".
void* zlightnode_new();
