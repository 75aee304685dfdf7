/*
  zRpSection: a named list of passes. The scene server draws the section
  named "default" every frame:

      int n = section.Begin();             // validates the section again (cheap once resolved)
      for (int i = 0; i < n; i++) ... section.GetPass(i) ...
      section.End();
*/
#pragma once

#include "renderpath/zrppass.h"
#include "renderpath/zrpprofiler.h"
#include "util/zarray.h"
#include "util/zstring.h"

class zRenderPath2;

class zRpSection {
 public:
  // No path, no name, no passes.
  zRpSection();

  // Sets the render path.
  void SetRenderPath(zRenderPath2* rp) { this->renderPath = rp; }
  // The render path.
  zRenderPath2* GetRenderPath() const { return this->renderPath; }
  // Sets the name.
  void SetName(const char* n) { this->name = n; }
  // The name.
  const zString& GetName() const { return this->name; }
  // Appends a copy of a pass.
  void AddPass(const zRpPass& p) { this->passes.Append(p); }
  // The number of passes.
  int GetNumPasses() const { return this->passes.Size(); }
  // The pass at an index (asserted).
  zRpPass& GetPass(int i) const { return this->passes[i]; }
  // The stopwatch.
  const zRpProfiler& GetProfiler() const { return this->profiler; }

  // Binds the profiler and validates every pass; false (logged) when a pass names an unknown shader.
  bool Validate();
  // Starts the profiler, validates again and enters the section; the number of passes (0 when validation failed).
  int Begin();
  // Leaves the section and stops the profiler.
  void End();

 private:
  zRenderPath2* renderPath;
  zString name;
  bool inBegin;
  zArray<zRpPass> passes;
  zRpProfiler profiler;
};
