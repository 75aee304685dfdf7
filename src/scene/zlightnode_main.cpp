// zLightNode: filling, registering and applying the light.
#include "scene/zlightnode.h"

#include <cstring>

#include "gfx2/zshader2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"

Z_IMPLEMENT_CLASS(zLightNode, zlightnode, "zabstractshadernode")

namespace {

// Four floats of a matrix row in one vector register.
typedef float Lanes __attribute__((vector_size(16)));

Lanes Row(const matrix44& m, int i) {
  Lanes v;
  memcpy(&v, m.m[i], sizeof(v));
  return v;
}

// a x b in the first three lanes: the products of vector3::Cross in its order.
Lanes Cross(Lanes a, Lanes b) {
  return __builtin_shufflevector(a, a, 1, 2, 0, 3) * __builtin_shufflevector(b, b, 2, 0, 1, 3) -
         __builtin_shufflevector(a, a, 2, 0, 1, 3) * __builtin_shufflevector(b, b, 1, 2, 0, 3);
}

// The sum of the first three lanes (a dot product's order).
float Sum3(Lanes v) { return v[0] + v[1] + v[2]; }

// r x inverse(model), r the light matrix's row `row`: that row in model
// space, once per shape. For an affine model matrix with rows a0, a1, a2
// and translation t this solves x (a0, a1, a2) = r.xyz - r.w t by Cramer's
// rule (no inverse is made): x_j = b . c_j / det with c_j = a_j+1 x a_j+2,
// the columns of the adjugate. Otherwise, or when the 3 x 3 part is
// singular, it goes through the graphics server's inverse model matrix.
vector3 ToModelSpace(const zGfxServer2* gfx, const matrix44& light, int row) {
  const matrix44& model = gfx->GetTransform(zGfxServer2::Model);
  if (model.IsAffine()) {
    const Lanes a0 = Row(model, 0), a1 = Row(model, 1), a2 = Row(model, 2);
    const Lanes c0 = Cross(a1, a2);
    const float det = Sum3(a0 * c0);
    if (det != 0.0f) {
      const Lanes r = Row(light, row);
      const Lanes b = r - r[3] * Row(model, 3);
      const float id = 1.0f / det;
      return vector3(Sum3(b * c0) * id, Sum3(b * Cross(a2, a0)) * id, Sum3(b * Cross(a0, a1)) * id);
    }
  }
  const float* r = light.m[row];
  const vector4 v = vector4(r[0], r[1], r[2], r[3]) * gfx->GetTransform(zGfxServer2::InvModel);
  return vector3(v.x, v.y, v.z);
}

}  // namespace

zLightNode::zLightNode() : loggedMissingArgs(false) {}

zLightNode::~zLightNode() {}

bool zLightNode::HasLight() const { return true; }

const zLight& zLightNode::RenderLight(zSceneServer*, zRenderContext*, const matrix44& lightMatrix,
                                      const vector4& shadowLightMask) {
  this->light.SetTransform(lightMatrix);
  // Colours and range are arguments a script may have left out: the light
  // keeps its own value for each missing one, logged once per node.
  bool missing = false;
  // The graphics server requires a positive range.
  if (const zShaderArg* a = this->FindArg(zShaderState::LightRange);
      a && zShaderState::Float == a->GetType() && a->GetFloat() > 0.0f) {
    this->light.SetRange(a->GetFloat());
  } else {
    missing = true;
  }
  if (const zShaderArg* a = this->FindArg(zShaderState::LightDiffuse); a && zShaderState::Float4 == a->GetType()) {
    this->light.SetDiffuse(a->GetVector4());
  } else {
    missing = true;
  }
  if (const zShaderArg* a = this->FindArg(zShaderState::LightSpecular); a && zShaderState::Float4 == a->GetType()) {
    this->light.SetSpecular(a->GetVector4());
  } else {
    missing = true;
  }
  if (const zShaderArg* a = this->FindArg(zShaderState::LightAmbient); a && zShaderState::Float4 == a->GetType()) {
    this->light.SetAmbient(a->GetVector4());
  } else {
    missing = true;
  }
  if (missing && !this->loggedMissingArgs) {
    z_printf("zLightNode '%s': LightRange (positive), LightDiffuse, LightSpecular or LightAmbient not set, defaults used\n",
             this->GetName());
    this->loggedMissingArgs = true;
  }
  this->light.SetShadowLightMask(shadowLightMask);
  zGfxServer2::Instance()->AddLight(this->light);
  return this->light;
}

const zLight& zLightNode::ApplyLight(zSceneServer*, zRenderContext*, const matrix44& lightMatrix) {
  zGfxServer2* gfx = zGfxServer2::Instance();
  // Once per shape and light pass: the same light matrix is not set again.
  if (0 != memcmp(&gfx->GetTransform(zGfxServer2::Light), &lightMatrix, sizeof(matrix44))) {
    gfx->SetTransform(zGfxServer2::Light, lightMatrix);
  }
  zShader2* shader = gfx->GetShader();
  if (shader && shader->IsParameterUsed(zShaderState::ModelLightPos)) {
    // The one row of InvModelLight (light x inverse model) the shader reads:
    // the light's z axis for a directional light, its position otherwise.
    const int row = (zLight::Directional == this->light.GetType()) ? 2 : 3;
    shader->SetVector3(zShaderState::ModelLightPos, ToModelSpace(gfx, lightMatrix, row));
  }
  return this->light;
}

bool zLightNode::AddsColour() const {
  const zShaderState::Param params[3] = {zShaderState::LightDiffuse, zShaderState::LightSpecular,
                                         zShaderState::LightAmbient};
  const vector4* own[3] = {&this->light.GetDiffuse(), &this->light.GetSpecular(), &this->light.GetAmbient()};
  for (int i = 0; i < 3; i++) {
    // A missing argument leaves RenderLight with the light's own colour.
    const zShaderArg* a = this->FindArg(params[i]);
    const vector4& c = (a && zShaderState::Float4 == a->GetType()) ? a->GetVector4() : *own[i];
    if (0.0f != c.x || 0.0f != c.y || 0.0f != c.z) return true;
  }
  return false;
}

bool zLightNode::SaveCmds(zPersistServer* ps) {
  if (!zAbstractShaderNode::SaveCmds(ps)) return false;
  zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'T', 'Y', 'P'));
  cmd->In()->SetS(zLight::TypeToString(this->light.GetType()));
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'T', 'C', 'S'));
  cmd->In()->SetB(this->light.GetCastShadows());
  ps->PutCmd(cmd);
  return true;
}
