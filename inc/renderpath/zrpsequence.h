/*
  zRpSequence: the innermost element of a render path. A sequence names the
  render path shader whose bucket it draws, carries constant shader
  arguments and variable bindings for that shader, and brackets the shader's
  passes while the scene server draws the bucket's shapes:

      int k = seq.Begin();                 // MvpOnly hint, arguments, technique
      for (int i = 0; i < k; i++) {
        seq.BeginPass(i);  ... draw the bucket's shapes ...  seq.EndPass();
      }
      seq.End();

  The sequence does not make its shader current; the shapes do that.
*/
#pragma once

#include "gfx2/zshaderparams.h"
#include "util/zstring.h"
#include "variable/zvariablecontext.h"

class zRenderPath2;
class zRpSection;
class zRpPass;
class zRpPhase;
class zShader2;

class zRpSequence {
 public:
  // Unresolved shader, shaderUpdates on, the other flags off.
  zRpSequence();

  // Sets the render path (done by the phase's validation).
  void SetRenderPath(zRenderPath2* rp) { this->renderPath = rp; }
  // The render path.
  zRenderPath2* GetRenderPath() const { return this->renderPath; }
  // Sets the parents (done by the phase's validation).
  void SetParents(zRpSection* s, zRpPass* p, zRpPhase* ph) {
    this->section = s;
    this->pass = p;
    this->phase = ph;
  }
  // Sets the render path shader alias.
  void SetShaderAlias(const char* s) { this->shaderAlias = s; }
  // The render path shader alias.
  const zString& GetShaderAlias() const { return this->shaderAlias; }
  // Sets the technique chosen at Begin (empty: keep the shader's).
  void SetTechnique(const char* t) { this->technique = t; }
  // The technique.
  const zString& GetTechnique() const { return this->technique; }
  // Enables refreshing the arguments at each Begin.
  void SetShaderUpdatesEnabled(bool b) { this->shaderUpdates = b; }
  // True when the arguments are refreshed at each Begin.
  bool GetShaderUpdatesEnabled() const { return this->shaderUpdates; }
  // Sets the first-light-alpha flag read by the scene server's lighting.
  void SetFirstLightAlphaEnabled(bool b) { this->firstLightAlpha = b; }
  // The first-light-alpha flag.
  bool GetFirstLightAlphaEnabled() const { return this->firstLightAlpha; }
  // Sets the MvpOnly hint flag.
  void SetMvpOnly(bool b) { this->mvpOnly = b; }
  // The MvpOnly hint flag.
  bool GetMvpOnly() const { return this->mvpOnly; }
  // The constant shader arguments.
  zShaderParams& GetShaderParams() { return this->shaderParams; }
  // The constant shader arguments.
  const zShaderParams& GetShaderParams() const { return this->shaderParams; }
  // The variable bindings (handle: global variable, int value: shader parameter).
  zVariableContext& GetVarContext() { return this->varContext; }
  // The variable bindings.
  const zVariableContext& GetVarContext() const { return this->varContext; }
  // The resolved index into the path's shaders, -1 while unresolved.
  int GetShaderIndex() const { return this->rpShaderIndex; }

  // Resolves the shader alias; false (logged) when the path has no such shader.
  bool Validate();
  // The bucket index of the sequence's shader (asserts a resolved index).
  int GetShaderBucketIndex() const;
  // The sequence's shader (asserts a resolved index).
  zShader2* GetShader() const;
  // Sets the MvpOnly hint, refreshes and hands over the arguments, sets the technique; the shader's pass count.
  int Begin();
  // Begins a shader pass.
  void BeginPass(int pass);
  // Ends the shader pass.
  void EndPass();
  // Ends the shader and clears the MvpOnly hint.
  void End();

 private:
  zRenderPath2* renderPath;
  zString shaderAlias;
  zShaderParams shaderParams;
  zVariableContext varContext;
  zString technique;
  int rpShaderIndex;
  bool firstLightAlpha;
  bool shaderUpdates;
  bool mvpOnly;
  zRpSection* section;
  zRpPass* pass;
  zRpPhase* phase;
};
