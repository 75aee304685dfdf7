// The script commands of "zlightnode".
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "scene/zlightnode.h"

namespace zlightnode_cmds {
namespace {

zLightNode* Self(zObject* o) { return static_cast<zLightNode*>(o); }

// v_settype_s: "Point", "Directional" or "Spot"; any other name (it comes
// from a script or an object file) is logged and changes nothing.
void n_settype(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  zLight::LightType type;
  if (!zLight::TryStringToType(name, type)) {
    z_printf("zLightNode::SetType(): invalid light type string '%s', ignored!\n", name ? name : "");
    return;
  }
  Self(o)->SetType(type);
}
void n_gettype(zObject* o, zCmd* cmd) { cmd->Out()->SetS(zLight::TypeToString(Self(o)->GetType())); }
void n_setcastshadows(zObject* o, zCmd* cmd) { Self(o)->SetCastShadows(cmd->In()->GetB()); }
void n_getcastshadows(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetCastShadows()); }

}  // namespace
}  // namespace zlightnode_cmds

void zlightnode_initcmds(zClass* cl) {
  using namespace zlightnode_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_settype_s", Z_FOURCC('S', 'T', 'Y', 'P'), n_settype);
  cl->AddCmd("s_gettype_v", Z_FOURCC('G', 'T', 'Y', 'P'), n_gettype);
  cl->AddCmd("v_setcastshadows_b", Z_FOURCC('S', 'T', 'C', 'S'), n_setcastshadows);
  cl->AddCmd("b_getcastshadows_v", Z_FOURCC('G', 'T', 'C', 'S'), n_getcastshadows);
  cl->EndCmds();
}
