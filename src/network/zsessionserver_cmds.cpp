// Script commands of "zsessionserver".
//
// Scripts cannot reach the fatal checks of the C++ interface: opening while
// open or without application name, version or maximum, closing a closed
// server and a maximum below 1 are logged and ignored.
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "network/znetcmds.h"
#include "network/zsessionclientcontext.h"
#include "network/zsessionserver.h"

using znetcmd::InS;

namespace zsessionserver_cmds {
namespace {

zSessionServer* Self(zObject* o) { return static_cast<zSessionServer*>(o); }

// v_setappname_s
void n_setappname(zObject* o, zCmd* cmd) { Self(o)->SetAppName(InS(cmd)); }

// s_getappname_v
void n_getappname(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetAppName()); }

// v_setappversion_s
void n_setappversion(zObject* o, zCmd* cmd) { Self(o)->SetAppVersion(InS(cmd)); }

// s_getappversion_v
void n_getappversion(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetAppVersion()); }

// v_setmaxnumclients_i
//
// A maximum beyond what the descriptor limit holds connections for is
// refused with a log line; "open" answers false until a maximum is accepted.
void n_setmaxnumclients(zObject* o, zCmd* cmd) {
  const int num = cmd->In()->GetI();
  if (num <= 0) {
    z_printf("zsessionserver.setmaxnumclients: %d out of range (1 to %d)\n", num,
             zSessionServer::GetLargestMaxNumClients());
    return;
  }
  if (!Self(o)->SetMaxNumClients(num)) {
    z_printf("zsessionserver.setmaxnumclients: %d out of range (1 to %d), the lobby will not open\n", num,
             zSessionServer::GetLargestMaxNumClients());
  }
}

// i_getmaxnumclients_v
void n_getmaxnumclients(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetMaxNumClients()); }

// v_setserverattr_ss
void n_setserverattr(zObject* o, zCmd* cmd) {
  const char* name = InS(cmd);
  const char* value = InS(cmd);
  Self(o)->SetServerAttr(name, value);
}

// s_getserverattr_s
void n_getserverattr(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetServerAttr(InS(cmd))); }

// i_getnumserverattrs_v
void n_getnumserverattrs(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetServerAttrs().GetNumAttrs()); }

// ss_getserverattrat_i
void n_getserverattrat(zObject* o, zCmd* cmd) {
  const int index = cmd->In()->GetI();
  const zSessionAttrPool& attrs = Self(o)->GetServerAttrs();
  const char* name = "";
  const char* value = "";
  if (index >= 0 && index < attrs.GetNumAttrs()) {
    attrs.GetAt(index, name, value);
  } else {
    z_printf("zsessionserver.getserverattrat: no attribute %d\n", index);
  }
  cmd->Out()->SetS(name);
  cmd->Out()->SetS(value);
}

// b_open_v
//
// True when the lobby is open after the call (also when it was open
// already, logged); false (logged) when it is not set up, its maximum was
// refused or its port is taken.
void n_open(zObject* o, zCmd* cmd) {
  zSessionServer* self = Self(o);
  bool opened = false;
  if (self->IsOpen()) {
    z_printf("zsessionserver.open: the server is already open\n");
    opened = true;
  } else if (self->IsMaxNumClientsRefused()) {
    z_printf("zsessionserver.open: the maximum number of clients asked for was refused, the lobby stays closed\n");
  } else if (!self->GetAppName() || !self->GetAppVersion() || self->GetMaxNumClients() <= 0) {
    z_printf("zsessionserver.open: application name, version and maximum number of clients must be set first\n");
  } else {
    opened = self->Open();
  }
  cmd->Out()->SetB(opened);
}

// v_close_v
void n_close(zObject* o, zCmd* cmd) {
  if (!Self(o)->IsOpen()) {
    z_printf("zsessionserver.close: the server is not open\n");
    return;
  }
  Self(o)->Close();
}

// b_isopen_v
void n_isopen(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsOpen()); }

// i_getnumclients_v
void n_getnumclients(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetNumClients()); }

// o_getclientat_i
void n_getclientat(zObject* o, zCmd* cmd) { cmd->Out()->SetO(Self(o)->GetClientAt(cmd->In()->GetI())); }

// b_kickclient_i
void n_kickclient(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->KickClient(cmd->In()->GetI())); }

// b_start_v
void n_start(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->Start()); }

}  // namespace
}  // namespace zsessionserver_cmds

void zsessionserver_initcmds(zClass* cl) {
  using namespace zsessionserver_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setappname_s", Z_FOURCC('S', 'A', 'P', 'N'), n_setappname);
  cl->AddCmd("s_getappname_v", Z_FOURCC('G', 'A', 'P', 'N'), n_getappname);
  cl->AddCmd("v_setappversion_s", Z_FOURCC('S', 'A', 'P', 'V'), n_setappversion);
  cl->AddCmd("s_getappversion_v", Z_FOURCC('G', 'A', 'P', 'V'), n_getappversion);
  cl->AddCmd("v_setmaxnumclients_i", Z_FOURCC('S', 'M', 'N', 'C'), n_setmaxnumclients);
  cl->AddCmd("i_getmaxnumclients_v", Z_FOURCC('G', 'M', 'N', 'C'), n_getmaxnumclients);
  cl->AddCmd("v_setserverattr_ss", Z_FOURCC('S', 'S', 'V', 'A'), n_setserverattr);
  cl->AddCmd("s_getserverattr_s", Z_FOURCC('G', 'S', 'V', 'A'), n_getserverattr);
  cl->AddCmd("i_getnumserverattrs_v", Z_FOURCC('G', 'N', 'S', 'A'), n_getnumserverattrs);
  cl->AddCmd("ss_getserverattrat_i", Z_FOURCC('G', 'S', 'A', 'A'), n_getserverattrat);
  cl->AddCmd("b_open_v", Z_FOURCC('O', 'P', 'E', 'N'), n_open);
  cl->AddCmd("v_close_v", Z_FOURCC('C', 'L', 'O', 'S'), n_close);
  cl->AddCmd("b_isopen_v", Z_FOURCC('I', 'S', 'O', 'P'), n_isopen);
  cl->AddCmd("i_getnumclients_v", Z_FOURCC('G', 'N', 'C', 'L'), n_getnumclients);
  cl->AddCmd("o_getclientat_i", Z_FOURCC('G', 'C', 'L', 'A'), n_getclientat);
  cl->AddCmd("b_kickclient_i", Z_FOURCC('K', 'C', 'K', 'C'), n_kickclient);
  cl->AddCmd("b_start_v", Z_FOURCC('S', 'T', 'R', 'T'), n_start);
  znetcmd::AddClockCmds<zSessionServer>(cl);
  cl->EndCmds();
}
