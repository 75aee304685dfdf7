// The script commands of "zshadowserver2".
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "shadow2/zshadowserver2.h"

namespace zshadowserver2_cmds {
namespace {

// Every handler below casts the object it receives to zShadowServer2 without a check, so they must
// only be registered on that class.
zShadowServer2* Self(zObject* o) { return static_cast<zShadowServer2*>(o); }

// Each setter reads one boolean from the command's input and each getter writes one boolean to its
// output; nothing else is read or written.
void n_setenableshadows(zObject* o, zCmd* cmd) { Self(o)->SetEnableShadows(cmd->In()->GetB()); }
void n_getenableshadows(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetEnableShadows()); }
void n_setusezfail(zObject* o, zCmd* cmd) { Self(o)->SetUseZFail(cmd->In()->GetB()); }
void n_getusezfail(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetUseZFail()); }

}  // namespace
}  // namespace zshadowserver2_cmds

void zshadowserver2_initcmds(zClass* cl) {
  using namespace zshadowserver2_cmds;
  // The letters around each script name match the handlers: setters take a b and return v, getters
  // the reverse.
  cl->BeginCmds();
  cl->AddCmd("v_setenableshadows_b", Z_FOURCC('S', 'S', 'H', 'W'), n_setenableshadows);
  cl->AddCmd("b_getenableshadows_v", Z_FOURCC('G', 'S', 'H', 'W'), n_getenableshadows);
  cl->AddCmd("v_setusezfail_b", Z_FOURCC('S', 'U', 'Z', 'F'), n_setusezfail);
  cl->AddCmd("b_getusezfail_v", Z_FOURCC('G', 'U', 'Z', 'F'), n_getusezfail);
  cl->EndCmds();
}
