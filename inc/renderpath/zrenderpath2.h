/*
  zRenderPath2: how a frame is drawn, as data. A render path holds the
  render path shaders (whose positions are the scene server's shader
  buckets), the render targets, the handles of the global variables it
  published, and the sections with their passes, phases and sequences. It
  is read from an XML file by its zRpXmlParser and walked by the scene
  server every frame:

      zRenderPath2 rp;
      rp.SetFilename("home:data/shaders/renderpath.xml");
      if (!rp.OpenXml()) ...                       // root read: name, shaderPath
      fileServer->SetAssign("shaders", rp.GetShaderPath().Get());
      gfx->OpenDisplay();
      if (!rp.Open()) ...                          // built and validated
      rp.CloseXml();
      zRpSection& s = rp.GetSection(rp.FindSectionIndex("default"));
      int n = s.Begin(); ... s.End();
      rp.Close();

  Open and OpenXml return false with a log line when the file is unusable;
  GetError then says why in one line (the first reason found), for a caller
  that cannot go on without the path.
  Shaders, textures and the quad mesh come from the graphics server.

  Each section's Begin works out which passes are neutral in the frame
  (zRpPass::UpdateNeutral) and bypasses the render targets those passes
  read: for the rest of the frame a pass (or a Simple shadow pass) that
  names a bypassed target as its first one draws into the back buffer.
*/
#pragma once

#include <vector>

#include "renderpath/zrpprofiler.h"
#include "renderpath/zrprendertarget.h"
#include "renderpath/zrpsection.h"
#include "renderpath/zrpshader.h"
#include "renderpath/zrpxmlparser.h"
#include "util/zarray.h"
#include "util/zstring.h"
#include "variable/zvariable.h"

class zShaderParams;
class zTexture2;
class zVariableContext;

class zRenderPath2 {
 public:
  // Closed, empty.
  zRenderPath2();
  // Frees the document; a path still open is closed.
  ~zRenderPath2();
  zRenderPath2(const zRenderPath2&) = delete;
  zRenderPath2& operator=(const zRenderPath2&) = delete;

  // Sets the XML file.
  void SetFilename(const char* n) { this->filename = n; }
  // The XML file.
  const zString& GetFilename() const { return this->filename; }
  // Sets the name (from the XML root).
  void SetName(const char* n) { this->name = n; }
  // The name.
  const zString& GetName() const { return this->name; }
  // Sets the effect directory (from the XML root).
  void SetShaderPath(const char* p) { this->shaderPath = p; }
  // The effect directory, which becomes the assign "shaders".
  const zString& GetShaderPath() const { return this->shaderPath; }
  // True between Open and Close.
  bool IsOpen() const { return this->isOpen; }

  // Loads the document and reads the root; false (logged) when unreadable or when name or shaderPath is missing.
  bool OpenXml();
  // Builds the path from the document and validates every section (asserts closed); false (logged) on a bad file.
  bool Open();
  // Frees the document.
  void CloseXml();
  // Why the last OpenXml or Open failed: the first reason noted ("" when neither failed).
  const zString& GetError() const { return this->error; }
  // Notes a reason why the path cannot be opened; only the first one of an OpenXml and Open is kept.
  void NoteError(const char* why);
  // Empties sections and render targets (asserts open) and closes the path.
  void Close();

  // The index of the section with that exact name, -1 when absent.
  int FindSectionIndex(const char* n) const;
  // The index of the render path shader with that exact alias, -1 when absent.
  int FindShaderIndex(const char* n) const;
  // The index of the render target with that exact name, -1 when absent.
  int FindRenderTargetIndex(const char* n) const;
  // The number of sections.
  int GetNumSections() const { return this->sections.Size(); }
  // The section at an index (asserted).
  zRpSection& GetSection(int i) const;
  // The number of render path shaders (also the number of shader buckets).
  int GetNumShaders() const { return this->shaders.Size(); }
  // The render path shader at an index (asserted).
  zRpShader& GetShader(int i) const;
  // The number of render targets.
  int GetNumRenderTargets() const { return this->renderTargets.Size(); }
  // The render target at an index (asserted).
  zRpRenderTarget& GetRenderTarget(int i) const;
  // True when the render target at an index is bypassed in this frame (false for an index out of range).
  bool IsRenderTargetBypassed(int i) const {
    return i >= 0 && i < (int)this->bypassed.size() && this->bypassed[(size_t)i];
  }
  // Bypasses the render targets that the neutral passes of a section read (see above); the others are not.
  void UpdateBypassedRenderTargets(zRpSection& section);
  // The handles of the global variables the path published.
  const zArray<zVariable::Handle>& GetVariableHandles() const { return this->variableHandles; }

  // Loads the shader, appends it and sets the copy's bucket index; false (logged) when it does not load.
  bool AddShader(const zRpShader& s);
  // Creates the render target's texture and appends it; false (logged) when no texture is made.
  bool AddRenderTarget(const zRpRenderTarget& rt);
  // Appends a section.
  void AddSection(const zRpSection& s);
  // Publishes a variable in the global context (replacing one with its handle) and records its handle.
  void AddVariable(const zVariable& var);

  // Keeps one reference to a texture the file loaded (global or shader state) until the path dies.
  void KeepTexture(zTexture2* tex) { this->textures.Append(tex); }

  // Replaces each bound argument in `params` by the current global value of its variable; logs and skips bad bindings.
  static void UpdateVariableShaderParams(const zVariableContext& bindings, zShaderParams& params, const char* who);

 private:
  bool isOpen;
  zString filename;
  zString name;
  zString shaderPath;
  zString error;
  zRpXmlParser xmlParser;
  zArray<zRpSection> sections;
  zArray<zRpRenderTarget> renderTargets;
  zArray<zRpShader> shaders;
  zArray<zVariable::Handle> variableHandles;
  zArray<zTexture2*> textures;  // one reference each; globals pointing at them are cleared on destruction
  std::vector<bool> bypassed;   // per render target, for the current frame
};
