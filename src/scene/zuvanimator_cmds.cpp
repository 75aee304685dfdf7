// The script commands of "zuvanimator".
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "mathlib/zmath.h"
#include "scene/zuvanimator.h"

namespace zuvanimator_cmds {
namespace {

// Static cast: these handlers are registered only on zuvanimator.
zUvAnimator* Self(zObject* o) { return static_cast<zUvAnimator*>(o); }

// The layer argument; a layer outside 0..3 is logged and refused.
bool Layer(zObject* o, zCmd* cmd, int& layer) {
  // Layer must lie in 0..MaxTextureStages-1. The argument is consumed even when it is refused.
  layer = cmd->In()->GetI();
  if (layer >= 0 && layer < zGfxServer2::MaxTextureStages) return true;
  z_printf("zUvAnimator '%s': texture layer %d outside 0..%d refused\n", Self(o)->GetName(), layer,
           zGfxServer2::MaxTextureStages - 1);
  return false;
}

// v_add*key_ifff: layer, time, u, v (euler in degrees).
template <zUvAnimator::Kind K>
void n_addkey(zObject* o, zCmd* cmd) {
  int layer;
  // Every argument is read before the check result is used, so a refused call still takes all of
  // its inputs.
  const bool ok = Layer(o, cmd, layer);
  const float t = cmd->In()->GetF();
  vector2 v;
  v.x = cmd->In()->GetF();
  v.y = cmd->In()->GetF();
  if (!ok) return;
  // Euler uv keys are given in degrees and stored in radians.
  if (zUvAnimator::Euler == K) v = vector2(z_deg2rad(v.x), z_deg2rad(v.y));
  Self(o)->AddKey(K, layer, t, v);
}

// i_getnum*keys_i
template <zUvAnimator::Kind K>
void n_getnumkeys(zObject* o, zCmd* cmd) {
  int layer;
  // A refused layer reports 0 keys.
  cmd->Out()->SetI(Layer(o, cmd, layer) ? Self(o)->GetKeys(K, layer).Size() : 0);
}

// fff_get*keyat_ii: layer, index -> time, u, v (euler in degrees).
template <zUvAnimator::Kind K>
void n_getkeyat(zObject* o, zCmd* cmd) {
  int layer;
  const bool ok = Layer(o, cmd, layer);
  const int index = cmd->In()->GetI();
  // A refused layer or index leaves k default-constructed, and the three outputs are still
  // written.
  zAnimKey<vector2> k;
  if (ok) {
    const zAnimKeyArray<vector2>& keys = Self(o)->GetKeys(K, layer);
    if (index >= 0 && index < keys.Size()) {
      k = keys[index];
    } else {
      z_printf("zUvAnimator '%s': key index %d outside 0..%d refused\n", Self(o)->GetName(), index, keys.Size() - 1);
    }
  }
  // Converts the stored radians back to degrees, the unit the add command takes.
  if (zUvAnimator::Euler == K) k.value = vector2(z_rad2deg(k.value.x), z_rad2deg(k.value.y));
  cmd->Out()->SetF(k.time);
  cmd->Out()->SetF(k.value.x);
  cmd->Out()->SetF(k.value.y);
}

}  // namespace
}  // namespace zuvanimator_cmds

// ADPK, ADEK and ADSK are the codes that zUvAnimator::SaveCmds writes, each carrying the layer as
// its first argument.
void zuvanimator_initcmds(zClass* cl) {
  using namespace zuvanimator_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_addposkey_ifff", Z_FOURCC('A', 'D', 'P', 'K'), n_addkey<zUvAnimator::Pos>);
  cl->AddCmd("v_addeulerkey_ifff", Z_FOURCC('A', 'D', 'E', 'K'), n_addkey<zUvAnimator::Euler>);
  cl->AddCmd("v_addscalekey_ifff", Z_FOURCC('A', 'D', 'S', 'K'), n_addkey<zUvAnimator::Scale>);
  cl->AddCmd("i_getnumposkeys_i", Z_FOURCC('G', 'N', 'P', 'K'), n_getnumkeys<zUvAnimator::Pos>);
  cl->AddCmd("i_getnumeulerkeys_i", Z_FOURCC('G', 'N', 'E', 'K'), n_getnumkeys<zUvAnimator::Euler>);
  cl->AddCmd("i_getnumscalekeys_i", Z_FOURCC('G', 'N', 'S', 'K'), n_getnumkeys<zUvAnimator::Scale>);
  cl->AddCmd("fff_getposkeyat_ii", Z_FOURCC('G', 'P', 'K', 'A'), n_getkeyat<zUvAnimator::Pos>);
  cl->AddCmd("fff_geteulerkeyat_ii", Z_FOURCC('G', 'E', 'K', 'A'), n_getkeyat<zUvAnimator::Euler>);
  cl->AddCmd("fff_getscalekeyat_ii", Z_FOURCC('G', 'S', 'K', 'A'), n_getkeyat<zUvAnimator::Scale>);
  cl->EndCmds();
}
