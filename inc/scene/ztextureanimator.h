/*
  zTextureAnimator: shows one of a list of textures in a shader texture
  parameter, chosen per render context (script class "ztextureanimator",
  superclass "zanimator", animator type 2).

  The channel must be an int variable of the render context: its value is
  the texture index. The choice goes into the render context's shader
  overrides, not into the node, so two contexts sharing a node can show two
  different textures in the same frame. A missing or non-int channel, or an
  index outside the list, selects nothing for that context.

      anim->SetChannel("frameIndex");
      anim->AddTexture("textures:a.png");
      anim->AddTexture("textures:b.png");
      anim->SetShaderParam("DiffMap0");
*/
#pragma once

#include <vector>

#include "gfx2/zshaderstate.h"
#include "scene/zanimator.h"

class zTexture2;

class zTextureAnimator : public zAnimator {
 public:
  // No textures, the invalid parameter.
  zTextureAnimator();
  // Releases the textures.
  ~zTextureAnimator() override;
  // Writes the animator's commands, one addtexture per texture, then setshaderparam when set.
  bool SaveCmds(zPersistServer* ps) override;
  // 2 (shader).
  int GetAnimatorType() const override;
  // Puts the indexed texture into the render context's shader overrides.
  void Animate(zSceneNode* sceneNode, zRenderContext* renderContext) override;

  // Takes the graphics server's texture of that name, loads it and appends it (a failed load still
  // appends); false (nothing appended) without a graphics server.
  bool AddTexture(const char* name);
  // Sets the texture parameter; false (nothing changed) for a name that is no parameter.
  bool SetShaderParam(const char* name);
  // The parameter's name, null while invalid.
  const char* GetShaderParam() const;
  // The texture count.
  int GetNumTextures() const { return (int)this->textures.size(); }
  // The texture at an index, null outside 0..count-1.
  zTexture2* GetTextureAt(int index) const;

 private:
  std::vector<zTexture2*> textures;  // one counted reference each
  zShaderState::Param shaderParam;
};
