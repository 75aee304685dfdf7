/*
  zRpPhase: a phase of a render path pass. A phase runs its own shader
  (one shader pass, open from Begin to End), sets the lighting mode the
  scene server uses for its sequences, and holds those sequences:

      int n = phase.Begin();               // scissor reset, phase shader pass open
      for (int i = 0; i < n; i++) ... phase.GetSequence(i) ...
      phase.End();
*/
#pragma once

#include "renderpath/zrpprofiler.h"
#include "renderpath/zrpsequence.h"
#include "util/zarray.h"
#include "util/zstring.h"

class zRenderPath2;
class zRpSection;
class zRpPass;

class zRpPhase {
 public:
  // The sorting orders (only stored; the scene server sorts on its own).
  enum SortingOrder : int {
    None = 0,
    FrontToBack = 1,
    BackToFront = 2,
    InvalidSortingOrder = -1,
  };
  // The lighting modes.
  enum LightMode : int {
    Off = 0,
    FFP = 1,
    Shader = 2,
    InvalidLightMode = -1,
  };

  // Unresolved shader, FrontToBack, lighting off, no sequences.
  zRpPhase();

  // The sorting order of an exact name, InvalidSortingOrder for anything else.
  static SortingOrder StringToSortingOrder(const char* str);
  // The light mode of an exact name, InvalidLightMode for anything else.
  static LightMode StringToLightMode(const char* str);

  // Sets the render path.
  void SetRenderPath(zRenderPath2* rp) { this->renderPath = rp; }
  // Sets the parents (done by the pass's validation).
  void SetParents(zRpSection* s, zRpPass* p) {
    this->section = s;
    this->pass = p;
  }
  // Sets the name.
  void SetName(const char* n) { this->name = n; }
  // The name.
  const zString& GetName() const { return this->name; }
  // Sets the render path shader alias.
  void SetShaderAlias(const char* s) { this->shaderAlias = s; }
  // The render path shader alias.
  const zString& GetShaderAlias() const { return this->shaderAlias; }
  // Sets the technique (empty: keep the shader's).
  void SetTechnique(const char* t) { this->technique = t; }
  // The technique.
  const zString& GetTechnique() const { return this->technique; }
  // Sets the sorting order.
  void SetSortingOrder(SortingOrder o) { this->sortingOrder = o; }
  // The sorting order.
  SortingOrder GetSortingOrder() const { return this->sortingOrder; }
  // Sets the lighting mode.
  void SetLightMode(LightMode m) { this->lightMode = m; }
  // The lighting mode.
  LightMode GetLightMode() const { return this->lightMode; }
  // Appends a copy of a sequence.
  void AddSequence(const zRpSequence& s) { this->sequences.Append(s); }
  // The number of sequences.
  int GetNumSequences() const { return this->sequences.Size(); }
  // The sequence at an index (asserted).
  zRpSequence& GetSequence(int i) const { return this->sequences[i]; }
  // The resolved index into the path's shaders, -1 while unresolved.
  int GetShaderIndex() const { return this->rpShaderIndex; }
  // The stopwatch.
  const zRpProfiler& GetProfiler() const { return this->profiler; }

  // Binds the profiler, validates the sequences, resolves the alias; false (logged) on an unknown alias.
  bool Validate();
  // Resets the scissor rectangle and opens the phase shader's single pass; the number of sequences.
  int Begin();
  // Closes the phase shader's pass.
  void End();

 private:
  zRenderPath2* renderPath;
  bool inBegin;
  zString name;
  zString shaderAlias;
  zString technique;
  int rpShaderIndex;
  SortingOrder sortingOrder;
  LightMode lightMode;
  zArray<zRpSequence> sequences;
  zRpProfiler profiler;
  zRpSection* section;
  zRpPass* pass;
  bool shaderPassOpen;  // the phase shader's pass 0 was begun (an effect without passes draws nothing)
};
