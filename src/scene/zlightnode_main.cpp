// zLightNode: filling, registering and applying the light.
#include "scene/zlightnode.h"

#include <cstring>

#include "gfx2/zshader2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"

Z_IMPLEMENT_CLASS(zLightNode, zlightnode, "zabstractshadernode")

namespace {

// r x inverse(model): a row of the light matrix in model space, once per
// shape. For an affine model matrix with rows a0, a1, a2 and translation t
// this solves x (a0, a1, a2) = r.xyz - r.w t by Cramer's rule (no inverse
// is made): x_j = b . c_j / det with c_j = a_j+1 x a_j+2, the columns of the
// adjugate. Otherwise, or when the 3 x 3 part is singular, it goes through
// the graphics server's inverse model matrix.
vector3 ToModelSpace(const zGfxServer2* gfx, const vector4& r) {
  const matrix44& model = gfx->GetTransform(zGfxServer2::Model);
  const float(*m)[4] = model.m;
  if (model.IsAffine()) {
    const float c0x = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c0y = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c0z = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float det = m[0][0] * c0x + m[0][1] * c0y + m[0][2] * c0z;
    if (det != 0.0f) {
      const float c1x = m[2][1] * m[0][2] - m[2][2] * m[0][1];
      const float c1y = m[2][2] * m[0][0] - m[2][0] * m[0][2];
      const float c1z = m[2][0] * m[0][1] - m[2][1] * m[0][0];
      const float c2x = m[0][1] * m[1][2] - m[0][2] * m[1][1];
      const float c2y = m[0][2] * m[1][0] - m[0][0] * m[1][2];
      const float c2z = m[0][0] * m[1][1] - m[0][1] * m[1][0];
      const float bx = r.x - r.w * m[3][0];
      const float by = r.y - r.w * m[3][1];
      const float bz = r.z - r.w * m[3][2];
      const float id = 1.0f / det;
      return vector3((bx * c0x + by * c0y + bz * c0z) * id, (bx * c1x + by * c1y + bz * c1z) * id,
                     (bx * c2x + by * c2y + bz * c2z) * id);
    }
  }
  const vector4 v = r * gfx->GetTransform(zGfxServer2::InvModel);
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
    const vector4 r(lightMatrix.m[row][0], lightMatrix.m[row][1], lightMatrix.m[row][2], lightMatrix.m[row][3]);
    shader->SetVector3(zShaderState::ModelLightPos, ToModelSpace(gfx, r));
  }
  return this->light;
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
