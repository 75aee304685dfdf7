// Script commands of "znetclient".
//
// Opening an open client and closing a closed one are logged and ignored.
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "network/znetclient.h"
#include "network/znetcmds.h"

using znetcmd::InS;

namespace znetclient_cmds {
namespace {

zNetClient* Self(zObject* o) { return static_cast<zNetClient*>(o); }

// v_setclientguid_s
void n_setclientguid(zObject* o, zCmd* cmd) { Self(o)->SetClientGuid(InS(cmd)); }

// s_getclientguid_v
void n_getclientguid(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetClientGuid()); }

// v_setserverhostname_s
void n_setserverhostname(zObject* o, zCmd* cmd) { Self(o)->SetServerHostName(InS(cmd)); }

// s_getserverhostname_v
void n_getserverhostname(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetServerHostName()); }

// v_setserverportname_s
void n_setserverportname(zObject* o, zCmd* cmd) { Self(o)->SetServerPortName(InS(cmd)); }

// s_getserverportname_v
void n_getserverportname(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetServerPortName()); }

// b_open_v
void n_open(zObject* o, zCmd* cmd) {
  // Open asserts an Invalid status and no ipc client, so a second open is caught here. The command
  // answers true either way.
  if (Self(o)->IsOpen()) {
    z_printf("znetclient.open: the client is already open\n");
  } else {
    Self(o)->Open();
  }
  cmd->Out()->SetB(true);
}

// v_close_v
void n_close(zObject* o, zCmd* cmd) {
  // Close asserts that the client is open, so a closed client is only logged.
  if (!Self(o)->IsOpen()) {
    z_printf("znetclient.close: the client is not open\n");
    return;
  }
  Self(o)->Close();
}

// b_isopen_v
void n_isopen(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsOpen()); }

// s_getclientstatus_v
void n_getclientstatus(zObject* o, zCmd* cmd) { cmd->Out()->SetS(zNetClient::StatusName(Self(o)->GetClientStatus())); }

// i_getnumstartsreceived_v: the "~start" messages received since the client opened.
void n_getnumstartsreceived(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetNumStartsReceived()); }

}  // namespace
}  // namespace znetclient_cmds

void znetclient_initcmds(zClass* cl) {
  using namespace znetclient_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setclientguid_s", Z_FOURCC('S', 'C', 'L', 'G'), n_setclientguid);
  cl->AddCmd("s_getclientguid_v", Z_FOURCC('G', 'C', 'L', 'G'), n_getclientguid);
  cl->AddCmd("v_setserverhostname_s", Z_FOURCC('S', 'S', 'V', 'H'), n_setserverhostname);
  cl->AddCmd("s_getserverhostname_v", Z_FOURCC('G', 'S', 'V', 'H'), n_getserverhostname);
  cl->AddCmd("v_setserverportname_s", Z_FOURCC('S', 'S', 'V', 'P'), n_setserverportname);
  cl->AddCmd("s_getserverportname_v", Z_FOURCC('G', 'S', 'V', 'P'), n_getserverportname);
  cl->AddCmd("b_open_v", Z_FOURCC('O', 'P', 'E', 'N'), n_open);
  cl->AddCmd("v_close_v", Z_FOURCC('C', 'L', 'O', 'S'), n_close);
  cl->AddCmd("b_isopen_v", Z_FOURCC('I', 'S', 'O', 'P'), n_isopen);
  cl->AddCmd("s_getclientstatus_v", Z_FOURCC('G', 'C', 'S', 'T'), n_getclientstatus);
  cl->AddCmd("i_getnumstartsreceived_v", Z_FOURCC('G', 'N', 'S', 'R'), n_getnumstartsreceived);
  // Adds the shared znetcmd clock commands for zNetClient before the list is closed.
  znetcmd::AddClockCmds<zNetClient>(cl);
  cl->EndCmds();
}
