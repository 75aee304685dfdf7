// zEffect, reading: effect files and their includes parsed with TinyXML into
// parameters (slots of the pool), render and sampler states and techniques.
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

#include "kernel/zfileserver2.h"
#include "kernel/ztypes.h"
#include "xml/zxmlnesting.h"

namespace {

// Counts include levels below the effect file, which is level 0, so a chain of 16 nested includes
// loads and a 17th is refused.
const int kMaxIncludeDepth = 16;
// Deeper element nesting than this is refused before TinyXML builds it recursively.
const int kMaxElementDepth = 64;

// How the value of a render or sampler state is written.
enum ValueKind { VBool, VInt, VFloat, VColor, VCull, VCmp, VBlend, VBlendOp, VStencilOp, VFill, VMask, VAddress, VFilter };

// One render state: its name in the file, the device state it sets and how its value text is
// parsed.
struct StateInfo {
  const char* name;
  zpRS state;
  ValueKind kind;
};

// ParseState searches this table with an exact, case-sensitive name compare; the value names in
// the tables below, by contrast, match in any case.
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
    {"DepthClamp", zpRS::DepthClamp, VBool},
};

struct SamplerInfo {
  const char* name;
  zpSS state;
  ValueKind kind;
};

// Sampler states allowed inside a texture parameter, looked up the same exact way.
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
// Each mask name is a single bit, so names joined with '|' OR into one value.
const NamedValue kMask[] = {{"Red", 1}, {"Green", 2}, {"Blue", 4}, {"Alpha", 8}};

// Linear, case-insensitive search returning the first match; out is left untouched when nothing
// matches.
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
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 also reads a leading 0 as octal, so "010" gives 8. Negative values down to -2147483648
  // are taken and wrap, so "-1" gives 0xffffffff; trailing characters, an empty string or a value
  // above 0xffffffff fail.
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
  // Rejects trailing characters, range errors from strtof, and infinities or NaN, so "1.5f" and
  // "inf" both fail.
  if (errno || !end || *end || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// The value of a state written as text.
bool ParseStateValue(ValueKind kind, const std::string& text, uint32_t& out) {
  // Packs every kind into one 32-bit word: integers as they are, floats as their bit pattern,
  // names as their table value.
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
      // Besides true/false in any case, a Bool takes the numbers 0 and 1; "2" fails.
      return ParseUInt(text, out) && out <= 1;
    case VInt:
    // A color is a plain packed integer, written for example as 0xff00ff00.
    case VColor:
      return ParseUInt(text, out);
    case VFloat: {
      float f;
      if (!ParseFloat(text, f)) return false;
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
      // A number is taken when it fits the four mask bits; a number above 15 fails here and is not
      // tried as names.
      if (ParseUInt(text, out)) return out <= 0xf;
      // "Red|Green|Blue|Alpha"
      out = 0;
      size_t start = 0;
      // Splits on '|' and trims blanks, so "Red | Blue" gives 1|4 = 5. An empty part fails, so ""
      // and "Red|" are refused; the loop ends once start passes the end of the text.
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
  // Reached only for a kind the switch does not list.
  return false;
}

// Reads a whole file through the file server; false when it cannot be opened or read whole.
bool ReadFile(const std::string& path, std::string& text) {
  // Fails also when there is no file server instance.
  zFileServer2* fs = zFileServer2::Instance();
  return fs && fs->ReadWholeFile(path.c_str(), text) == zFileServer2::ReadOk;
}

// The text of an element (CDATA or plain), empty when it has none.
std::string ElementText(TiXmlElement* elm) {
  // Joins only the direct text children (TinyXML holds CDATA as text nodes too); text inside
  // nested elements is left out.
  std::string out;
  for (TiXmlNode* child = elm->FirstChild(); child; child = child->NextSibling()) {
    if (TiXmlText* t = child->ToText()) out += t->Value();
  }
  return out;
}

// Error prefix of the form "source:row: ".
std::string Where(const std::string& source, TiXmlElement* elm) {
  return source + ":" + std::to_string(elm->Row()) + ": ";
}

}  // namespace

// Lives for one LoadFromText call. openIncludes holds only the includes on the current chain, so
// one file may be included by several siblings but not reach itself through a cycle.
struct zEffect::ParseContext {
  zEffectPool* pool = nullptr;
  std::string baseDir;
  std::string error;
  std::set<std::string> openIncludes;  // cycle guard
};

bool zEffect::Load(const char* fileName, zpDevice* dev, zEffectPool* pool, std::string* error) {
  z_assert(fileName);
  zFileServer2* fs = zFileServer2::Instance();
  // The name goes through the file server's path mangling when there is a file server; the mangled
  // name is both read and used for the base folder.
  const std::string mangled = fs ? std::string(fs->ManglePath(fileName).Get()) : std::string(fileName);
  std::string text;
  if (!ReadFile(mangled, text)) {
    if (error) *error = "could not read effect file '" + mangled + "'";
    return false;
  }
  // The folder of the effect, where includes are looked up when their bare name fails.
  std::string dir = mangled;
  while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  // Trailing separators are dropped first, then the folder ends at the last '/', else the last
  // '\', else the last ':'; "fx/water.fx" gives "fx/", "a/b/" gives "a/", and a bare name gives an
  // empty folder.
  size_t sep = dir.find_last_of('/');
  if (sep == std::string::npos) sep = dir.find_last_of('\\');
  if (sep == std::string::npos) sep = dir.find_last_of(':');
  dir = (sep == std::string::npos) ? std::string() : dir.substr(0, sep + 1);
  return this->LoadFromText(text.c_str(), dir.c_str(), dev, pool, error);
}

bool zEffect::LoadFromText(const char* text, const char* baseDir, zpDevice* dev, zEffectPool* pool,
                           std::string* error) {
  z_assert(text && dev && pool);
  // Unloads first, so the earlier contents never mix with the new ones; a failed load unloads
  // again and leaves the effect empty.
  this->Unload();
  this->device = dev;
  ParseContext ctx;
  ctx.pool = pool;
  ctx.baseDir = baseDir ? baseDir : "";
  // A base folder gets a trailing '/' unless it already ends in '/' or ':', so include names can
  // be appended directly.
  if (!ctx.baseDir.empty() && ctx.baseDir.back() != '/' && ctx.baseDir.back() != ':') ctx.baseDir += '/';
  bool ok = this->ParseDocument(ctx, text, "effect", 0);
  if (ok && this->techniques.empty()) {
    ctx.error = "effect has no technique";
    ok = false;
  }
  // Compile runs only when parsing found at least one technique; any failure copies ctx.error out
  // and unloads what was built.
  if (ok) ok = this->Compile(&ctx.error);
  if (!ok) {
    if (error) *error = ctx.error;
    this->Unload();
    return false;
  }
  this->loaded = true;
  this->curTechnique = 0;
  this->pool = pool;
  // Only shared parameters some program uses take a reader, and counted records it so Unload gives
  // back exactly these. A count rising from 0 sets firstReader, which asks the pool for one
  // Refresh after all counts are raised.
  bool firstReader = false;
  for (Param& p : this->params) {
    if (!p.shared || !p.used) continue;
    p.counted = true;
    if (0 == p.slot->readers++) firstReader = true;
  }
  // Which parameters some program reads may have changed; a value the
  // graphics server left out because nothing read it is wanted now.
  pool->TouchReaders();
  if (firstReader) pool->Refresh();
  return true;
}

// Tries the name as given, then appended to the base folder of the top effect (not of the
// including file); path returns the spelling that opened, which keys the cycle guard and names the
// file in errors.
bool zEffect::ReadInclude(ParseContext& ctx, const char* name, std::string& text, std::string& path) {
  path = name;
  if (ReadFile(path, text)) return true;
  const std::string second = ctx.baseDir + name;
  path = second;
  if (ReadFile(path, text)) return true;
  z_printf("zD3D9Shader: could not open include file '%s' nor '%s'!\n", name, second.c_str());
  return false;
}

bool zEffect::ParseDocument(ParseContext& ctx, const char* text, const std::string& source, int depth) {
  if (!z_xml_nesting_within(text, kMaxElementDepth)) {
    ctx.error = source + ": elements nest deeper than " + std::to_string(kMaxElementDepth) + " levels";
    return false;
  }
  TiXmlDocument doc;
  // Whitespace condensing is a global TinyXML switch; it is saved and put back so other TinyXML
  // users keep their setting.
  const bool condensed = TiXmlBase::IsWhiteSpaceCondensed();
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
  // Children are handled in document order, includes in place, so a state's $parameter and a
  // pass's use= shader must be declared earlier in the text, in this file or in an include read
  // before.
  for (TiXmlElement* elm = root->FirstChildElement(); elm; elm = elm->NextSiblingElement()) {
    const std::string tag = elm->Value();
    if (tag == "include") {
      const char* file = elm->Attribute("file");
      if (!file || !*file) {
        ctx.error = Where(source, elm) + "<include> without file";
        return false;
      }
      // depth is this document's level; an include would sit at depth + 1.
      if (depth + 1 > kMaxIncludeDepth) {
        ctx.error = Where(source, elm) + "includes nested too deeply";
        return false;
      }
      std::string incText, incPath;
      if (!this->ReadInclude(ctx, file, incText, incPath)) {
        ctx.error = Where(source, elm) + "could not open include file '" + file + "'";
        return false;
      }
      // The key is the path string that opened the file; it is removed after the include is
      // parsed, so only the open chain counts.
      if (ctx.openIncludes.count(incPath)) {
        ctx.error = Where(source, elm) + "include cycle through '" + incPath + "'";
        return false;
      }
      ctx.openIncludes.insert(incPath);
      const bool ok = this->ParseDocument(ctx, incText.c_str(), incPath, depth + 1);
      ctx.openIncludes.erase(incPath);
      if (!ok) return false;
    } else if (tag == "parameter") {
      if (!this->ParseParameter(ctx, elm, source)) return false;
    } else if (tag == "code") {
      // Code sections of all files join in document order, each followed by a newline.
      this->code += ElementText(elm);
      this->code += "\n";
    } else if (tag == "shader") {
      const char* name = elm->Attribute("name");
      if (!name || !*name) {
        ctx.error = Where(source, elm) + "<shader> without name";
        return false;
      }
      // A later shader with the same name replaces the earlier one for passes parsed after it.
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

// Checks name, type, size, shared flag, default and children before building the slot, so a
// refused parameter adds nothing; parameters keep declaration order, so their indices stay fixed
// until Unload.
bool zEffect::ParseParameter(ParseContext& ctx, TiXmlElement* elm, const std::string& source) {
  const char* name = elm->Attribute("name");
  const char* type = elm->Attribute("type");
  if (!name || !*name || !type) {
    ctx.error = Where(source, elm) + "<parameter> needs name and type";
    return false;
  }
  for (const char* c = name; *c; c++) {
    // An identifier: letters, digits and '_', not starting with a digit; "2x" and "a-b" fail.
    if (!(isalnum((unsigned char)*c) || *c == '_') || (c == name && isdigit((unsigned char)*c))) {
      ctx.error = Where(source, elm) + "parameter name '" + name + "' is not an identifier";
      return false;
    }
  }
  // params spans all files parsed so far, so a name declared again in an include is refused too.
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
    // Any size attribute on a texture fails, even "1".
    if (!ParseUInt(s, size) || size < 1 || size > 1024 || zEffectSlot::IsTexture(kind)) {
      ctx.error = Where(source, elm) + "bad array size '" + s + "'";
      return false;
    }
  }
  Param p;
  p.name = name;
  if (const char* sh = elm->Attribute("shared")) {
    uint32_t b;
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
      // Tokens split on blanks or commas: for an int parameter "1, 0x10 true" gives 1, 16 and 1.
      pos = text.find_first_not_of(" \t\r\n,", pos);
      if (pos == std::string::npos) break;
      size_t end = text.find_first_of(" \t\r\n,", pos);
      if (end == std::string::npos) end = text.size();
      const std::string tok = text.substr(pos, end - pos);
      pos = end;
      uint32_t w;
      if (zEffectSlot::IsInteger(kind)) {
        // Integer kinds try true/false first, then any number; a float kind takes only finite
        // floats, stored as bits.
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
        w = std::bit_cast<uint32_t>(f);
      }
      defaults.push_back(w);
    }
    // At most WordsOf(kind) words per element times size; fewer are allowed and fill only the
    // leading words.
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
        // Sampler names compare exactly, case included.
        if (sn && strcmp(si.name, sn) == 0) info = &si;
      }
      uint32_t v = 0;
      // A sampler child on a non-texture parameter fails with the same message as an unknown
      // state.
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
  if (p.shared) {
    std::string err;
    // A shared parameter takes its slot from the pool by name, kind and size, passing the defaults
    // only when some were given; the pool's error text is prefixed with the position.
    p.slot = ctx.pool->Acquire(p.name, kind, int(size), hasDefault ? &defaults : nullptr, &err);
    if (!p.slot) {
      ctx.error = Where(source, elm) + err;
      return false;
    }
  } else {
    // A private slot gets WordsOf(kind) * size words, the parsed defaults copied from the start,
    // and a Touch.
    p.slot = std::make_shared<zEffectSlot>();
    p.slot->kind = kind;
    p.slot->arraySize = int(size);
    p.slot->Allocate(zEffectSlot::WordsOf(kind) * int(size));
    std::copy(defaults.begin(), defaults.end(), p.slot->words);
    p.slot->Touch();
  }
  this->params.push_back(std::move(p));
  return true;
}

// Either binds the state to a parameter (value "$name") or parses a fixed value by the state's
// kind.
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
  // A '$' value names a parameter declared earlier; it must be a single non-texture element, and
  // out.param records its index instead of a value.
  if (value[0] == '$') {
    const int p = this->FindParameter(value + 1);
    if (p < 0 || zEffectSlot::IsTexture(this->params[size_t(p)].slot->kind) ||
        this->params[size_t(p)].slot->arraySize != 1) {
      ctx.error = Where(source, elm) + "render state '" + name + "' reads unknown or unfit parameter '" +
                  (value + 1) + "'";
      return false;
    }
    out.param = p;
    return true;
  }
  if (!ParseStateValue(info->kind, value, out.value)) {
    ctx.error = Where(source, elm) + "bad value '" + value + "' for render state '" + name + "'";
    return false;
  }
  return true;
}

// Builds the whole technique locally and appends it only after every pass checked out, so a
// refused technique adds nothing.
bool zEffect::ParseTechnique(ParseContext& ctx, TiXmlElement* elm, const std::string& source) {
  Technique tech;
  const char* tname = elm->Attribute("name");
  if (!tname || !*tname) {
    ctx.error = Where(source, elm) + "<technique> without name";
    return false;
  }
  // Technique names are unique across all files of the effect.
  if (this->FindTechnique(tname) >= 0) {
    ctx.error = Where(source, elm) + "technique '" + tname + "' declared twice";
    return false;
  }
  tech.name = tname;
  for (TiXmlElement* pe = elm->FirstChildElement(); pe; pe = pe->NextSiblingElement()) {
    if (strcmp(pe->Value(), "pass") != 0) {
      ctx.error = Where(source, pe) + "unknown element <" + pe->Value() + "> in technique";
      return false;
    }
    Pass pass;
    pass.name = pe->Attribute("name") ? pe->Attribute("name") : "";
    if (const char* batch = pe->Attribute("batch")) {
      uint32_t n = 0;
      // batch, when given, must be 1..1024; without it the pass keeps its default.
      if (!ParseUInt(batch, n) || n < 1 || n > 1024) {
        ctx.error = Where(source, pe) + "bad batch '" + batch + "' (a whole number 1..1024)";
        return false;
      }
      pass.batch = int(n);
    }
    for (TiXmlElement* se = pe->FirstChildElement(); se; se = se->NextSiblingElement()) {
      const std::string tag = se->Value();
      if (tag == "state") {
        StateSet s;
        if (!this->ParseState(ctx, se, s, source)) return false;
        // A later setting of the same state replaces the earlier one.
        auto same = std::find_if(pass.states.begin(), pass.states.end(),
                                 [&](const StateSet& o) { return o.state == s.state; });
        // The replaced state keeps the position of its first setting.
        if (same != pass.states.end()) {
          *same = s;
        } else {
          pass.states.push_back(s);
        }
      } else if (tag == "vertex" || tag == "fragment") {
        std::string body;
        if (const char* use = se->Attribute("use")) {
          // use= takes the body of a shader declared earlier; a later vertex or fragment element
          // replaces an earlier one.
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
    // Both bodies must be non-empty, whether inline or taken from a named shader.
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
