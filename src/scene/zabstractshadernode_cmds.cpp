// The script commands of "zabstractshadernode".
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "scene/zabstractshadernode.h"

namespace zabstractshadernode_cmds {
namespace {

// The handlers below cast without a check, so they rely on being called only on a
// zAbstractShaderNode, the class that zabstractshadernode_initcmds registers them for.
zAbstractShaderNode* Self(zObject* o) { return static_cast<zAbstractShaderNode*>(o); }

// The layer of a uv command; a layer outside 0..3 is logged and refused.
bool Layer(zObject* o, zCmd* cmd, int& layer) {
  // The layer is read first, whatever happens next; a refused setter returns before In2 reads the
  // two floats that follow it.
  layer = cmd->In()->GetI();
  // Accepts 0 <= layer < MaxTextureStages, so a layer of -1 or of MaxTextureStages is logged and
  // refused.
  if (layer >= 0 && layer < zGfxServer2::MaxTextureStages) return true;
  z_printf("zAbstractShaderNode '%s': texture layer %d outside 0..%d refused\n", Self(o)->GetName(), layer,
           zGfxServer2::MaxTextureStages - 1);
  return false;
}

// Reads x and then y, the two floats after the layer in the "_iff" command signatures.
vector2 In2(zCmd* cmd) {
  vector2 v;
  v.x = cmd->In()->GetF();
  v.y = cmd->In()->GetF();
  return v;
}

void Out2(zCmd* cmd, const vector2& v) {
  cmd->Out()->SetF(v.x);
  cmd->Out()->SetF(v.y);
}

// A missing name becomes InvalidParameter. The node's setters then log it through WarnInvalid and
// ignore it, and FindArg answers null for it.
zShaderState::Param Param(zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  return name ? zShaderState::StringToParam(name) : zShaderState::InvalidParameter;
}

// The argument of a parameter when it holds one of type `t`, else null (the getters then answer zero).
const zShaderArg* Arg(zObject* o, zShaderState::Param p, zShaderState::Type t) {
  // FindArg gives null for a parameter that is out of range or has no argument in the block; the
  // type test then also drops an argument of another kind.
  const zShaderArg* arg = Self(o)->FindArg(p);
  return (arg && arg->GetType() == t) ? arg : nullptr;
}

void n_setuvpos(zObject* o, zCmd* cmd) {
  int l;
  if (Layer(o, cmd, l)) Self(o)->SetUvPos(l, In2(cmd));
}
void n_getuvpos(zObject* o, zCmd* cmd) {
  int l;
  // A refused layer answers (0, 0).
  Out2(cmd, Layer(o, cmd, l) ? Self(o)->GetUvPos(l) : vector2());
}
void n_setuveuler(zObject* o, zCmd* cmd) {
  int l;
  if (Layer(o, cmd, l)) Self(o)->SetUvEuler(l, In2(cmd));
}
void n_getuveuler(zObject* o, zCmd* cmd) {
  int l;
  Out2(cmd, Layer(o, cmd, l) ? Self(o)->GetUvEuler(l) : vector2());
}
void n_setuvscale(zObject* o, zCmd* cmd) {
  int l;
  if (Layer(o, cmd, l)) Self(o)->SetUvScale(l, In2(cmd));
}
void n_getuvscale(zObject* o, zCmd* cmd) {
  int l;
  // A refused layer answers (1, 1), the same scale the constructor gives every layer.
  Out2(cmd, Layer(o, cmd, l) ? Self(o)->GetUvScale(l) : vector2(1.0f, 1.0f));
}

void n_settexture(zObject* o, zCmd* cmd) {
  const zShaderState::Param p = Param(cmd);
  const char* tex = cmd->In()->GetS();
  // SetTexture asserts that the name is not null, so a missing name is passed as the empty string.
  Self(o)->SetTexture(p, tex ? tex : "");
}

// GetTexture answers null when no texture was ever set for the parameter.
void n_gettexture(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetTexture(Param(cmd))); }

void n_setint(zObject* o, zCmd* cmd) {
  const zShaderState::Param p = Param(cmd);
  Self(o)->SetInt(p, cmd->In()->GetI());
}
void n_getint(zObject* o, zCmd* cmd) {
  // The result is 0 both when the parameter is unset and when it holds another type; for example,
  // getint on a parameter set by setfloat answers 0.
  const zShaderArg* a = Arg(o, Param(cmd), zShaderState::Int);
  cmd->Out()->SetI(a ? a->GetInt() : 0);
}
void n_setbool(zObject* o, zCmd* cmd) {
  const zShaderState::Param p = Param(cmd);
  Self(o)->SetBool(p, cmd->In()->GetB());
}
void n_getbool(zObject* o, zCmd* cmd) {
  const zShaderArg* a = Arg(o, Param(cmd), zShaderState::Bool);
  cmd->Out()->SetB(a ? a->GetBool() : false);
}
void n_setfloat(zObject* o, zCmd* cmd) {
  const zShaderState::Param p = Param(cmd);
  Self(o)->SetFloat(p, cmd->In()->GetF());
}
void n_getfloat(zObject* o, zCmd* cmd) {
  const zShaderArg* a = Arg(o, Param(cmd), zShaderState::Float);
  cmd->Out()->SetF(a ? a->GetFloat() : 0.0f);
}
void n_setvector(zObject* o, zCmd* cmd) {
  const zShaderState::Param p = Param(cmd);
  vector4 v;
  v.x = cmd->In()->GetF();
  v.y = cmd->In()->GetF();
  v.z = cmd->In()->GetF();
  v.w = cmd->In()->GetF();
  Self(o)->SetVector(p, v);
}
void n_getvector(zObject* o, zCmd* cmd) {
  const zShaderArg* a = Arg(o, Param(cmd), zShaderState::Float4);
  // The result is all zeros when the parameter is unset or its argument is not Float4.
  const float4 f = a ? a->GetFloat4() : float4{0.0f, 0.0f, 0.0f, 0.0f};
  cmd->Out()->SetF(f.x);
  cmd->Out()->SetF(f.y);
  cmd->Out()->SetF(f.z);
  cmd->Out()->SetF(f.w);
}

// l_getparams_v: {name type} per argument, in block order.
void n_getparams(zObject* o, zCmd* cmd) {
  // Builds a nested answer: one element per valid parameter, each a two-string list of the
  // parameter name and its type name.
  const zShaderParams& params = Self(o)->GetShaderParams();
  const int n = params.GetNumValidParams();
  // With no valid parameters, the answer is a null list with a count of 0.
  zArg* list = n > 0 ? new zArg[n] : nullptr;
  for (int i = 0; i < n; i++) {
    zArg* pair = new zArg[2];
    pair[0].SetS(zShaderState::ParamToString(params.GetParamByIndex(i)));
    pair[1].SetS(zShaderState::TypeToString(params.GetArgByIndex(i).GetType()));
    list[i].SetL(pair, 2);
  }
  cmd->Out()->SetL(list, n);
}

}  // namespace
}  // namespace zabstractshadernode_cmds

// The fourcc ids registered here are the ones SaveCmds writes (SUVP, SUVE, SUVS, STXT, SBOO, SINT,
// SFLT, SVEC), so a saved node replays through these handlers.
void zabstractshadernode_initcmds(zClass* cl) {
  using namespace zabstractshadernode_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setuvpos_iff", Z_FOURCC('S', 'U', 'V', 'P'), n_setuvpos);
  cl->AddCmd("ff_getuvpos_i", Z_FOURCC('G', 'U', 'V', 'P'), n_getuvpos);
  cl->AddCmd("v_setuveuler_iff", Z_FOURCC('S', 'U', 'V', 'E'), n_setuveuler);
  cl->AddCmd("ff_getuveuler_i", Z_FOURCC('G', 'U', 'V', 'E'), n_getuveuler);
  cl->AddCmd("v_setuvscale_iff", Z_FOURCC('S', 'U', 'V', 'S'), n_setuvscale);
  cl->AddCmd("ff_getuvscale_i", Z_FOURCC('G', 'U', 'V', 'S'), n_getuvscale);
  cl->AddCmd("v_settexture_ss", Z_FOURCC('S', 'T', 'X', 'T'), n_settexture);
  cl->AddCmd("s_gettexture_s", Z_FOURCC('G', 'T', 'X', 'T'), n_gettexture);
  cl->AddCmd("v_setint_si", Z_FOURCC('S', 'I', 'N', 'T'), n_setint);
  cl->AddCmd("i_getint_s", Z_FOURCC('G', 'I', 'N', 'T'), n_getint);
  cl->AddCmd("v_setbool_sb", Z_FOURCC('S', 'B', 'O', 'O'), n_setbool);
  cl->AddCmd("b_getbool_s", Z_FOURCC('G', 'B', 'O', 'O'), n_getbool);
  cl->AddCmd("v_setfloat_sf", Z_FOURCC('S', 'F', 'L', 'T'), n_setfloat);
  cl->AddCmd("f_getfloat_s", Z_FOURCC('G', 'F', 'L', 'T'), n_getfloat);
  cl->AddCmd("v_setvector_sffff", Z_FOURCC('S', 'V', 'E', 'C'), n_setvector);
  cl->AddCmd("ffff_getvector_s", Z_FOURCC('G', 'V', 'E', 'C'), n_getvector);
  cl->AddCmd("l_getparams_v", Z_FOURCC('G', 'P', 'M', 'S'), n_getparams);
  cl->EndCmds();
}
