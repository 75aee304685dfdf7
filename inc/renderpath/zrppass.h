/*
  zRpPass: a pass of a render path section. A pass binds up to four render
  targets (an empty first name means the back buffer), begins a scene,
  clears, opens its own shader's single pass for everything drawn inside it,
  may draw the GUI with the console and a full-screen quad, and holds the
  phases that draw the shader buckets:

      int m = pass.Begin();                // 0: the pass is skipped
      for (int i = 0; i < m; i++) ... pass.GetPhase(i) ...
      pass.End();

  Passes with a shadow technique or the occlusion flag are not begun; the
  scene server's shadow and occlusion code reads them instead. A Simple
  shadow pass with drawQuad draws the quad through its shader
  (DrawShaderQuad) after the volumes, only in a frame that drew one: that
  is where a stencil-tested darkening quad belongs, since without volumes
  the stencil is clear and the quad would change no pixel.

  A variable-bound shader state of a pass may give a neutral value (the XML
  attribute "neutral"): the value at which that variable leaves the pass's
  picture unchanged. In a frame where every variable with a neutral value
  holds it, the pass is neutral: it is skipped, and the render targets it
  reads through its Texture states are bypassed for the frame (passes that
  name one as their first target draw into the back buffer instead, see
  zRenderPath2), so a post-processing pass that would copy the picture
  unchanged costs nothing.
*/
#pragma once

#include "gfx2/zmesh2.h"
#include "gfx2/zshaderparams.h"
#include "kernel/zref.h"
#include "mathlib/vector4.h"
#include "renderpath/zrpphase.h"
#include "renderpath/zrpprofiler.h"
#include "util/zarray.h"
#include "util/zfixedarray.h"
#include "util/zstring.h"
#include "variable/zvariablecontext.h"

class zRenderPath2;
class zRpSection;
class zShader2;

class zRpPass {
 public:
  // The shadow techniques.
  enum ShadowTechnique : int {
    NoShadows = 0,
    Simple = 1,
    MultiLight = 2,
    InvalidShadowTechnique = -1,
  };
  // The clear flags (those of the graphics server's Clear).
  enum : int {
    ClearColor = 1,
    ClearDepth = 2,
    ClearStencil = 4,
  };
  enum { MaxRenderTargets = 4 };

  // No shader, back buffer, no clearing, no shadows, all flags off.
  zRpPass();
  // Shares the source's quad mesh (one more reference).
  zRpPass(const zRpPass& rhs);
  // Releases the quad mesh.
  ~zRpPass();
  // Copies the fields and shares the source's quad mesh.
  zRpPass& operator=(const zRpPass& rhs);

  // The shadow technique of an exact name, InvalidShadowTechnique for anything else.
  static ShadowTechnique StringToShadowTechnique(const char* str);

  // Sets the render path.
  void SetRenderPath(zRenderPath2* rp) { this->renderPath = rp; }
  // Sets the section (done by the section's validation).
  void SetSection(zRpSection* s) { this->section = s; }
  // Sets the name.
  void SetName(const char* n) { this->name = n; }
  // The name.
  const zString& GetName() const { return this->name; }
  // Sets the pass shader's alias (empty: no pass shader).
  void SetShaderAlias(const char* s) { this->shaderAlias = s; }
  // The pass shader's alias.
  const zString& GetShaderAlias() const { return this->shaderAlias; }
  // Sets the pass shader's technique.
  void SetTechnique(const char* t) { this->technique = t; }
  // The pass shader's technique.
  const zString& GetTechnique() const { return this->technique; }
  // Sets the render target name of a slot 0..3 (asserted).
  void SetRenderTargetName(int index, const char* n);
  // The render target name of a slot 0..3 (asserted).
  const zString& GetRenderTargetName(int index) const;
  // Sets the clear flags (ClearColor, ClearDepth, ClearStencil).
  void SetClearFlags(int f) { this->clearFlags = f; }
  // The clear flags.
  int GetClearFlags() const { return this->clearFlags; }
  // Sets the clear colour.
  void SetClearColor(const vector4& c) { this->clearColor = c; }
  // The clear colour.
  const vector4& GetClearColor() const { return this->clearColor; }
  // Sets the clear depth.
  void SetClearDepth(float d) { this->clearDepth = d; }
  // The clear depth.
  float GetClearDepth() const { return this->clearDepth; }
  // Sets the clear stencil value.
  void SetClearStencil(int s) { this->clearStencil = s; }
  // The clear stencil value.
  int GetClearStencil() const { return this->clearStencil; }
  // Sets the shadow technique.
  void SetDrawShadows(ShadowTechnique t) { this->drawShadows = t; }
  // The shadow technique.
  ShadowTechnique GetDrawShadows() const { return this->drawShadows; }
  // Sets whether the full-screen quad is drawn.
  void SetDrawFullscreenQuad(bool b) { this->drawQuad = b; }
  // True when the full-screen quad is drawn.
  bool GetDrawFullscreenQuad() const { return this->drawQuad; }
  // Sets whether the GUI and the console are drawn.
  void SetDrawGui(bool b) { this->drawGui = b; }
  // True when the GUI and the console are drawn.
  bool GetDrawGui() const { return this->drawGui; }
  // Sets whether the pass is skipped when shadows are unavailable.
  void SetShadowEnabledCondition(bool b) { this->shadowEnabledCondition = b; }
  // True when the pass is skipped when shadows are unavailable.
  bool GetShadowEnabledCondition() const { return this->shadowEnabledCondition; }
  // Sets the occlusion-query flag.
  void SetOcclusionQuery(bool b) { this->occlusionQuery = b; }
  // The occlusion-query flag.
  bool GetOcclusionQuery() const { return this->occlusionQuery; }
  // The constant arguments of the pass shader.
  zShaderParams& GetShaderParams() { return this->shaderParams; }
  // The constant arguments of the pass shader.
  const zShaderParams& GetShaderParams() const { return this->shaderParams; }
  // The neutral values of variable-bound arguments (only those that have one).
  zShaderParams& GetNeutralParams() { return this->neutralParams; }
  // The neutral values of variable-bound arguments (only those that have one).
  const zShaderParams& GetNeutralParams() const { return this->neutralParams; }
  // Works out whether the pass is neutral in this frame (see above) and remembers it for Begin.
  bool UpdateNeutral();
  // True when the last UpdateNeutral found the pass neutral.
  bool IsNeutral() const { return this->neutral; }
  // The variable bindings of the pass shader.
  zVariableContext& GetVarContext() { return this->varContext; }
  // The variable bindings of the pass shader.
  const zVariableContext& GetVarContext() const { return this->varContext; }
  // Appends a copy of a phase.
  void AddPhase(const zRpPhase& p) { this->phases.Append(p); }
  // The number of phases.
  int GetNumPhases() const { return this->phases.Size(); }
  // The phase at an index (asserted).
  zRpPhase& GetPhase(int i) const { return this->phases[i]; }
  // The resolved index into the path's shaders, -1 while unresolved or without shader.
  int GetShaderIndex() const { return this->rpShaderIndex; }
  // The pass shader, or null.
  zShader2* GetShader() const;
  // The shared quad mesh "_rpmesh", or null before validation.
  zMesh2* GetQuadMesh() const { return this->refQuadMesh.getunsafe(); }
  // The stopwatch (bound only for passes without shadows and occlusion).
  const zRpProfiler& GetProfiler() const { return this->profiler; }
  // True between a successful Begin and End.
  bool IsInBegin() const { return this->inBegin; }

  // Binds the profiler, validates the phases, resolves the alias and makes the quad mesh; false (logged) on an unknown alias.
  bool Validate();
  // Binds the targets, begins the scene, clears, opens the pass shader, draws GUI and quad; the number of phases (0: skipped).
  int Begin();
  // Closes the pass shader, ends the scene and unbinds the targets when slot 0 was bound.
  void End();
  // Draws a quad covering the whole target (uv 0..1, top left at 0, 0) with the current shader pass.
  void DrawFullScreenQuad();
  // Draws that quad through the pass shader's first pass (technique and arguments set as Begin does); false without one.
  bool DrawShaderQuad();

 private:
  // Binds the render target named in slot `index`; false (logged) when it names no render target.
  bool BindRenderTarget(int index);
  // Drops the quad mesh reference.
  void ReleaseQuadMesh();
  // The pass shader with its variable-bound arguments, technique and arguments set, made current; null without one.
  zShader2* PrepareShader();

  zRenderPath2* renderPath;
  bool inBegin;
  zString name;
  zString shaderAlias;
  zString technique;
  zFixedArray<zString> renderTargetNames;
  int rpShaderIndex;
  zShaderParams shaderParams;
  zShaderParams neutralParams;
  bool neutral;  // the last UpdateNeutral found every variable at its neutral value
  zRef<zMesh2> refQuadMesh;
  zArray<zRpPhase> phases;
  zVariableContext varContext;
  int clearFlags;
  vector4 clearColor;
  float clearDepth;
  int clearStencil;
  ShadowTechnique drawShadows;
  bool drawQuad;
  bool drawGui;
  bool shadowEnabledCondition;
  bool occlusionQuery;
  zRpProfiler profiler;
  zRpSection* section;
  bool shaderPassOpen;  // the pass shader's pass 0 was begun
};
