// zEffect, compiling: one GLSL 330 program per pass, the parameters as
// uniforms and the shared code in front of the pass's bodies.
#include "gfx2/zeffect.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kernel/ztypes.h"

namespace {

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

// True when `text` names `name` as a whole identifier (comments count too).
bool NamesIdentifier(const std::string& text, const std::string& name) {
  const auto ident = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; };
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const size_t end = at + name.size();
    if ((at == 0 || !ident(text[at - 1])) && (end == text.size() || !ident(text[end]))) return true;
  }
  return false;
}

// The program's type of a plain float parameter kind.
zpProgram::UniformType ProgramType(zEffectSlot::Kind k) {
  switch (k) {
    case zEffectSlot::Float: return zpProgram::Float;
    case zEffectSlot::Float2: return zpProgram::Vec2;
    case zEffectSlot::Float3: return zpProgram::Vec3;
    case zEffectSlot::Float4x4: return zpProgram::Mat4;
    default: return zpProgram::Vec4;
  }
}

// How the vertex stage reads element `e` of the packed array as a value of kind `k`; `el` names element i
// (an element of the array, or a batched program's attribute).
template <class Element>
std::string PackedRead(zEffectSlot::Kind k, int e, const Element& el) {
  switch (k) {
    case zEffectSlot::Float: return el(e) + ".x";
    case zEffectSlot::Float2: return el(e) + ".xy";
    case zEffectSlot::Float3: return el(e) + ".xyz";
    case zEffectSlot::Float4x4: return "mat4(" + el(e) + ", " + el(e + 1) + ", " + el(e + 2) + ", " + el(e + 3) + ")";
    default: return el(e);
  }
}

// True for the values a shape's own transform gives, set anew for every shape: a batched program reads
// them per instance.
bool FollowsTheShape(const std::string& name) {
  static const char* const names[] = {"Model", "InvModel", "ModelView", "InvModelView", "ModelViewProjection",
                                      "ModelEyePos", "ModelLightPos"};
  for (const char* n : names) {
    if (name == n) return true;
  }
  return false;
}

// The vertex attribute locations (0..15) that GLSL text declares with a layout qualifier.
unsigned DeclaredLocations(const std::string& text) {
  unsigned used = 0;
  for (size_t at = text.find("location"); at != std::string::npos; at = text.find("location", at + 1)) {
    size_t i = at + 8;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
    if (i >= text.size() || text[i] != '=') continue;
    i++;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
    int n = 0, digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 3) n = n * 10 + (text[i++] - '0'), digits++;
    if (digits > 0 && n < 16) used |= 1u << n;
  }
  return used;
}

}  // namespace

bool zEffect::IsPackable(const Pass& pass, const Param& p) const {
  const zEffectSlot::Kind k = p.slot->kind;
  if (p.slot->arraySize > 1 || zEffectSlot::IsInteger(k) || zEffectSlot::IsTexture(k)) return false;
  return NamesIdentifier(pass.vertex, p.name) && !NamesIdentifier(pass.fragment, p.name) &&
         !NamesIdentifier(this->code, p.name);
}

bool zEffect::Compile(std::string* error) {
  this->slots.clear();
  for (const Param& p : this->params) this->slots.push_back(p.slot.get());
  // Values set per instance from an instance stream take gl_InstanceID's meaning: such an effect does not batch.
  bool streamsInstances = false;
  for (size_t i = 0; i < this->params.size(); i++) {
    const char* a = this->GetAnnotation(int(i), "Instance");
    streamsInstances = streamsInstances || (a && 0 == strcmp(a, "true"));
  }
  for (Technique& t : this->techniques) {
    for (size_t pi = 0; pi < t.passes.size(); pi++) {
      Pass& pass = t.passes[pi];
      // The float values only the vertex stage reads lie in one vec4 array (a
      // matrix in four elements), so that those changed between two draws go
      // to the device together; the others are uniforms of their own.
      std::vector<int> element(this->params.size(), -1);
      std::string uniforms;
      int numElements = 0;
      for (size_t i = 0; i < this->params.size(); i++) {
        const Param& p = this->params[i];
        if (this->IsPackable(pass, p)) {
          element[i] = numElements;
          numElements += p.slot->kind == zEffectSlot::Float4x4 ? 4 : 1;
          continue;
        }
        uniforms += "uniform ";
        uniforms += GlslType(p.slot->kind);
        uniforms += " " + p.name;
        if (p.slot->arraySize > 1) uniforms += "[" + std::to_string(p.slot->arraySize) + "]";
        uniforms += ";\n";
      }
      const std::string header = "#version 330 core\n" + uniforms;
      const auto array = [](int i) { return std::string(PackedArrayName) + "[" + std::to_string(i) + "]"; };
      std::string packed;
      if (numElements > 0) packed = "uniform vec4 " + std::string(PackedArrayName) + "[" + std::to_string(numElements) + "];\n";
      for (size_t i = 0; i < this->params.size(); i++) {
        if (element[i] >= 0) packed += "#define " + this->params[i].name + " " + PackedRead(this->params[i].slot->kind, element[i], array) + "\n";
      }
      const std::string vs = header + packed + this->code + "#line 1\n" + pass.vertex;
      const std::string fs = header + this->code + "#line 1\n" + pass.fragment;
      std::string log;
      pass.program = this->device->CreateProgram(vs.c_str(), fs.c_str(), &log);
      if (!pass.program) {
        if (error) *error = "technique '" + t.name + "' pass " + std::to_string(pi) + ": GLSL error:\n" + log;
        return false;
      }
      // A batching pass's second program reads the packed elements that follow the shape from vertex
      // attributes of its own, at the highest locations the pass's inputs leave free, and the others from
      // the packed array like the first.
      BatchForm& form = pass.batchForm;
      form = BatchForm();
      pass.batchVertex.clear();
      pass.batchFragment.clear();
      if (pass.batch > 1 && numElements > 0 && !streamsInstances) {
        std::vector<bool> perShape(size_t(numElements), false);
        for (size_t i = 0; i < this->params.size(); i++) {
          if (element[i] < 0 || !FollowsTheShape(this->params[i].name)) continue;
          const int n = this->params[i].slot->kind == zEffectSlot::Float4x4 ? 4 : 1;
          for (int k = 0; k < n; k++) perShape[size_t(element[i] + k)] = true;
        }
        const unsigned taken = DeclaredLocations(pass.vertex) | DeclaredLocations(this->code);
        int loc = 15;
        for (int e = 0; e < numElements; e++) {
          if (!perShape[size_t(e)]) {
            form.shared.push_back(e);
            continue;
          }
          while (loc >= 0 && (taken & (1u << loc))) loc--;
          if (loc < 0) break;
          form.elements.push_back(e);
          form.locations.push_back(loc--);
        }
        if (int(form.elements.size() + form.shared.size()) != numElements) form = BatchForm();
      }
      if (!form.elements.empty()) {
        // Element e of the packed array, or the attribute that carries it.
        const auto source = [&form](int e) {
          for (size_t k = 0; k < form.elements.size(); k++) {
            if (form.elements[k] == e) return "zfxInstance" + std::to_string(k);
          }
          return std::string(PackedArrayName) + "[" + std::to_string(e) + "]";
        };
        std::string inputs = "uniform vec4 " + std::string(PackedArrayName) + "[" + std::to_string(numElements) + "];\n";
        for (size_t k = 0; k < form.elements.size(); k++) {
          inputs += "layout(location = " + std::to_string(form.locations[k]) + ") in vec4 zfxInstance" + std::to_string(k) + ";\n";
        }
        for (size_t i = 0; i < this->params.size(); i++) {
          if (element[i] >= 0) inputs += "#define " + this->params[i].name + " " + PackedRead(this->params[i].slot->kind, element[i], source) + "\n";
        }
        pass.batchVertex = header + inputs + this->code + "#line 1\n" + pass.vertex;
        pass.batchFragment = fs;
      } else {
        pass.batch = 1;
        form = BatchForm();
      }
      // A packed value is a view of the array (absent when the array is not active).
      const int packedArray = numElements > 0 ? pass.program->FindUniform(PackedArrayName) : -1;
      pass.packedElements = numElements;
      pass.packedUniform = packedArray;
      if (packedArray < 0) pass.batch = 1;
      int unit = 0;
      for (size_t i = 0; i < this->params.size(); i++) {
        Param& p = this->params[i];
        int u = -1;
        if (element[i] >= 0) {
          if (packedArray >= 0) u = pass.program->AddView(p.name.c_str(), ProgramType(p.slot->kind), packedArray, element[i]);
        } else {
          u = pass.program->FindUniform(p.name.c_str());
        }
        if (u < 0) continue;
        p.used = true;
        if (zEffectSlot::IsTexture(p.slot->kind)) {
          if (unit >= zpMaxTextureStages) {
            if (error) *error = "technique '" + t.name + "' pass " + std::to_string(pi) + " samples too many textures";
            return false;
          }
          TextureBinding b;
          b.slot = p.slot.get();
          b.param = int(i);
          b.unit = unit++;
          pass.program->SetInts(u, &b.unit, 1);
          pass.textures.push_back(b);
        } else {
          UniformBinding b;
          b.slot = p.slot.get();
          b.uniform = u;
          b.packed = element[i] >= 0;
          pass.uniforms.push_back(b);
        }
      }
      pass.paramStates.clear();
      for (size_t si = 0; si < pass.states.size(); si++) {
        const StateSet& s = pass.states[si];
        if (s.param < 0) continue;
        this->params[size_t(s.param)].used = true;
        ParamState ps;
        ps.slot = this->slots[size_t(s.param)];
        ps.state = int(si);
        pass.paramStates.push_back(ps);
      }
    }
  }
  return true;
}
