// zRpXmlParser: the render path XML file read (checked, nesting limited)
// and turned into shaders, render targets, sections, passes, phases and
// sequences, with the errors logged against the file.
#include "renderpath/zrpxmlparser.h"
#include "xml/zxmlnesting.h"

#include <tinyxml.h>

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx2/zgfxserver2.h"
#include "gfx2/ztexture2.h"
#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/ztypes.h"
#include "renderpath/zrenderpath2.h"
#include "variable/zvariableserver.h"

namespace {

// Render path files are small; anything larger is refused before parsing.
constexpr int MaxFileSize = 4 * 1024 * 1024;
// Deeper nesting than this is refused before TinyXML builds it recursively.
constexpr int MaxDepth = 64;

// A double as a float when it is finite and fits; false otherwise.
bool ToFloat(double d, float& out) {
  // Rejects NaN and infinities, and also doubles beyond the float range, such as 1e39, that would
  // otherwise turn into infinity. out is left untouched on failure.
  if (!std::isfinite(d) || d > FLT_MAX || d < -FLT_MAX) return false;
  out = (float)d;
  return true;
}

}  // namespace

// xmlDocument is non-null only between a successful OpenXml and CloseXml.
zRpXmlParser::zRpXmlParser() : xmlDocument(nullptr), renderPath(nullptr) {}

// Deletes a document that is still open because CloseXml was never called.
zRpXmlParser::~zRpXmlParser() {
  delete this->xmlDocument;
  this->xmlDocument = nullptr;
}

void zRpXmlParser::SetRenderPath(zRenderPath2* rp) {
  z_assert(rp);
  this->renderPath = rp;
}

// vsnprintf cuts messages longer than 1023 characters. Each message is printed with the render
// path's file name and is also recorded through NoteError.
void zRpXmlParser::Error(const char* fmt, ...) {
  char buf[1024];
  va_list args;
  va_start(args, fmt);
  vsnprintf(buf, sizeof(buf), fmt, args);
  va_end(args);
  z_printf("zRpXmlParser: %s: %s\n", this->renderPath ? this->renderPath->GetFilename().Get() : "", buf);
  if (this->renderPath) this->renderPath->NoteError(buf);
}

// ---- value syntax ----

zString zRpXmlParser::GetString(TiXmlElement* elm, const char* name) {
  // A missing attribute and an empty one both give an empty string, so callers treat them alike.
  const char* text = elm->Attribute(name);
  return zString(text ? text : "");
}

// Reads base 10 only and ignores trailing text, so "12px" reads as 12 while "px" fails. Values
// outside int, such as 3000000000, fail through ERANGE or the bound check. out is unchanged on any
// failure.
bool zRpXmlParser::GetInt(TiXmlElement* elm, const char* name, int& out) {
  const char* text = elm->Attribute(name);
  if (!text) return false;
  errno = 0;
  char* end = nullptr;
  const long v = strtol(text, &end, 10);
  if (end == text || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  out = (int)v;
  return true;
}

// strtod also accepts trailing text, hex, "inf" and "nan"; the last two then fail in ToFloat. On
// failure out keeps the caller's default.
bool zRpXmlParser::GetFloat(TiXmlElement* elm, const char* name, float& out) {
  const char* text = elm->Attribute(name);
  if (!text) return false;
  char* end = nullptr;
  const double d = strtod(text, &end);
  if (end == text) return false;
  return ToFloat(d, out);
}

bool zRpXmlParser::GetFloat4(TiXmlElement* elm, const char* name, float out[4], bool& ok) {
  ok = true;
  const char* text = elm->Attribute(name);
  if (!text || !*text) return false;
  int n = 0;
  const char* p = text;
  while (*p && n < 4) {
    while (*p == ' ') p++;
    if (!*p) break;
    const char* start = p;
    while (*p && *p != ' ') p++;
    std::string token(start, (size_t)(p - start));
    // Each number reads like atof: leading number, 0 when there is none.
    const double d = strtod(token.c_str(), nullptr);
    if (!ToFloat(d, out[n])) {
      ok = false;
      return true;
    }
    n++;
  }
  if (n == 0) return false;  // only spaces: counts as missing
  if (n < 4) ok = false;
  return true;
}

bool zRpXmlParser::GetBool(TiXmlElement* elm, const char* name, bool& out) {
  const char* text = elm->Attribute(name);
  if (!text || !*text) return false;
  // Only these six exact words count as true. Any other non-empty value, such as "TRUE" or "1",
  // sets out to false and still returns true.
  static const char* const trueWords[] = {"true", "True", "on", "On", "yes", "Yes"};
  out = false;
  for (const char* w : trueWords) {
    if (0 == strcmp(text, w)) out = true;
  }
  return true;
}

// ---- document ----

TiXmlElement* zRpXmlParser::FindRoot() const {
  // Only the first RenderPath element at the document's top level is used.
  return this->xmlDocument ? this->xmlDocument->FirstChildElement("RenderPath") : nullptr;
}

bool zRpXmlParser::OpenXml() {
  z_assert(this->renderPath);
  // OpenXml must not be called while a document is open; CloseXml or the destructor frees it.
  z_assert(0 == this->xmlDocument);
  zFileServer2* fileServer = zFileServer2::Instance();
  if (!fileServer) {
    this->Error("no file server");
    return false;
  }
  const zString path = fileServer->ManglePath(this->renderPath->GetFilename());
  std::string text;
  // The size cap is passed to the read, so an oversized file is refused before any parsing.
  switch (fileServer->ReadWholeFile(path, text, MaxFileSize)) {
    case zFileServer2::ReadOk: break;
    case zFileServer2::ReadNotOpened: this->Error("could not open the file"); return false;
    case zFileServer2::ReadTooLarge: this->Error("the file is larger than %d bytes", MaxFileSize); return false;
    case zFileServer2::ReadShort: this->Error("could not read the whole file"); return false;
  }
  if (text.empty()) {
    this->Error("the file is empty");
    return false;
  }

  if (!z_xml_nesting_within(text.c_str(), MaxDepth)) {
    this->Error("elements nest deeper than %d levels", MaxDepth);
    return false;
  }
  // The document is stored only after a clean parse, so on any failure xmlDocument stays null and
  // OpenXml can be called again.
  TiXmlDocument* doc = new TiXmlDocument;
  doc->Parse(text.c_str());
  if (doc->Error()) {
    this->Error("%s (line %d, column %d)", doc->ErrorDesc(), doc->ErrorRow(), doc->ErrorCol());
    delete doc;
    return false;
  }
  this->xmlDocument = doc;
  TiXmlElement* root = this->FindRoot();
  if (!root) {
    this->Error("no RenderPath element");
    delete this->xmlDocument;
    this->xmlDocument = nullptr;
    return false;
  }
  // A missing name or shaderPath attribute sets an empty string.
  this->renderPath->SetName(GetString(root, "name").Get());
  this->renderPath->SetShaderPath(GetString(root, "shaderPath").Get());
  return true;
}

void zRpXmlParser::CloseXml() {
  z_assert(this->xmlDocument);
  delete this->xmlDocument;
  this->xmlDocument = nullptr;
}

bool zRpXmlParser::ParseRenderPath() {
  z_assert(this->renderPath);
  z_assert(this->xmlDocument);
  TiXmlElement* root = this->FindRoot();
  z_assert(root);
  // Children are handled in file order and unknown element names are skipped. The first element
  // that fails ends parsing; everything parsed before it has already been added to the render
  // path.
  for (TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const char* v = child->Value();
    bool ok = true;
    if (0 == strcmp(v, "Shader")) {
      ok = this->ParseShader(child);
    } else if (0 == strcmp(v, "RenderTarget")) {
      ok = this->ParseRenderTarget(child);
    } else if (0 == strcmp(v, "Float") || 0 == strcmp(v, "Float4") || 0 == strcmp(v, "Int") ||
               0 == strcmp(v, "Texture")) {
      ok = this->ParseGlobalVariable(child);
    } else if (0 == strcmp(v, "Section")) {
      ok = this->ParseSection(child);
    }
    if (!ok) return false;
  }
  return true;
}

// ---- elements ----

bool zRpXmlParser::ParseShader(TiXmlElement* elm) {
  z_assert(elm && this->renderPath);
  // Only the file is required; an empty name is accepted here.
  zRpShader shd;
  shd.SetName(GetString(elm, "name").Get());
  shd.SetFilename(GetString(elm, "file").Get());
  if (shd.GetFilename().IsEmpty()) {
    this->Error("Shader '%s' (line %d) has no file", shd.GetName().Get(), elm->Row());
    return false;
  }
  // A failure of AddShader is reported as a failure to load the file.
  if (!this->renderPath->AddShader(shd)) {
    this->Error("could not load shader file '%s'", shd.GetFilename().Get());
    return false;
  }
  return true;
}

bool zRpXmlParser::ParseRenderTarget(TiXmlElement* elm) {
  z_assert(elm && this->renderPath);
  zRpRenderTarget rt;
  rt.SetName(GetString(elm, "name").Get());
  const char* formatName = elm->Attribute("format");
  if (!formatName) {
    this->Error("RenderTarget '%s' (line %d) has no format", rt.GetName().Get(), elm->Row());
    return false;
  }
  int format = -1;
  // The format is found by comparing the name with the string of every format from NOFORMAT to A8;
  // a name that matches none leaves -1.
  for (int f = zTexture2::NOFORMAT; f <= zTexture2::A8; f++) {
    if (0 == strcmp(formatName, zTexture2::FormatToString((zTexture2::Format)f))) format = f;
  }
  if (format < 0) {
    this->Error("zTexture2::StringToFormat(): invalid string '%s'", formatName);
    return false;
  }
  rt.SetFormat((zTexture2::Format)format);
  float relSize = 1.0f;
  // An unreadable relSize is not set, so the target keeps its default of 1.
  if (GetFloat(elm, "relSize", relSize)) rt.SetRelSize(relSize);
  // A width or height attribute that is not a number is stored as 0, which makes ComputeSize fall
  // back to the relative size.
  if (elm->Attribute("width")) {
    int w = 0;
    rt.SetWidth(GetInt(elm, "width", w) ? w : 0);
  }
  if (elm->Attribute("height")) {
    int h = 0;
    rt.SetHeight(GetInt(elm, "height", h) ? h : 0);
  }
  if (!this->renderPath->AddRenderTarget(rt)) {
    this->Error("could not create render target '%s'", rt.GetName().Get());
    return false;
  }
  return true;
}

// A texture that NewTexture returns already loaded is used as it is. If loading fails, the
// reference NewTexture gave is released.
zTexture2* zRpXmlParser::LoadTexture(const char* filename) {
  if (!filename || !*filename) {
    this->Error("a Texture names no file");
    return nullptr;
  }
  zTexture2* tex = zGfxServer2::Instance()->NewTexture(filename);
  if (!tex) {
    this->Error("zRpXmlParser::ParseGlobalVariable(): could not load texture '%s'!", filename);
    return nullptr;
  }
  if (!tex->IsLoaded()) {
    tex->SetFilename(filename);
    if (!tex->Load()) {
      tex->Release();
      this->Error("zRpXmlParser::ParseGlobalVariable(): could not load texture '%s'!", filename);
      return nullptr;
    }
  }
  return tex;
}

bool zRpXmlParser::ParseGlobalVariable(TiXmlElement* elm) {
  z_assert(elm && this->renderPath);
  const zString varName = GetString(elm, "name");
  if (varName.IsEmpty()) {
    this->Error("global variable <%s> (line %d) has no name", elm->Value(), elm->Row());
    return false;
  }
  const zVariable::Handle h = zVariableServer::Instance()->GetVariableHandleByName(varName.Get());
  const char* kind = elm->Value();
  zVariable var;
  if (0 == strcmp(kind, "Int")) {
    int v = 0;
    // An unreadable Int or Float value stores 0 without an error. A Float4 is an error only when
    // its value holds fewer than four usable numbers; a missing Float4 value stores zeros.
    GetInt(elm, "value", v);
    var = zVariable(h, v);
  } else if (0 == strcmp(kind, "Float")) {
    float v = 0.0f;
    GetFloat(elm, "value", v);
    var = zVariable(h, v);
  } else if (0 == strcmp(kind, "Float4")) {
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool ok = true;
    GetFloat4(elm, "value", v, ok);
    if (!ok) {
      this->Error("Float4 '%s' needs four numbers, got '%s'", varName.Get(), elm->Attribute("value"));
      return false;
    }
    var = zVariable(h, vector4(v[0], v[1], v[2], v[3]));
  } else {
    // ParseRenderPath sends only Int, Float, Float4 and Texture here, so the remaining case is a
    // texture file.
    const zString file = GetString(elm, "value");
    if (file.IsEmpty()) {
      this->Error("Texture '%s' (line %d) has no value", varName.Get(), elm->Row());
      return false;
    }
    zTexture2* tex = this->LoadTexture(file.Get());
    if (!tex) return false;
    // The texture is handed to the render path with KeepTexture before the variable takes its raw
    // pointer.
    this->renderPath->KeepTexture(tex);
    var = zVariable(h, (void*)tex);
  }
  this->renderPath->AddVariable(var);
  return true;
}

bool zRpXmlParser::ParseSection(TiXmlElement* elm) {
  z_assert(elm && this->renderPath);
  zRpSection section;
  section.SetName(GetString(elm, "name").Get());
  // Only Pass children are read, and one failing pass leaves the whole section unadded.
  for (TiXmlElement* child = elm->FirstChildElement("Pass"); child; child = child->NextSiblingElement("Pass")) {
    if (!this->ParsePass(child, &section)) return false;
  }
  this->renderPath->AddSection(section);
  return true;
}

bool zRpXmlParser::ParsePass(TiXmlElement* elm, zRpSection* section) {
  z_assert(elm && section);
  zRpPass pass;
  pass.SetName(GetString(elm, "name").Get());
  pass.SetShaderAlias(GetString(elm, "shader").Get());

  // renderTarget, renderTarget1, ... each read only while the lower ones are present.
  zString attrName = "renderTarget";
  // renderTarget fills slot 0, renderTarget1 fills slot 1, and so on. Reading stops at the first
  // missing name, so renderTarget plus renderTarget2 without renderTarget1 sets slot 0 only. One
  // name beyond MaxRenderTargets is an error.
  int slot = 0;
  while (elm->Attribute(attrName.Get())) {
    if (slot >= zRpPass::MaxRenderTargets) {
      this->Error("Pass '%s' names more than %d render targets", pass.GetName().Get(), zRpPass::MaxRenderTargets);
      return false;
    }
    pass.SetRenderTargetName(slot, elm->Attribute(attrName.Get()));
    slot++;
    attrName.Format("renderTarget%d", slot);
  }

  int clearFlags = 0;
  // The clear flag is set whenever the attribute exists. An empty or all-space clearColor keeps
  // the default opaque black (0,0,0,1).
  if (elm->Attribute("clearColor")) {
    clearFlags |= zRpPass::ClearColor;
    float c[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bool ok = true;
    if (GetFloat4(elm, "clearColor", c, ok)) {
      if (!ok) {
        this->Error("Pass '%s': clearColor needs four numbers, got '%s'", pass.GetName().Get(),
                    elm->Attribute("clearColor"));
        return false;
      }
    }
    pass.SetClearColor(vector4(c[0], c[1], c[2], c[3]));
  }
  if (elm->Attribute("clearDepth")) {
    clearFlags |= zRpPass::ClearDepth;
    // An unreadable clearDepth still sets the flag and clears to 1; an unreadable clearStencil
    // likewise clears to 0.
    float d = 1.0f;
    GetFloat(elm, "clearDepth", d);
    pass.SetClearDepth(d);
  }
  if (elm->Attribute("clearStencil")) {
    clearFlags |= zRpPass::ClearStencil;
    int s = 0;
    GetInt(elm, "clearStencil", s);
    pass.SetClearStencil(s);
  }
  pass.SetClearFlags(clearFlags);

  bool b = false;
  // Boolean attributes change the pass only when present and non-empty; otherwise the pass's
  // defaults stand.
  if (GetBool(elm, "drawQuad", b)) pass.SetDrawFullscreenQuad(b);
  if (const char* shadows = elm->Attribute("drawShadows")) {
    const zRpPass::ShadowTechnique t = zRpPass::StringToShadowTechnique(shadows);
    if (zRpPass::InvalidShadowTechnique == t) {
      this->Error("zRpPass::StringToShadowTechnique: Invalid string '%s'!", shadows);
      return false;
    }
    pass.SetDrawShadows(t);
  }
  if (GetBool(elm, "occlusionQuery", b)) pass.SetOcclusionQuery(b);
  if (GetBool(elm, "drawGui", b)) pass.SetDrawGui(b);
  // A missing technique leaves an empty string, which zRpPass::PrepareShader skips.
  pass.SetTechnique(GetString(elm, "technique").Get());
  if (GetBool(elm, "shadowEnabledCondition", b)) pass.SetShadowEnabledCondition(b);

  // Shader states here may carry neutral values, which feed zRpPass::UpdateNeutral. Phases are
  // parsed in file order, and other children are ignored.
  for (TiXmlElement* child = elm->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const char* v = child->Value();
    if (0 == strcmp(v, "Float") || 0 == strcmp(v, "Float4") || 0 == strcmp(v, "Int") || 0 == strcmp(v, "Texture")) {
      if (!this->ParseShaderState(child, pass.GetShaderParams(), pass.GetVarContext(), &pass.GetNeutralParams())) {
        return false;
      }
    } else if (0 == strcmp(v, "Phase")) {
      if (!this->ParsePhase(child, &pass)) return false;
    }
  }
  // The pass is copied into the section only after all of its phases have parsed.
  section->AddPass(pass);
  return true;
}

bool zRpXmlParser::ParsePhase(TiXmlElement* elm, zRpPass* pass) {
  z_assert(elm && pass);
  zRpPhase phase;
  phase.SetName(GetString(elm, "name").Get());
  phase.SetShaderAlias(GetString(elm, "shader").Get());
  phase.SetTechnique(GetString(elm, "technique").Get());
  // shader, sort and lightMode are all required, and any missing or unknown value ends parsing.
  if (phase.GetShaderAlias().IsEmpty()) {
    this->Error("Phase '%s' (line %d) names no shader", phase.GetName().Get(), elm->Row());
    return false;
  }
  const char* sort = elm->Attribute("sort");
  if (!sort) {
    this->Error("Phase '%s' (line %d) has no sort", phase.GetName().Get(), elm->Row());
    return false;
  }
  const zRpPhase::SortingOrder order = zRpPhase::StringToSortingOrder(sort);
  if (zRpPhase::InvalidSortingOrder == order) {
    this->Error("zRpPhase::StringToSortingOrder(): invalid string '%s'!", sort);
    return false;
  }
  phase.SetSortingOrder(order);
  const char* lightMode = elm->Attribute("lightMode");
  if (!lightMode) {
    this->Error("Phase '%s' (line %d) has no lightMode", phase.GetName().Get(), elm->Row());
    return false;
  }
  const zRpPhase::LightMode mode = zRpPhase::StringToLightMode(lightMode);
  if (zRpPhase::InvalidLightMode == mode) {
    this->Error("zRpPhase::StringToLightMode(): invalid string '%s'!", lightMode);
    return false;
  }
  phase.SetLightMode(mode);
  // Only Sequence children are read; zRpSequence::Validate later resolves each one's alias against
  // the render path's shaders.
  for (TiXmlElement* child = elm->FirstChildElement("Sequence"); child;
       child = child->NextSiblingElement("Sequence")) {
    if (!this->ParseSequence(child, &phase)) return false;
  }
  pass->AddPhase(phase);
  return true;
}

bool zRpXmlParser::ParseSequence(TiXmlElement* elm, zRpPhase* phase) {
  z_assert(elm && phase);
  zRpSequence seq;
  // The alias is required here even though it is resolved only later.
  seq.SetShaderAlias(GetString(elm, "shader").Get());
  if (seq.GetShaderAlias().IsEmpty()) {
    this->Error("Sequence (line %d) names no shader", elm->Row());
    return false;
  }
  seq.SetTechnique(GetString(elm, "technique").Get());
  bool b = false;
  if (GetBool(elm, "shaderUpdates", b)) seq.SetShaderUpdatesEnabled(b);
  if (GetBool(elm, "firstLightAlpha", b)) seq.SetFirstLightAlphaEnabled(b);
  if (GetBool(elm, "mvpOnly", b)) seq.SetMvpOnly(b);
  for (TiXmlElement* child = elm->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const char* v = child->Value();
    if (0 == strcmp(v, "Float") || 0 == strcmp(v, "Float4") || 0 == strcmp(v, "Int") || 0 == strcmp(v, "Texture")) {
      // No neutrals argument is passed, so a neutral attribute on a sequence's state is ignored.
      if (!this->ParseShaderState(child, seq.GetShaderParams(), seq.GetVarContext())) return false;
    }
  }
  phase->AddSequence(seq);
  return true;
}

bool zRpXmlParser::ParseShaderState(TiXmlElement* elm, zShaderParams& params, zVariableContext& bindings,
                                    zShaderParams* neutrals) {
  z_assert(elm);
  const zString paramName = GetString(elm, "name");
  const zShaderState::Param param = zShaderState::StringToParam(paramName.Get());
  if (zShaderState::InvalidParameter == param) {
    this->Error("<%s> (line %d): '%s' is no shader parameter", elm->Value(), elm->Row(), paramName.Get());
    return false;
  }
  const char* kind = elm->Value();
  // Any element kind other than Int, Float or Float4 is treated as a texture state.
  zShaderState::Type type = zShaderState::Texture;
  if (0 == strcmp(kind, "Int")) {
    type = zShaderState::Int;
  } else if (0 == strcmp(kind, "Float")) {
    type = zShaderState::Float;
  } else if (0 == strcmp(kind, "Float4")) {
    type = zShaderState::Float4;
  }

  // value wins over variable when both are present. With neither, the state is accepted and
  // nothing is set.
  if (elm->Attribute("value")) {
    zShaderArg arg(type);
    switch (type) {
      case zShaderState::Int: {
        int v = 0;
        // As in ParseGlobalVariable, an unreadable Int or Float value silently becomes 0.
        GetInt(elm, "value", v);
        arg.SetInt(v);
        break;
      }
      case zShaderState::Float: {
        float v = 0.0f;
        GetFloat(elm, "value", v);
        arg.SetFloat(v);
        break;
      }
      case zShaderState::Float4: {
        float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        bool ok = true;
        GetFloat4(elm, "value", v, ok);
        if (!ok) {
          this->Error("Float4 '%s' needs four numbers, got '%s'", paramName.Get(), elm->Attribute("value"));
          return false;
        }
        arg.SetVector4(vector4(v[0], v[1], v[2], v[3]));
        break;
      }
      default: {
        zTexture2* tex = this->LoadTexture(elm->Attribute("value"));
        if (!tex) return false;
        this->renderPath->KeepTexture(tex);
        arg.SetTexture(tex);
        break;
      }
    }
    params.SetArg(param, arg);
  } else if (const char* varName = elm->Attribute("variable")) {
    if (!*varName) {
      this->Error("<%s> '%s' (line %d) binds an empty variable name", kind, paramName.Get(), elm->Row());
      return false;
    }
    // The binding stores the parameter's index as the variable's int value; zRpPass::UpdateNeutral
    // reads it back with GetInt to find the matching neutral argument.
    params.SetArg(param, zShaderArg(type));
    const zVariable::Handle h = zVariableServer::Instance()->GetVariableHandleByName(varName);
    bindings.AddVariable(zVariable(h, (int)param));
    // The value at which the variable leaves the pass's picture unchanged (Int, Float and Float4 states).
    if (neutrals && elm->Attribute("neutral")) {
      zShaderArg neutral(type);
      if (zShaderState::Int == type) {
        int v = 0;
        // Neutral values are stricter than value: an unreadable one is an error rather than 0.
        if (!GetInt(elm, "neutral", v)) {
          this->Error("<Int> '%s' (line %d): neutral '%s' is no number", paramName.Get(), elm->Row(),
                      elm->Attribute("neutral"));
          return false;
        }
        neutral.SetInt(v);
      } else if (zShaderState::Float == type) {
        float v = 0.0f;
        if (!GetFloat(elm, "neutral", v)) {
          this->Error("<Float> '%s' (line %d): neutral '%s' is no number", paramName.Get(), elm->Row(),
                      elm->Attribute("neutral"));
          return false;
        }
        neutral.SetFloat(v);
      } else if (zShaderState::Float4 == type) {
        float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        bool ok = true;
        if (!GetFloat4(elm, "neutral", v, ok) || !ok) {
          this->Error("<Float4> '%s' (line %d): neutral needs four numbers, got '%s'", paramName.Get(), elm->Row(),
                      elm->Attribute("neutral"));
          return false;
        }
        neutral.SetVector4(vector4(v[0], v[1], v[2], v[3]));
      } else {
        this->Error("<Texture> '%s' (line %d) cannot have a neutral value", paramName.Get(), elm->Row());
        return false;
      }
      neutrals->SetArg(param, neutral);
    }
  }
  return true;
}
