// The script commands of "jcharactercomponent".
#include "entity/jcharactercomponent.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"

namespace jcharactercomponent_cmds {
namespace {

jCharacterComponent* Self(zObject* o) { return static_cast<jCharacterComponent*>(o); }

// The value is passed on unchecked; the component's setter decides whether it goes to the entity
// or becomes the default.
void n_setcorpsefriction(zObject* o, zCmd* cmd) { Self(o)->SetCorpseFriction(cmd->In()->GetF()); }

void n_getcorpsefriction(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetCorpseFriction()); }

}  // namespace
}  // namespace jcharactercomponent_cmds

// Registers the getter and setter of the corpse friction on the class.
void jcharactercomponent_initcmds(zClass* cl) {
  using namespace jcharactercomponent_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setcorpsefriction_f", Z_FOURCC('S', 'T', 'C', 'F'), n_setcorpsefriction);
  cl->AddCmd("f_getcorpsefriction_v", Z_FOURCC('G', 'T', 'C', 'F'), n_getcorpsefriction);
  cl->EndCmds();
}
