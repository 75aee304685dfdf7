// zEffect, compiling: one GLSL 330 program per pass, the parameters as
// uniforms and the shared code in front of the pass's bodies.
#include "gfx2/zeffect.h"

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

}  // namespace

bool zEffect::Compile(std::string* error) {
  this->slots.clear();
  for (const Param& p : this->params) this->slots.push_back(p.slot.get());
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
      int unit = 0;
      for (size_t i = 0; i < this->params.size(); i++) {
        Param& p = this->params[i];
        const int u = pass.program->FindUniform(p.name.c_str());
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
          b.integer = zEffectSlot::IsInteger(p.slot->kind);
          pass.uniforms.push_back(b);
        }
      }
      pass.paramStates.clear();
      for (size_t si = 0; si < pass.states.size(); si++) {
        const StateSet& s = pass.states[si];
        if (s.param < 0) continue;
        this->params[size_t(s.param)].used = true;
        pass.paramStates.push_back(int(si));
      }
    }
  }
  return true;
}
