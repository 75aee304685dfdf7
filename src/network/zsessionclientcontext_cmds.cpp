// Script commands of "zsessionclientcontext".
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "network/znetcmds.h"
#include "network/zsessionclientcontext.h"

using znetcmd::InS;

namespace zsessionclientcontext_cmds {
namespace {

// Every command below is registered on this class by zsessionclientcontext_initcmds, so the object
// is cast to zSessionClientContext without a check.
zSessionClientContext* Self(zObject* o) { return static_cast<zSessionClientContext*>(o); }

// s_getclientattr_s
void n_getclientattr(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetClientAttrs().Get(InS(cmd))); }

// i_getnumclientattrs_v
void n_getnumclientattrs(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetClientAttrs().GetNumAttrs()); }

// ss_getclientattrat_i
void n_getclientattrat(zObject* o, zCmd* cmd) {
  const int index = cmd->In()->GetI();
  const zSessionAttrPool& attrs = Self(o)->GetClientAttrs();
  const char* name = "";
  const char* value = "";
  // An index outside 0 to the count minus one never reaches GetAt: it is logged and answered with
  // two empty strings, so with 3 attributes index 3 or -1 gives "" and "".
  if (index >= 0 && index < attrs.GetNumAttrs()) {
    attrs.GetAt(index, name, value);
  } else {
    z_printf("zsessionclientcontext.getclientattrat: no attribute %d\n", index);
  }
  // The name goes out before the value, in the order of the two results of ss_getclientattrat_i.
  cmd->Out()->SetS(name);
  cmd->Out()->SetS(value);
}

}  // namespace
}  // namespace zsessionclientcontext_cmds

void zsessionclientcontext_initcmds(zClass* cl) {
  using namespace zsessionclientcontext_cmds;
  // Registrations sit between BeginCmds and EndCmds, each with its typed name and a four-character
  // id.
  cl->BeginCmds();
  cl->AddCmd("s_getclientattr_s", Z_FOURCC('G', 'C', 'L', 'A'), n_getclientattr);
  cl->AddCmd("i_getnumclientattrs_v", Z_FOURCC('G', 'N', 'C', 'A'), n_getnumclientattrs);
  cl->AddCmd("ss_getclientattrat_i", Z_FOURCC('G', 'C', 'A', 'A'), n_getclientattrat);
  cl->EndCmds();
}
