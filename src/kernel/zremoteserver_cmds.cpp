// Script commands of "zremoteserver": opening and closing the console and
// its settings. A script's arguments are checked here, so a script cannot
// reach the fatal checks of the C++ interface.
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zremoteserver.h"

namespace zremoteserver_cmds {
namespace {

zRemoteServer* Self(zObject* obj) { return static_cast<zRemoteServer*>(obj); }

// b_open_s: opens the console on a port name; false when already open or it cannot listen.
void n_open(zObject* o, zCmd* cmd) {
  const char* portName = cmd->In()->GetS();
  bool ok = false;
  if (Self(o)->IsOpen()) {
    z_printf("zremoteserver.open: already open!\n");
  } else if (!portName || !*portName) {
    z_printf("zremoteserver.open: a port name is needed!\n");
  } else {
    ok = Self(o)->Open(portName);
  }
  cmd->Out()->SetB(ok);
}

// v_close_v: closes the console (a script line it runs closes it when the frame's lines are done).
void n_close(zObject* o, zCmd* cmd) {
  if (!Self(o)->IsOpen()) {
    z_printf("zremoteserver.close: not open!\n");
    return;
  }
  Self(o)->Close();
}

// b_isopen_v: true while open.
void n_isopen(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsOpen()); }

// v_setbindaddress_s: the host the next open binds to ("127.0.0.1" by default, "any" for every interface).
void n_setbindaddress(zObject* o, zCmd* cmd) {
  const char* host = cmd->In()->GetS();
  if (!host || !*host) {
    z_printf("zremoteserver.setbindaddress: a host is needed!\n");
    return;
  }
  Self(o)->SetBindAddress(host);
}

// s_getbindaddress_v: the host the next open binds to.
void n_getbindaddress(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetBindAddress()); }

// v_setmaxclients_i: how many clients are served at a time (1 to 16, the connections held).
void n_setmaxclients(zObject* o, zCmd* cmd) {
  const int num = cmd->In()->GetI();
  if (num < 1 || num > zRemoteServer::MaxConnections) {
    z_printf("zremoteserver.setmaxclients: %d is no number of clients (1 to %d)!\n", num, zRemoteServer::MaxConnections);
    return;
  }
  Self(o)->SetMaxClients(num);
}

// i_getmaxclients_v: how many clients are served at a time.
void n_getmaxclients(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetMaxClients()); }

// v_broadcast_s: sends a text to every connected client.
void n_broadcast(zObject* o, zCmd* cmd) {
  const char* str = cmd->In()->GetS();
  Self(o)->Broadcast(str ? str : "");
}

}  // namespace
}  // namespace zremoteserver_cmds

void zremoteserver_initcmds(zClass* cl) {
  using namespace zremoteserver_cmds;
  cl->BeginCmds();
  cl->AddCmd("b_open_s", Z_FOURCC('O', 'P', 'E', 'N'), n_open);
  cl->AddCmd("v_close_v", Z_FOURCC('C', 'L', 'O', 'S'), n_close);
  cl->AddCmd("b_isopen_v", Z_FOURCC('I', 'S', 'O', 'P'), n_isopen);
  cl->AddCmd("v_setbindaddress_s", Z_FOURCC('S', 'B', 'N', 'D'), n_setbindaddress);
  cl->AddCmd("s_getbindaddress_v", Z_FOURCC('G', 'B', 'N', 'D'), n_getbindaddress);
  cl->AddCmd("v_setmaxclients_i", Z_FOURCC('S', 'M', 'X', 'C'), n_setmaxclients);
  cl->AddCmd("i_getmaxclients_v", Z_FOURCC('G', 'M', 'X', 'C'), n_getmaxclients);
  cl->AddCmd("v_broadcast_s", Z_FOURCC('B', 'C', 'S', 'T'), n_broadcast);
  cl->EndCmds();
}
