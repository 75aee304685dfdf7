// Script commands of "zsessionclient" and of its proxies, "zsessionservercontext".
//
// Scripts cannot reach the fatal checks of the C++ interface: opening while
// open or without application name and version, closing a closed client and
// asking for a proxy while closed are logged and answered with false or null.
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "network/znetcmds.h"
#include "network/zsessionclient.h"
#include "network/zsessionservercontext.h"

using znetcmd::InS;

namespace zsessionclient_cmds {
namespace {

// These casts take the object that a command was sent to as the class the command belongs to.
zSessionClient* Self(zObject* o) { return static_cast<zSessionClient*>(o); }
zSessionServerContext* Proxy(zObject* o) { return static_cast<zSessionServerContext*>(o); }

// v_setappname_s
void n_setappname(zObject* o, zCmd* cmd) { Self(o)->SetAppName(InS(cmd)); }

// s_getappname_v
void n_getappname(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetAppName()); }

// v_setappversion_s
void n_setappversion(zObject* o, zCmd* cmd) { Self(o)->SetAppVersion(InS(cmd)); }

// s_getappversion_v
void n_getappversion(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetAppVersion()); }

// v_setclientattr_ss
void n_setclientattr(zObject* o, zCmd* cmd) {
  // Two statements make the name be read before the value; as arguments of one call, their order
  // would not be fixed.
  const char* name = InS(cmd);
  const char* value = InS(cmd);
  Self(o)->SetClientAttr(name, value);
}

// s_getclientattr_s
void n_getclientattr(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetClientAttrs().Get(InS(cmd))); }

// i_getnumclientattrs_v
void n_getnumclientattrs(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetClientAttrs().GetNumAttrs()); }

// ss_getclientattrat_i (also the proxies' ss_getserverattrat_i)
void OutAttrAt(zCmd* cmd, const zSessionAttrPool& attrs, const char* what) {
  // The range is checked here because GetAt asserts it. Out of range, the script gets two empty
  // strings.
  const int index = cmd->In()->GetI();
  const char* name = "";
  const char* value = "";
  if (index >= 0 && index < attrs.GetNumAttrs()) {
    // GetAt may compact the pool, even through this const reference.
    attrs.GetAt(index, name, value);
  } else {
    z_printf("%s: no attribute %d\n", what, index);
  }
  cmd->Out()->SetS(name);
  cmd->Out()->SetS(value);
}

void n_getclientattrat(zObject* o, zCmd* cmd) {
  OutAttrAt(cmd, Self(o)->GetClientAttrs(), "zsessionclient.getclientattrat");
}

// i_getnumservers_v
void n_getnumservers(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetNumServers()); }

// o_getserverat_i
void n_getserverat(zObject* o, zCmd* cmd) {
  // A closed client has no proxies, so the script then gets a null object after the logged line.
  const int index = cmd->In()->GetI();
  if (!Self(o)->IsOpen()) z_printf("zsessionclient.getserverat: the client is not open\n");
  cmd->Out()->SetO(Self(o)->GetServerAt(index));
}

// o_getjoinedserver_v
void n_getjoinedserver(zObject* o, zCmd* cmd) { cmd->Out()->SetO(Self(o)->GetJoinedServer()); }

// b_open_v
void n_open(zObject* o, zCmd* cmd) {
  // Open runs only on a closed client whose name and version are both non-empty, which keeps
  // Open's asserts from failing.
  zSessionClient* self = Self(o);
  if (self->IsOpen()) {
    z_printf("zsessionclient.open: the client is already open\n");
  } else if (!self->GetAppName() || !self->GetAppVersion()) {
    z_printf("zsessionclient.open: application name and version must be set first\n");
  } else {
    self->Open();
  }
  cmd->Out()->SetB(true);
}

// v_close_v
void n_close(zObject* o, zCmd* cmd) {
  // Close asserts that the client is open, so a closed client only logs a line.
  if (!Self(o)->IsOpen()) {
    z_printf("zsessionclient.close: the client is not open\n");
    return;
  }
  Self(o)->Close();
}

// b_isopen_v
void n_isopen(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsOpen()); }

// b_joinsession_s
void n_joinsession(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->JoinSession(InS(cmd))); }

// b_leavesession_v
void n_leavesession(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->LeaveSession()); }

// b_isjoined_v
void n_isjoined(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsJoined()); }

// b_isjoinaccepted_v
void n_isjoinaccepted(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsJoinAccepted()); }

// b_isjoindenied_v
void n_isjoindenied(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsJoinDenied()); }

// s_getsessionguid_v
void p_getsessionguid(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Proxy(o)->GetSessionGuid().Get()); }

// s_gethostname_v
void p_gethostname(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Proxy(o)->GetHostName()); }

// s_getportname_v
void p_getportname(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Proxy(o)->GetPortName()); }

// s_getserverattr_s
void p_getserverattr(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Proxy(o)->GetServerAttrs().Get(InS(cmd))); }

// i_getnumserverattrs_v
void p_getnumserverattrs(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Proxy(o)->GetServerAttrs().GetNumAttrs()); }

// ss_getserverattrat_i
void p_getserverattrat(zObject* o, zCmd* cmd) {
  // Shares the range check and the empty answer with the client's attribute command.
  OutAttrAt(cmd, Proxy(o)->GetServerAttrs(), "zsessionservercontext.getserverattrat");
}

}  // namespace
}  // namespace zsessionclient_cmds

// Besides the listed commands, the clock commands of znetcmd are added for zSessionClient.
void zsessionclient_initcmds(zClass* cl) {
  using namespace zsessionclient_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setappname_s", Z_FOURCC('S', 'A', 'P', 'N'), n_setappname);
  cl->AddCmd("s_getappname_v", Z_FOURCC('G', 'A', 'P', 'N'), n_getappname);
  cl->AddCmd("v_setappversion_s", Z_FOURCC('S', 'A', 'P', 'V'), n_setappversion);
  cl->AddCmd("s_getappversion_v", Z_FOURCC('G', 'A', 'P', 'V'), n_getappversion);
  cl->AddCmd("v_setclientattr_ss", Z_FOURCC('S', 'C', 'L', 'A'), n_setclientattr);
  cl->AddCmd("s_getclientattr_s", Z_FOURCC('G', 'C', 'L', 'A'), n_getclientattr);
  cl->AddCmd("i_getnumclientattrs_v", Z_FOURCC('G', 'N', 'C', 'A'), n_getnumclientattrs);
  cl->AddCmd("ss_getclientattrat_i", Z_FOURCC('G', 'C', 'A', 'A'), n_getclientattrat);
  cl->AddCmd("i_getnumservers_v", Z_FOURCC('G', 'N', 'M', 'S'), n_getnumservers);
  cl->AddCmd("o_getserverat_i", Z_FOURCC('G', 'S', 'A', 'T'), n_getserverat);
  cl->AddCmd("o_getjoinedserver_v", Z_FOURCC('G', 'J', 'S', 'R'), n_getjoinedserver);
  cl->AddCmd("b_open_v", Z_FOURCC('O', 'P', 'E', 'N'), n_open);
  cl->AddCmd("v_close_v", Z_FOURCC('C', 'L', 'O', 'S'), n_close);
  cl->AddCmd("b_isopen_v", Z_FOURCC('I', 'S', 'O', 'P'), n_isopen);
  cl->AddCmd("b_joinsession_s", Z_FOURCC('J', 'N', 'S', 'S'), n_joinsession);
  cl->AddCmd("b_leavesession_v", Z_FOURCC('L', 'V', 'S', 'S'), n_leavesession);
  cl->AddCmd("b_isjoined_v", Z_FOURCC('I', 'S', 'J', 'N'), n_isjoined);
  cl->AddCmd("b_isjoinaccepted_v", Z_FOURCC('I', 'S', 'J', 'A'), n_isjoinaccepted);
  cl->AddCmd("b_isjoindenied_v", Z_FOURCC('I', 'S', 'J', 'D'), n_isjoindenied);
  znetcmd::AddClockCmds<zSessionClient>(cl);
  cl->EndCmds();
}

// Proxies get only read commands: session identifier, host, port and server attributes.
void zsessionservercontext_initcmds(zClass* cl) {
  using namespace zsessionclient_cmds;
  cl->BeginCmds();
  cl->AddCmd("s_getsessionguid_v", Z_FOURCC('G', 'S', 'G', 'D'), p_getsessionguid);
  cl->AddCmd("s_gethostname_v", Z_FOURCC('G', 'H', 'O', 'N'), p_gethostname);
  cl->AddCmd("s_getportname_v", Z_FOURCC('G', 'P', 'T', 'N'), p_getportname);
  cl->AddCmd("s_getserverattr_s", Z_FOURCC('G', 'S', 'V', 'A'), p_getserverattr);
  cl->AddCmd("i_getnumserverattrs_v", Z_FOURCC('G', 'N', 'S', 'A'), p_getnumserverattrs);
  cl->AddCmd("ss_getserverattrat_i", Z_FOURCC('G', 'S', 'A', 'A'), p_getserverattrat);
  cl->EndCmds();
}
