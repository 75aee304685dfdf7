// The effect format: parsing (TinyXML), compiling (zpProgram) and running passes.
#include "gfx2/zeffect.h"

#include <tinyxml.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <strings.h>

#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/ztypes.h"
#include "xml/zxmlnesting.h"

namespace {

// Source of slot versions: it is incremented on every Touch of any slot, so a version is never
// reused and is at least 1 after Touch; bindings compare against it to skip unchanged uploads.
uint64_t g_versionCounter = 0;
// Turns a texture resource into a device texture during upload; while it is null, texture
// parameters bind no texture.
zEffectTextureResolver g_textureResolver = nullptr;
// The top document is depth 0, so included files may nest at most 16 levels deep.
const int kMaxIncludeDepth = 16;
// Deeper element nesting than this is refused before TinyXML builds it recursively.
const int kMaxElementDepth = 64;

// How the value of a render or sampler state is written.
enum ValueKind { VBool, VInt, VFloat, VColor, VCull, VCmp, VBlend, VBlendOp, VStencilOp, VFill, VMask, VAddress, VFilter };

// Links a render state's name in the effect file to the device state and to the way its value is
// parsed.
struct StateInfo {
  const char* name;
  zpRS state;
  ValueKind kind;
};

// ParseState matches these names case-sensitively with strcmp; a name missing here is refused as
// an unknown render state.
const StateInfo kStates[] = {
    {"CullMode", zpRS::CullMode, VCull},
    {"ZEnable", zpRS::ZEnable, VBool},
    {"ZWriteEnable", zpRS::ZWriteEnable, VBool},
    {"ZFunc", zpRS::ZFunc, VCmp},
    {"AlphaBlendEnable", zpRS::AlphaBlendEnable, VBool},
    {"SrcBlend", zpRS::SrcBlend, VBlend},
    {"DestBlend", zpRS::DestBlend, VBlend},
    {"BlendOp", zpRS::BlendOp, VBlendOp},
    {"SeparateAlphaBlendEnable", zpRS::SeparateAlphaBlendEnable, VBool},
    {"SrcBlendAlpha", zpRS::SrcBlendAlpha, VBlend},
    {"DestBlendAlpha", zpRS::DestBlendAlpha, VBlend},
    {"BlendOpAlpha", zpRS::BlendOpAlpha, VBlendOp},
    {"BlendFactor", zpRS::BlendFactor, VColor},
    {"AlphaTestEnable", zpRS::AlphaTestEnable, VBool},
    {"AlphaRef", zpRS::AlphaRef, VInt},
    {"AlphaFunc", zpRS::AlphaFunc, VCmp},
    {"StencilEnable", zpRS::StencilEnable, VBool},
    {"StencilFail", zpRS::StencilFail, VStencilOp},
    {"StencilZFail", zpRS::StencilZFail, VStencilOp},
    {"StencilPass", zpRS::StencilPass, VStencilOp},
    {"StencilFunc", zpRS::StencilFunc, VCmp},
    {"StencilRef", zpRS::StencilRef, VInt},
    {"StencilMask", zpRS::StencilMask, VInt},
    {"StencilWriteMask", zpRS::StencilWriteMask, VInt},
    {"TwoSidedStencilMode", zpRS::TwoSidedStencilMode, VBool},
    {"CCWStencilFail", zpRS::CCWStencilFail, VStencilOp},
    {"CCWStencilZFail", zpRS::CCWStencilZFail, VStencilOp},
    {"CCWStencilPass", zpRS::CCWStencilPass, VStencilOp},
    {"CCWStencilFunc", zpRS::CCWStencilFunc, VCmp},
    {"ColorWriteEnable", zpRS::ColorWriteEnable, VMask},
    {"ScissorTestEnable", zpRS::ScissorTestEnable, VBool},
    {"FillMode", zpRS::FillMode, VFill},
    {"DepthBias", zpRS::DepthBias, VFloat},
    {"SlopeScaleDepthBias", zpRS::SlopeScaleDepthBias, VFloat},
    {"ClipPlaneEnable", zpRS::ClipPlaneEnable, VInt},
    {"PointSize", zpRS::PointSize, VFloat},
};

struct SamplerInfo {
  const char* name;
  zpSS state;
  ValueKind kind;
};

// Sampler states allowed in a texture parameter's <sampler> element, matched the same
// case-sensitive way.
const SamplerInfo kSamplers[] = {
    {"AddressU", zpSS::AddressU, VAddress},   {"AddressV", zpSS::AddressV, VAddress},
    {"AddressW", zpSS::AddressW, VAddress},   {"BorderColor", zpSS::BorderColor, VColor},
    {"MagFilter", zpSS::MagFilter, VFilter},  {"MinFilter", zpSS::MinFilter, VFilter},
    {"MipFilter", zpSS::MipFilter, VFilter},  {"MipMapLodBias", zpSS::MipMapLodBias, VFloat},
    {"MaxMipLevel", zpSS::MaxMipLevel, VInt}, {"MaxAnisotropy", zpSS::MaxAnisotropy, VInt},
};

struct NamedValue {
  const char* name;
  uint32_t value;
};

// Value names for the enum-like kinds; LookupNamed matches them case-insensitively, so "ccw" and
// "CCW" both give 3.
const NamedValue kCull[] = {{"None", 1}, {"CW", 2}, {"CCW", 3}};
const NamedValue kCmp[] = {{"Never", 1},   {"Less", 2},     {"Equal", 3},        {"LessEqual", 4},
                           {"Greater", 5}, {"NotEqual", 6}, {"GreaterEqual", 7}, {"Always", 8}};
const NamedValue kBlend[] = {{"Zero", 1},         {"One", 2},          {"SrcColor", 3},  {"InvSrcColor", 4},
                             {"SrcAlpha", 5},     {"InvSrcAlpha", 6},  {"DestAlpha", 7}, {"InvDestAlpha", 8},
                             {"DestColor", 9},    {"InvDestColor", 10}, {"SrcAlphaSat", 11},
                             {"BlendFactor", 14}, {"InvBlendFactor", 15}};
const NamedValue kBlendOp[] = {{"Add", 1}, {"Subtract", 2}, {"RevSubtract", 3}, {"Min", 4}, {"Max", 5}};
const NamedValue kStencilOp[] = {{"Keep", 1},    {"Zero", 2},   {"Replace", 3}, {"IncrSat", 4},
                                 {"DecrSat", 5}, {"Invert", 6}, {"Incr", 7},    {"Decr", 8}};
const NamedValue kFill[] = {{"Point", 1}, {"Wireframe", 2}, {"Solid", 3}};
const NamedValue kAddress[] = {{"Wrap", 1}, {"Mirror", 2}, {"Clamp", 3}, {"Border", 4}, {"MirrorOnce", 5}};
const NamedValue kFilter[] = {{"None", 0}, {"Point", 1}, {"Linear", 2}, {"Anisotropic", 3}};
// Colour write channels as bits, combined by the VMask parsing.
const NamedValue kMask[] = {{"Red", 1}, {"Green", 2}, {"Blue", 4}, {"Alpha", 8}};

// Linear search where the first case-insensitive match wins; false when none matches.
template <size_t N>
bool LookupNamed(const NamedValue (&table)[N], const std::string& text, uint32_t& out) {
  for (const NamedValue& nv : table) {
    if (strcasecmp(nv.name, text.c_str()) == 0) {
      out = nv.value;
      return true;
    }
  }
  return false;
}

// Parses a whole unsigned integer (decimal or 0x hex).
bool ParseUInt(const std::string& text, uint32_t& out) {
  // Base 0 lets strtoll accept decimal, 0x hex and leading-zero octal. The whole text must be
  // consumed, so "12abc" fails. Negative values down to -2147483648 are accepted and wrap, so "-1"
  // gives 0xffffffff.
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (errno || !end || *end || v < -2147483648LL || v > 0xffffffffLL) return false;
  out = uint32_t(v);
  return true;
}

// Parses a whole finite float.
bool ParseFloat(const std::string& text, float& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  // Trailing characters, range errors, infinities and NaN are all refused.
  if (errno || !end || *end || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// The value of a state written as text.
bool ParseStateValue(ValueKind kind, const std::string& text, uint32_t& out) {
  switch (kind) {
    case VBool:
      if (strcasecmp(text.c_str(), "true") == 0) {
        out = 1;
        return true;
      }
      if (strcasecmp(text.c_str(), "false") == 0) {
        out = 0;
        return true;
      }
      // Besides true and false, only the numbers 0 and 1 are accepted.
      return ParseUInt(text, out) && out <= 1;
    case VInt:
    case VColor:
      // A colour is taken as one packed integer, for example 0xff00ff00.
      return ParseUInt(text, out);
    case VFloat: {
      float f;
      if (!ParseFloat(text, f)) return false;
      // Float states carry the float's bit pattern in the 32-bit word, which StateValue relies on.
      out = std::bit_cast<uint32_t>(f);
      return true;
    }
    case VCull: return LookupNamed(kCull, text, out);
    case VCmp: return LookupNamed(kCmp, text, out);
    case VBlend: return LookupNamed(kBlend, text, out);
    case VBlendOp: return LookupNamed(kBlendOp, text, out);
    case VStencilOp: return LookupNamed(kStencilOp, text, out);
    case VFill: return LookupNamed(kFill, text, out);
    case VAddress: return LookupNamed(kAddress, text, out);
    case VFilter: return LookupNamed(kFilter, text, out);
    case VMask: {
      // A plain number up to 0xf is tried first, so "5" means Red and Blue.
      if (ParseUInt(text, out)) return out <= 0xf;
      // "Red|Green|Blue|Alpha"
      out = 0;
      size_t start = 0;
      // Each part between bars is trimmed and looked up, so "Red | Alpha" gives 1|8 = 9. An empty
      // part, from an empty text or a stray bar, fails the lookup and refuses the whole value.
      while (start <= text.size()) {
        size_t bar = text.find('|', start);
        if (bar == std::string::npos) bar = text.size();
        std::string part = text.substr(start, bar - start);
        part.erase(0, part.find_first_not_of(" \t"));
        part.erase(part.find_last_not_of(" \t") + 1);
        uint32_t bit;
        if (!LookupNamed(kMask, part, bit)) return false;
        out |= bit;
        start = bar + 1;
      }
      return true;
    }
  }
  return false;
}

// GLSL type that Compile uses when it declares a parameter as a uniform.
const char* GlslType(zEffectSlot::Kind k) {
  switch (k) {
    case zEffectSlot::Bool: return "bool";
    case zEffectSlot::Int: return "int";
    case zEffectSlot::Float: return "float";
    case zEffectSlot::Float2: return "vec2";
    case zEffectSlot::Float3: return "vec3";
    case zEffectSlot::Float4: return "vec4";
    case zEffectSlot::Float4x4: return "mat4";
    case zEffectSlot::Texture: return "sampler2D";
    case zEffectSlot::TextureCube: return "samplerCube";
    default: return "float";
  }
}

// Reads a whole file through the file server; false when it cannot be opened or read whole.
bool ReadFile(const std::string& path, std::string& text) {
  zFileServer2* fs = zFileServer2::Instance();
  // Also fails when no file server exists.
  return fs && fs->ReadWholeFile(path.c_str(), text) == zFileServer2::ReadOk;
}

// The text of an element (CDATA or plain), empty when it has none.
std::string ElementText(TiXmlElement* elm) {
  std::string out;
  for (TiXmlNode* child = elm->FirstChild(); child; child = child->NextSibling()) {
    // Only direct text children are joined; text inside child elements is ignored.
    if (TiXmlText* t = child->ToText()) out += t->Value();
  }
  return out;
}

// The "source:row: " prefix that every parse error starts with.
std::string Where(const std::string& source, TiXmlElement* elm) {
  return source + ":" + std::to_string(elm->Row()) + ": ";
}

}  // namespace

//------------------------------------------------------------------------------
// zEffectSlot

int zEffectSlot::WordsOf(Kind k) {
  // Number of 32-bit words one element of the kind takes; scalars and textures take 1, so a
  // float4x4[2] holds 32 words.
  switch (k) {
    case Float2: return 2;
    case Float3: return 3;
    case Float4: return 4;
    case Float4x4: return 16;
    default: return 1;
  }
}

// The order must match the Kind enumeration, because KindOf returns the index as the kind.
static const char* const kKindNames[] = {"bool",   "int",      "float",   "float2",     "float3",
                                         "float4", "float4x4", "texture", "texturecube"};

zEffectSlot::Kind zEffectSlot::KindOf(const char* name) {
  for (int i = 0; i < NumKinds; i++) {
    // Unknown or null names return NumKinds, meaning not found.
    if (name && strcmp(kKindNames[i], name) == 0) return Kind(i);
  }
  return NumKinds;
}

const char* zEffectSlot::NameOf(Kind k) { return (k >= 0 && k < NumKinds) ? kKindNames[k] : "?"; }

// Marks the slot as changed, so any binding that uploaded an older version sends it again.
void zEffectSlot::Touch() { this->version = ++g_versionCounter; }

//------------------------------------------------------------------------------
// zEffectPool

zEffectPool* zEffectPool::Instance() {
  // One process-wide pool for every effect that is given it.
  static zEffectPool pool;
  return &pool;
}

std::shared_ptr<zEffectSlot> zEffectPool::Acquire(const std::string& name, zEffectSlot::Kind kind, int arraySize,
                                                  const std::vector<uint32_t>* defaults, std::string* error) {
  // The map holds weak references: a slot lives only while some parameter holds it, and an expired
  // entry is replaced by a fresh slot.
  std::shared_ptr<zEffectSlot> slot = this->slots[name].lock();
  if (slot) {
    // An existing slot must agree in kind and array size; it keeps its current values, and the
    // defaults passed here are ignored.
    if (slot->kind != kind || slot->arraySize != arraySize) {
      if (error) {
        *error = "shared parameter '" + name + "' is " + zEffectSlot::NameOf(slot->kind) + "[" +
                 std::to_string(slot->arraySize) + "] in the pool, not " + zEffectSlot::NameOf(kind) + "[" +
                 std::to_string(arraySize) + "]";
      }
      return nullptr;
    }
    return slot;
  }
  slot = std::make_shared<zEffectSlot>();
  slot->kind = kind;
  slot->arraySize = arraySize;
  slot->words.assign(size_t(zEffectSlot::WordsOf(kind) * arraySize), 0);
  // Defaults fill words from the start; surplus defaults are cut off and missing ones stay 0.
  if (defaults) std::copy(defaults->begin(), defaults->begin() + std::min(defaults->size(), slot->words.size()),
                          slot->words.begin());
  slot->Touch();
  this->slots[name] = slot;
  return slot;
}

std::shared_ptr<zEffectSlot> zEffectPool::Find(const std::string& name) {
  auto it = this->slots.find(name);
  return it == this->slots.end() ? nullptr : it->second.lock();
}

// Also prunes expired entries, so the map shrinks as effects unload.
int zEffectPool::GetNumLive() {
  int n = 0;
  for (auto it = this->slots.begin(); it != this->slots.end();) {
    if (it->second.expired()) {
      it = this->slots.erase(it);
    } else {
      n++;
      ++it;
    }
  }
  return n;
}

//------------------------------------------------------------------------------
// zEffect: loading

struct zEffect::ParseContext {
  zEffectPool* pool = nullptr;
  // Folder tried for includes whose name alone cannot be read; when not empty it ends with '/' or
  // ':'.
  std::string baseDir;
  // Holds the first error met; parsing stops there.
  std::string error;
  std::set<std::string> openIncludes;  // cycle guard
};

zEffect::zEffect() {}

// Unload ends an active Begin first, restoring the saved device state.
zEffect::~zEffect() { this->Unload(); }

void zEffect::SetTextureResolver(zEffectTextureResolver fn) { g_textureResolver = fn; }

zEffectTextureResolver zEffect::GetTextureResolver() { return g_textureResolver; }

bool zEffect::Load(const char* fileName, zpDevice* dev, zEffectPool* pool, std::string* error) {
  z_assert(fileName);
  zFileServer2* fs = zFileServer2::Instance();
  // With a file server the path is mangled first, and the mangled path is what is read and named
  // in errors.
  const std::string mangled = fs ? std::string(fs->ManglePath(fileName).Get()) : std::string(fileName);
  std::string text;
  if (!ReadFile(mangled, text)) {
    if (error) *error = "could not read effect file '" + mangled + "'";
    return false;
  }
  // The folder of the effect, where includes are looked up when their bare name fails.
  std::string dir = mangled;
  while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  // Example: "shaders/lib/fx.xml" gives "shaders/lib/", and a name with no separator gives an
  // empty folder. A backslash, then a ':', is looked for only when no '/' is present.
  size_t sep = dir.find_last_of('/');
  if (sep == std::string::npos) sep = dir.find_last_of('\\');
  if (sep == std::string::npos) sep = dir.find_last_of(':');
  dir = (sep == std::string::npos) ? std::string() : dir.substr(0, sep + 1);
  return this->LoadFromText(text.c_str(), dir.c_str(), dev, pool, error);
}

bool zEffect::LoadFromText(const char* text, const char* baseDir, zpDevice* dev, zEffectPool* pool,
                           std::string* error) {
  z_assert(text && dev && pool);
  // The previous effect is dropped first, so a failed load leaves the effect empty rather than
  // holding the old one.
  this->Unload();
  this->device = dev;
  ParseContext ctx;
  ctx.pool = pool;
  ctx.baseDir = baseDir ? baseDir : "";
  // Example: "shaders" becomes "shaders/", while "data:" is left as it is.
  if (!ctx.baseDir.empty() && ctx.baseDir.back() != '/' && ctx.baseDir.back() != ':') ctx.baseDir += '/';
  bool ok = this->ParseDocument(ctx, text, "effect", 0);
  // A document that parses but declares no technique is refused.
  if (ok && this->techniques.empty()) {
    ctx.error = "effect has no technique";
    ok = false;
  }
  // Compilation waits until the whole document, includes too, is parsed, since every pass is given
  // all parameters and code.
  if (ok) ok = this->Compile(&ctx.error);
  if (!ok) {
    if (error) *error = ctx.error;
    this->Unload();
    return false;
  }
  this->loaded = true;
  // A loaded effect starts at the first technique.
  this->curTechnique = 0;
  return true;
}

void zEffect::Unload() {
  if (this->active) this->End();
  for (Technique& t : this->techniques) {
    for (Pass& p : t.passes) {
      // Each pass owns its program, which is deleted here.
      delete p.program;
      p.program = nullptr;
    }
  }
  this->techniques.clear();
  this->params.clear();
  this->namedShaders.clear();
  this->code.clear();
  this->loaded = false;
  this->curTechnique = 0;
  this->curPass = -1;
}

void zEffect::Invalidate() {
  for (Technique& t : this->techniques) {
    for (Pass& p : t.passes) {
      // Zero matches no version set by Touch, so every uniform is sent again at the next BeginPass
      // or CommitChanges.
      for (Binding& b : p.bindings) b.uploaded = 0;
    }
  }
}

bool zEffect::ReadInclude(ParseContext& ctx, const char* name, std::string& text, std::string& path) {
  // The include name is tried as given first, then relative to the effect's folder.
  path = name;
  if (ReadFile(path, text)) return true;
  const std::string second = ctx.baseDir + name;
  path = second;
  if (ReadFile(path, text)) return true;
  z_printf("zD3D9Shader: could not open include file '%s' nor '%s'!\n", name, second.c_str());
  return false;
}

bool zEffect::ParseDocument(ParseContext& ctx, const char* text, const std::string& source, int depth) {
  // Checked on the raw text, so a deeply nested document is refused before TinyXML recurses into
  // it.
  if (!z_xml_nesting_within(text, kMaxElementDepth)) {
    ctx.error = source + ": elements nest deeper than " + std::to_string(kMaxElementDepth) + " levels";
    return false;
  }
  TiXmlDocument doc;
  const bool condensed = TiXmlBase::IsWhiteSpaceCondensed();
  // Whitespace condensing is a TinyXML global; it is turned off only for this parse and restored
  // after, so line breaks in shader bodies survive.
  TiXmlBase::SetCondenseWhiteSpace(false);  // GLSL keeps its lines
  doc.Parse(text);
  TiXmlBase::SetCondenseWhiteSpace(condensed);
  if (doc.Error()) {
    ctx.error = source + ":" + std::to_string(doc.ErrorRow()) + ": XML error: " + doc.ErrorDesc();
    return false;
  }
  TiXmlElement* root = doc.RootElement();
  if (!root || strcmp(root->Value(), "effect") != 0) {
    ctx.error = source + ": the root element is not <effect>";
    return false;
  }
  // Children are handled in document order: a parameter must come before a state that reads it
  // with '$', and a named shader before a pass that uses it, because both are looked up while
  // parsing. Includes are parsed in place, so their declarations count as coming at the include.
  for (TiXmlElement* elm = root->FirstChildElement(); elm; elm = elm->NextSiblingElement()) {
    const std::string tag = elm->Value();
    if (tag == "include") {
      const char* file = elm->Attribute("file");
      if (!file || !*file) {
        ctx.error = Where(source, elm) + "<include> without file";
        return false;
      }
      // Example: the top document includes at depth 1, so the seventeenth nested include is
      // refused.
      if (depth + 1 > kMaxIncludeDepth) {
        ctx.error = Where(source, elm) + "includes nested too deeply";
        return false;
      }
      std::string incText, incPath;
      if (!this->ReadInclude(ctx, file, incText, incPath)) {
        ctx.error = Where(source, elm) + "could not open include file '" + file + "'";
        return false;
      }
      // The cycle check uses the resolved path, so a file that includes itself, directly or
      // through others, is refused.
      if (ctx.openIncludes.count(incPath)) {
        ctx.error = Where(source, elm) + "include cycle through '" + incPath + "'";
        return false;
      }
      ctx.openIncludes.insert(incPath);
      const bool ok = this->ParseDocument(ctx, incText.c_str(), incPath, depth + 1);
      // The path is removed after its parse, so the same file may be included again later beside
      // itself; a second copy of a parameter or technique would still be refused as declared
      // twice.
      ctx.openIncludes.erase(incPath);
      if (!ok) return false;
    } else if (tag == "parameter") {
      if (!this->ParseParameter(ctx, elm, source)) return false;
    } else if (tag == "code") {
      // Every code block is joined in order and placed once before every shader body.
      this->code += ElementText(elm);
      this->code += "\n";
    } else if (tag == "shader") {
      const char* name = elm->Attribute("name");
      if (!name || !*name) {
        ctx.error = Where(source, elm) + "<shader> without name";
        return false;
      }
      // A later shader with the same name replaces the earlier one.
      this->namedShaders[name] = ElementText(elm);
    } else if (tag == "technique") {
      if (!this->ParseTechnique(ctx, elm, source)) return false;
    } else {
      ctx.error = Where(source, elm) + "unknown element <" + tag + ">";
      return false;
    }
  }
  return true;
}

bool zEffect::ParseParameter(ParseContext& ctx, TiXmlElement* elm, const std::string& source) {
  const char* name = elm->Attribute("name");
  const char* type = elm->Attribute("type");
  if (!name || !*name || !type) {
    ctx.error = Where(source, elm) + "<parameter> needs name and type";
    return false;
  }
  for (const char* c = name; *c; c++) {
    // The name becomes a GLSL uniform name, so only letters, digits and underscores are allowed,
    // and it may not start with a digit.
    if (!(isalnum((unsigned char)*c) || *c == '_') || (c == name && isdigit((unsigned char)*c))) {
      ctx.error = Where(source, elm) + "parameter name '" + name + "' is not an identifier";
      return false;
    }
  }
  if (this->FindParameter(name) >= 0) {
    ctx.error = Where(source, elm) + "parameter '" + name + "' declared twice";
    return false;
  }
  const zEffectSlot::Kind kind = zEffectSlot::KindOf(type);
  if (kind == zEffectSlot::NumKinds) {
    ctx.error = Where(source, elm) + "unknown parameter type '" + type + "'";
    return false;
  }
  uint32_t size = 1;
  if (const char* s = elm->Attribute("size")) {
    // Arrays take 1 to 1024 elements, and texture parameters cannot be arrays.
    if (!ParseUInt(s, size) || size < 1 || size > 1024 || zEffectSlot::IsTexture(kind)) {
      ctx.error = Where(source, elm) + "bad array size '" + s + "'";
      return false;
    }
  }
  Param p;
  p.name = name;
  if (const char* sh = elm->Attribute("shared")) {
    uint32_t b;
    // The shared flag accepts the same values as a boolean state: true, false, 0 or 1.
    if (!ParseStateValue(VBool, sh, b)) {
      ctx.error = Where(source, elm) + "bad shared flag '" + sh + "'";
      return false;
    }
    p.shared = b != 0;
  }
  // Default value: whitespace-separated numbers filling the elements from the start.
  std::vector<uint32_t> defaults;
  const bool hasDefault = elm->Attribute("default") != nullptr;
  if (hasDefault) {
    if (zEffectSlot::IsTexture(kind)) {
      ctx.error = Where(source, elm) + "a texture parameter takes no default";
      return false;
    }
    std::string text = elm->Attribute("default");
    size_t pos = 0;
    while (true) {
      // Spaces, tabs, line breaks and commas all separate values, so "1, 0 0,1" gives four values.
      pos = text.find_first_not_of(" \t\r\n,", pos);
      if (pos == std::string::npos) break;
      size_t end = text.find_first_of(" \t\r\n,", pos);
      if (end == std::string::npos) end = text.size();
      const std::string tok = text.substr(pos, end - pos);
      pos = end;
      uint32_t w;
      if (zEffectSlot::IsInteger(kind)) {
        // Integer kinds also accept true and false.
        if (!ParseStateValue(VBool, tok, w) && !ParseUInt(tok, w)) {
          ctx.error = Where(source, elm) + "bad default value '" + tok + "'";
          return false;
        }
      } else {
        float f;
        if (!ParseFloat(tok, f)) {
          ctx.error = Where(source, elm) + "bad default value '" + tok + "'";
          return false;
        }
        // Float values are kept as bit patterns, like float states.
        w = std::bit_cast<uint32_t>(f);
      }
      defaults.push_back(w);
    }
    // Example: a float3 of size 2 holds at most 6 values; fewer are allowed and leave the rest 0.
    if (defaults.size() > size_t(zEffectSlot::WordsOf(kind)) * size) {
      ctx.error = Where(source, elm) + "too many default values for '" + name + "'";
      return false;
    }
  }
  for (TiXmlElement* child = elm->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const std::string tag = child->Value();
    if (tag == "annotation") {
      const char* an = child->Attribute("name");
      const char* av = child->Attribute("value");
      if (!an || !av) {
        ctx.error = Where(source, child) + "<annotation> needs name and value";
        return false;
      }
      p.annotations.emplace_back(an, av);
    } else if (tag == "sampler") {
      const char* sn = child->Attribute("state");
      const char* sv = child->Attribute("value");
      const SamplerInfo* info = nullptr;
      for (const SamplerInfo& si : kSamplers) {
        // The last match wins; only names in kSamplers are valid, and only texture parameters may
        // carry sampler states.
        if (sn && strcmp(si.name, sn) == 0) info = &si;
      }
      uint32_t v = 0;
      if (!zEffectSlot::IsTexture(kind) || !info || !sv || !ParseStateValue(info->kind, sv, v)) {
        ctx.error = Where(source, child) + "bad sampler state '" + (sn ? sn : "") + "'";
        return false;
      }
      p.samplerStates.emplace_back(info->state, v);
    } else {
      ctx.error = Where(source, child) + "unknown element <" + tag + "> in parameter";
      return false;
    }
  }
  // Shared parameters come from the pool, where a live slot of the same kind and size is reused
  // with its current values; the others get a slot of their own.
  if (p.shared) {
    std::string err;
    p.slot = ctx.pool->Acquire(p.name, kind, int(size), hasDefault ? &defaults : nullptr, &err);
    if (!p.slot) {
      ctx.error = Where(source, elm) + err;
      return false;
    }
  } else {
    p.slot = std::make_shared<zEffectSlot>();
    p.slot->kind = kind;
    p.slot->arraySize = int(size);
    p.slot->words.assign(size_t(zEffectSlot::WordsOf(kind)) * size, 0);
    // The size check above guarantees that the defaults fit in the words.
    std::copy(defaults.begin(), defaults.end(), p.slot->words.begin());
    p.slot->Touch();
  }
  this->params.push_back(std::move(p));
  return true;
}

bool zEffect::ParseState(ParseContext& ctx, TiXmlElement* elm, StateSet& out, const std::string& source) {
  const char* name = elm->Attribute("name");
  const char* value = elm->Attribute("value");
  const StateInfo* info = nullptr;
  for (const StateInfo& si : kStates) {
    if (name && strcmp(si.name, name) == 0) info = &si;
  }
  if (!info) {
    ctx.error = Where(source, elm) + "unknown render state '" + (name ? name : "") + "'";
    return false;
  }
  if (!value) {
    ctx.error = Where(source, elm) + "render state '" + name + "' without value";
    return false;
  }
  out.state = info->state;
  // A value of "$name" reads a parameter at run time instead of a constant; the parameter must
  // already be declared, must not be a texture and must not be an array.
  if (value[0] == '$') {
    const int p = this->FindParameter(value + 1);
    if (p < 0 || zEffectSlot::IsTexture(this->params[size_t(p)].slot->kind) ||
        this->params[size_t(p)].slot->arraySize != 1) {
      ctx.error = Where(source, elm) + "render state '" + name + "' reads unknown or unfit parameter '" +
                  (value + 1) + "'";
      return false;
    }
    // A param index of 0 or more marks the state as read from a parameter, and value is then not
    // used.
    out.param = p;
    return true;
  }
  if (!ParseStateValue(info->kind, value, out.value)) {
    ctx.error = Where(source, elm) + "bad value '" + value + "' for render state '" + name + "'";
    return false;
  }
  return true;
}

bool zEffect::ParseTechnique(ParseContext& ctx, TiXmlElement* elm, const std::string& source) {
  Technique tech;
  const char* tname = elm->Attribute("name");
  if (!tname || !*tname) {
    ctx.error = Where(source, elm) + "<technique> without name";
    return false;
  }
  if (this->FindTechnique(tname) >= 0) {
    ctx.error = Where(source, elm) + "technique '" + tname + "' declared twice";
    return false;
  }
  tech.name = tname;
  for (TiXmlElement* pe = elm->FirstChildElement(); pe; pe = pe->NextSiblingElement()) {
    // A technique may hold only <pass> children.
    if (strcmp(pe->Value(), "pass") != 0) {
      ctx.error = Where(source, pe) + "unknown element <" + pe->Value() + "> in technique";
      return false;
    }
    Pass pass;
    // Pass names are optional and default to empty.
    pass.name = pe->Attribute("name") ? pe->Attribute("name") : "";
    for (TiXmlElement* se = pe->FirstChildElement(); se; se = se->NextSiblingElement()) {
      const std::string tag = se->Value();
      if (tag == "state") {
        StateSet s;
        if (!this->ParseState(ctx, se, s, source)) return false;
        // A later setting of the same state replaces the earlier one.
        auto same = std::find_if(pass.states.begin(), pass.states.end(),
                                 [&](const StateSet& o) { return o.state == s.state; });
        if (same != pass.states.end()) {
          *same = s;
        } else {
          pass.states.push_back(s);
        }
      } else if (tag == "vertex" || tag == "fragment") {
        std::string body;
        // "use" takes the body of a <shader> declared earlier; otherwise the element's own text is
        // the body.
        if (const char* use = se->Attribute("use")) {
          auto it = this->namedShaders.find(use);
          if (it == this->namedShaders.end()) {
            ctx.error = Where(source, se) + "unknown shader '" + use + "'";
            return false;
          }
          body = it->second;
        } else {
          body = ElementText(se);
        }
        (tag == "vertex" ? pass.vertex : pass.fragment) = body;
      } else {
        ctx.error = Where(source, se) + "unknown element <" + tag + "> in pass";
        return false;
      }
    }
    // An empty body, whether written in the pass or taken from a named shader, is refused.
    if (pass.vertex.empty() || pass.fragment.empty()) {
      ctx.error = Where(source, pe) + "pass needs a vertex and a fragment body";
      return false;
    }
    tech.passes.push_back(std::move(pass));
  }
  if (tech.passes.empty()) {
    ctx.error = Where(source, elm) + "technique '" + tname + "' has no pass";
    return false;
  }
  this->techniques.push_back(std::move(tech));
  return true;
}

bool zEffect::Compile(std::string* error) {
  // Every stage gets the same header: GLSL 3.30, one uniform per parameter in declaration order,
  // then all <code> text.
  std::string header = "#version 330 core\n";
  for (const Param& p : this->params) {
    header += "uniform ";
    header += GlslType(p.slot->kind);
    header += " " + p.name;
    if (p.slot->arraySize > 1) header += "[" + std::to_string(p.slot->arraySize) + "]";
    header += ";\n";
  }
  header += this->code;
  for (Technique& t : this->techniques) {
    for (size_t pi = 0; pi < t.passes.size(); pi++) {
      Pass& pass = t.passes[pi];
      const std::string vs = header + "#line 1\n" + pass.vertex;
      const std::string fs = header + "#line 1\n" + pass.fragment;
      std::string log;
      pass.program = this->device->CreateProgram(vs.c_str(), fs.c_str(), &log);
      if (!pass.program) {
        if (error) *error = "technique '" + t.name + "' pass " + std::to_string(pi) + ": GLSL error:\n" + log;
        return false;
      }
      // Texture units are numbered per pass, in parameter order, counting only textures the
      // program uses; if a program uses the second and fourth of four texture parameters, they get
      // units 0 and 1.
      int unit = 0;
      for (size_t i = 0; i < this->params.size(); i++) {
        Param& p = this->params[i];
        const int u = pass.program->FindUniform(p.name.c_str());
        // A parameter the program does not expose as a uniform gets no binding and stays unused
        // unless a state reads it.
        if (u < 0) continue;
        p.used = true;
        Binding b;
        b.param = int(i);
        b.uniform = u;
        if (zEffectSlot::IsTexture(p.slot->kind)) {
          if (unit >= zpMaxTextureStages) {
            if (error) *error = "technique '" + t.name + "' pass " + std::to_string(pi) + " samples too many textures";
            return false;
          }
          b.unit = unit++;
          // The sampler uniform is pointed at its unit once here, and Upload later binds the
          // texture to that unit.
          pass.program->SetInts(u, &b.unit, 1);
        }
        pass.bindings.push_back(b);
      }
      for (const StateSet& s : pass.states) {
        // A parameter read only by a render state also counts as used.
        if (s.param >= 0) this->params[size_t(s.param)].used = true;
      }
    }
  }
  return true;
}

//------------------------------------------------------------------------------
// zEffect: parameters and techniques

int zEffect::FindParameter(const char* name) const {
  // Linear search by exact name, giving -1 when the name is absent or null.
  if (!name) return -1;
  for (size_t i = 0; i < this->params.size(); i++) {
    if (this->params[i].name == name) return int(i);
  }
  return -1;
}

const char* zEffect::GetParameterName(int i) const {
  z_assert(i >= 0 && i < this->GetNumParameters());
  return this->params[size_t(i)].name.c_str();
}

zEffectSlot::Kind zEffect::GetParameterKind(int i) const {
  z_assert(i >= 0 && i < this->GetNumParameters());
  return this->params[size_t(i)].slot->kind;
}

int zEffect::GetParameterArraySize(int i) const {
  z_assert(i >= 0 && i < this->GetNumParameters());
  return this->params[size_t(i)].slot->arraySize;
}

bool zEffect::IsParameterShared(int i) const {
  z_assert(i >= 0 && i < this->GetNumParameters());
  return this->params[size_t(i)].shared;
}

bool zEffect::IsParameterUsed(int i) const {
  if (i < 0 || i >= this->GetNumParameters()) return false;
  // A shared parameter counts as used: other effects read it from the pool.
  return this->params[size_t(i)].used || this->params[size_t(i)].shared;
}

const char* zEffect::GetAnnotation(int i, const char* name) const {
  z_assert(i >= 0 && i < this->GetNumParameters());
  for (const auto& a : this->params[size_t(i)].annotations) {
    // The first annotation with that name wins; the result is null when none matches or the name
    // is null.
    if (name && a.first == name) return a.second.c_str();
  }
  return nullptr;
}

const zEffectSlot* zEffect::GetSlot(int i) const {
  z_assert(i >= 0 && i < this->GetNumParameters());
  return this->params[size_t(i)].slot.get();
}

bool zEffect::SetInts(int i, const int* values, int count) {
  if (i < 0 || i >= this->GetNumParameters() || !values || count <= 0) return false;
  zEffectSlot& s = *this->params[size_t(i)].slot;
  if (zEffectSlot::IsTexture(s.kind)) return false;
  // At most as many words as the slot holds are written, and the rest keep their values; counts
  // are in words, so one float4 needs 4 values.
  const size_t n = std::min(size_t(count), s.words.size());
  for (size_t k = 0; k < n; k++) {
    // Integer parameters take the values, float parameters their float form.
    s.words[k] = zEffectSlot::IsInteger(s.kind)
                     ? uint32_t(s.kind == zEffectSlot::Bool ? (values[k] != 0) : values[k])
                     : std::bit_cast<uint32_t>(float(values[k]));
  }
  // Touch after writing marks the change for every binding, including those of other effects
  // sharing this slot.
  s.Touch();
  return true;
}

bool zEffect::SetFloats(int i, const float* values, int count) {
  if (i < 0 || i >= this->GetNumParameters() || !values || count <= 0) return false;
  zEffectSlot& s = *this->params[size_t(i)].slot;
  if (zEffectSlot::IsTexture(s.kind)) return false;
  const size_t n = std::min(size_t(count), s.words.size());
  for (size_t k = 0; k < n; k++) {
    if (zEffectSlot::IsInteger(s.kind)) {
      // Floats written to integer kinds are truncated toward zero, so 2.7 gives 2, and a Bool
      // becomes 1 for any nonzero value.
      s.words[k] = s.kind == zEffectSlot::Bool ? uint32_t(values[k] != 0.0f) : uint32_t(int(values[k]));
    } else {
      s.words[k] = std::bit_cast<uint32_t>(values[k]);
    }
  }
  s.Touch();
  return true;
}

bool zEffect::SetTexture(int i, zResource* texture) {
  if (i < 0 || i >= this->GetNumParameters()) return false;
  zEffectSlot& s = *this->params[size_t(i)].slot;
  if (!zEffectSlot::IsTexture(s.kind)) return false;
  // Only the resource is stored; the device texture is resolved again at each upload.
  s.texture.set(texture);
  s.Touch();
  return true;
}

int zEffect::FindTechnique(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < this->techniques.size(); i++) {
    if (this->techniques[i].name == name) return int(i);
  }
  return -1;
}

const char* zEffect::GetTechniqueName(int i) const {
  z_assert(i >= 0 && i < this->GetNumTechniques());
  return this->techniques[size_t(i)].name.c_str();
}

bool zEffect::SetTechnique(int i) {
  // The technique cannot change between Begin and End, because the saved state and the current
  // pass belong to it.
  if (i < 0 || i >= this->GetNumTechniques() || this->active) return false;
  this->curTechnique = i;
  return true;
}

int zEffect::GetNumPasses(int i) const {
  if (i < 0 || i >= this->GetNumTechniques()) return 0;
  return int(this->techniques[size_t(i)].passes.size());
}

zpProgram* zEffect::GetProgram(int tech, int pass) const {
  // GetNumPasses gives 0 for an unknown technique, so a bad technique index also returns null.
  if (pass < 0 || pass >= this->GetNumPasses(tech)) return nullptr;
  return this->techniques[size_t(tech)].passes[size_t(pass)].program;
}

//------------------------------------------------------------------------------
// zEffect: running

int zEffect::Begin(unsigned flags) {
  // Returns 0 passes when nothing is loaded or Begin is repeated, so the caller runs no pass.
  if (!this->loaded) return 0;
  if (this->active) {
    z_printf("zEffect: Begin() while the effect is already begun\n");
    return 0;
  }
  Technique& tech = this->techniques[size_t(this->curTechnique)];
  this->beginFlags = flags;
  this->savedStates.clear();
  this->savedTextures.clear();
  this->savedSamplers.clear();
  this->savedProgram = nullptr;
  // Unless DontSaveState is set, each render state written by any pass of the technique is saved
  // once, with its value from before the first pass.
  if (!(flags & DontSaveState)) {
    for (const Pass& p : tech.passes) {
      for (const StateSet& s : p.states) {
        auto same = std::find_if(this->savedStates.begin(), this->savedStates.end(),
                                 [&](const std::pair<zpRS, uint32_t>& o) { return o.first == s.state; });
        if (same == this->savedStates.end()) {
          this->savedStates.emplace_back(s.state, this->device->GetRenderState(s.state));
        }
      }
    }
  }
  // savedProgram stays null when shader state is not saved, and End checks the flag before
  // restoring it.
  if (!(flags & DontSaveShaderState)) this->savedProgram = this->device->GetProgram();
  // Units are gathered across all passes, so each unit's texture and all of its sampler states are
  // saved once.
  if (!(flags & DontSaveSamplerState)) {
    std::set<int> units;
    for (const Pass& p : tech.passes) {
      for (const Binding& b : p.bindings) {
        if (b.unit >= 0) units.insert(b.unit);
      }
    }
    for (int u : units) {
      this->savedTextures.emplace_back(u, this->device->GetTexture(u));
      std::vector<uint32_t> ss;
      for (int k = 0; k < int(zpSS::Count); k++) ss.push_back(this->device->GetSamplerState(u, zpSS(k)));
      this->savedSamplers.emplace_back(u, std::move(ss));
    }
  }
  this->active = true;
  this->curPass = -1;
  // The count lets the caller run BeginPass from 0 to count minus 1.
  return int(tech.passes.size());
}

uint32_t zEffect::StateValue(const StateSet& s) const {
  // Constant states return their parsed value.
  if (s.param < 0) return s.value;
  const zEffectSlot& slot = *this->params[size_t(s.param)].slot;
  // Only the first word of the parameter is read, and an empty slot reads as 0.
  const uint32_t w = slot.words.empty() ? 0 : slot.words[0];
  const bool floatState = s.state == zpRS::DepthBias || s.state == zpRS::SlopeScaleDepthBias ||
                          s.state == zpRS::PointSize;
  // Example: an int parameter of 3 that feeds PointSize becomes the bits of 3.0f, while a float of
  // 0.75 that feeds AlphaRef becomes the integer 0.
  if (zEffectSlot::IsInteger(slot.kind)) return floatState ? std::bit_cast<uint32_t>(float(int(w))) : w;
  return floatState ? w : uint32_t(int(std::bit_cast<float>(w)));
}

void zEffect::Upload(Pass& pass, bool all) {
  for (Binding& b : pass.bindings) {
    const Param& p = this->params[size_t(b.param)];
    const zEffectSlot& s = *p.slot;
    // Texture bindings skip the version check, and the all flag does not affect them; their
    // texture and sampler states are compared with the device on every upload.
    if (b.unit >= 0) {
      zpTexture* tex = nullptr;
      zResource* res = s.texture.getunsafe();
      // Without a resolver or without a resource, the unit is bound to null.
      if (res && g_textureResolver) tex = g_textureResolver(res);
      if (this->device->GetTexture(b.unit) != tex) this->device->SetTexture(b.unit, tex);
      for (const auto& ss : p.samplerStates) {
        if (this->device->GetSamplerState(b.unit, ss.first) != ss.second) {
          this->device->SetSamplerState(b.unit, ss.first, ss.second);
        }
      }
      continue;
    }
    // A uniform is sent only when its slot has changed since this binding last sent it, unless all
    // is set.
    if (!all && b.uploaded == s.version) continue;
    if (zEffectSlot::IsInteger(s.kind)) {
      // The whole array is sent as one run of words, as ints for integer kinds and as floats
      // otherwise.
      pass.program->SetInts(b.uniform, reinterpret_cast<const int*>(s.words.data()), int(s.words.size()));
    } else {
      pass.program->SetFloats(b.uniform, reinterpret_cast<const float*>(s.words.data()), int(s.words.size()));
    }
    b.uploaded = s.version;
  }
}

void zEffect::ApplyStates(const Pass& pass) {
  for (const StateSet& s : pass.states) {
    const uint32_t v = this->StateValue(s);
    // Only states whose value differs from the device are set.
    if (this->device->GetRenderState(s.state) != v) this->device->SetRenderState(s.state, v);
  }
}

bool zEffect::BeginPass(int pass) {
  if (!this->active) {
    z_printf("zEffect: BeginPass() outside Begin/End\n");
    return false;
  }
  Technique& tech = this->techniques[size_t(this->curTechnique)];
  if (pass < 0 || pass >= int(tech.passes.size())) {
    z_printf("zEffect: BeginPass(%d): no such pass\n", pass);
    return false;
  }
  Pass& p = tech.passes[size_t(pass)];
  this->curPass = pass;
  // The pass program is bound first, then changed uniforms and the textures are sent, then the
  // render states are applied.
  this->device->SetProgram(p.program);
  this->Upload(p, false);
  this->ApplyStates(p);
  return true;
}

void zEffect::CommitChanges() {
  // Has effect only inside a pass; it sends parameter changes made between draws of one pass.
  if (!this->active || this->curPass < 0) return;
  Pass& p = this->techniques[size_t(this->curTechnique)].passes[size_t(this->curPass)];
  // A nested effect may have replaced the program.
  if (this->device->GetProgram() != p.program) this->device->SetProgram(p.program);
  this->Upload(p, false);
  this->ApplyStates(p);
}

// EndPass leaves the device state as the pass set it; only End restores it.
void zEffect::EndPass() { this->curPass = -1; }

void zEffect::End() {
  if (!this->active) return;
  // Restores render states, then the program, textures and samplers, setting only the values that
  // differ from the device.
  for (const auto& s : this->savedStates) {
    if (this->device->GetRenderState(s.first) != s.second) this->device->SetRenderState(s.first, s.second);
  }
  if (!(this->beginFlags & DontSaveShaderState) && this->device->GetProgram() != this->savedProgram) {
    this->device->SetProgram(this->savedProgram);
  }
  for (const auto& t : this->savedTextures) {
    if (this->device->GetTexture(t.first) != t.second) this->device->SetTexture(t.first, t.second);
  }
  for (const auto& s : this->savedSamplers) {
    for (int k = 0; k < int(zpSS::Count); k++) {
      if (this->device->GetSamplerState(s.first, zpSS(k)) != s.second[size_t(k)]) {
        this->device->SetSamplerState(s.first, zpSS(k), s.second[size_t(k)]);
      }
    }
  }
  this->savedStates.clear();
  this->savedTextures.clear();
  this->savedSamplers.clear();
  this->savedProgram = nullptr;
  this->active = false;
  this->curPass = -1;
}
