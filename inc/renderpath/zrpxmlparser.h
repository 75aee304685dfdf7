/*
  zRpXmlParser: reads a render path XML file into a zRenderPath2. The
  render path owns one and drives it in two steps, so that the scene server
  can set the "shaders" assign and open the display in between:

      parser.SetRenderPath(&rp);
      parser.OpenXml();       // loads the document, reads name and shaderPath of the root
      parser.ParseRenderPath();   // shaders, render targets, globals, sections
      parser.CloseXml();

  The file is outside input: a file that cannot be read or parsed, a missing
  required attribute, an unknown enumerated value, a bad number where four
  are needed, an unknown shader parameter or a texture that does not load
  make the reading fail with a log line naming the problem; nothing in a
  file reaches an assertion. Elements the format does not know are ignored.
*/
#pragma once

#include "gfx2/zshaderparams.h"
#include "util/zstring.h"
#include "variable/zvariablecontext.h"

class TiXmlDocument;
class TiXmlElement;
class zRenderPath2;
class zRpSection;
class zRpPass;
class zRpPhase;
class zRpSequence;
class zTexture2;

class zRpXmlParser {
 public:
  // No document, no path.
  zRpXmlParser();
  // Frees a document still held.
  ~zRpXmlParser();
  zRpXmlParser(const zRpXmlParser&) = delete;
  zRpXmlParser& operator=(const zRpXmlParser&) = delete;

  // Sets the path to build (asserts a path).
  void SetRenderPath(zRenderPath2* rp);
  // The path being built.
  zRenderPath2* GetRenderPath() const { return this->renderPath; }
  // Loads the path's file and reads the root's name and shaderPath; false (logged) when the file is unusable.
  bool OpenXml();
  // Builds shaders, render targets, global variables and sections; false (logged) on the first bad element.
  bool ParseRenderPath();
  // Frees the document (asserts one).
  void CloseXml();
  // True while a document is held.
  bool IsOpen() const { return nullptr != this->xmlDocument; }

  // Reads an int attribute as sscanf "%d"; false when missing or not a number.
  static bool GetInt(TiXmlElement* elm, const char* name, int& out);
  // Reads a float attribute as sscanf "%lf"; false when missing or not a number.
  static bool GetFloat(TiXmlElement* elm, const char* name, float& out);
  // Reads four space-separated numbers; false when missing or empty; `ok` false when fewer than four numbers.
  static bool GetFloat4(TiXmlElement* elm, const char* name, float out[4], bool& ok);
  // Reads a bool ("true", "True", "on", "On", "yes", "Yes" are true); false when missing or empty.
  static bool GetBool(TiXmlElement* elm, const char* name, bool& out);
  // Reads a string attribute; empty when missing.
  static zString GetString(TiXmlElement* elm, const char* name);

 private:
  // The root element named "RenderPath", or null.
  TiXmlElement* FindRoot() const;
  // Reads a Shader element and adds it to the path.
  bool ParseShader(TiXmlElement* elm);
  // Reads a RenderTarget element and adds it to the path.
  bool ParseRenderTarget(TiXmlElement* elm);
  // Reads a global Int, Float, Float4 or Texture element and publishes it.
  bool ParseGlobalVariable(TiXmlElement* elm);
  // Reads a Section with its passes and adds it to the path.
  bool ParseSection(TiXmlElement* elm);
  // Reads a Pass with its shader states and phases into the section.
  bool ParsePass(TiXmlElement* elm, zRpSection* section);
  // Reads a Phase with its sequences into the pass.
  bool ParsePhase(TiXmlElement* elm, zRpPass* pass);
  // Reads a Sequence with its shader states into the phase.
  bool ParseSequence(TiXmlElement* elm, zRpPhase* phase);
  // Reads one shader state into constant arguments and variable bindings; a pass also passes `neutrals`, which
  // receives the `neutral` value of a variable-bound state (null for sequences: the attribute is ignored).
  bool ParseShaderState(TiXmlElement* elm, zShaderParams& params, zVariableContext& bindings,
                        zShaderParams* neutrals = nullptr);
  // Loads a texture file through the graphics server; null (logged) when it does not load. Caller owns a reference.
  zTexture2* LoadTexture(const char* filename);
  // Logs a reading error with the file name.
  void Error(const char* fmt, ...);

  TiXmlDocument* xmlDocument;
  zRenderPath2* renderPath;
};
