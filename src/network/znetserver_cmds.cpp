// Script commands of "znetserver".
//
// Scripts cannot reach the fatal checks of the C++ interface: slot set-up
// while open, slot indices out of range, a count out of range and opening
// without slots or twice are logged and ignored.
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "network/znetcmds.h"
#include "network/znetserver.h"

using znetcmd::InS;

namespace znetserver_cmds {
namespace {

// Most slots a script may ask for.
constexpr int MaxSlots = 1024;

zNetServer* Self(zObject* o) { return static_cast<zNetServer*>(o); }

bool ValidSlot(zObject* o, const char* cmdName, int index) {
  if (index >= 0 && index < Self(o)->GetNumClients()) return true;
  z_printf("znetserver.%s: no slot %d\n", cmdName, index);
  return false;
}

// v_setportname_s
void n_setportname(zObject* o, zCmd* cmd) { Self(o)->SetPortName(InS(cmd)); }

// s_getportname_v
void n_getportname(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetPortName()); }

// v_beginclients_i
void n_beginclients(zObject* o, zCmd* cmd) {
  const int num = cmd->In()->GetI();
  if (Self(o)->IsOpen()) {
    z_printf("znetserver.beginclients: the server is open\n");
  } else if (num < 0 || num > MaxSlots) {
    z_printf("znetserver.beginclients: %d slots out of range (0 to %d)\n", num, MaxSlots);
  } else {
    Self(o)->BeginClients(num);
  }
}

// v_setclientguid_is
void n_setclientguid(zObject* o, zCmd* cmd) {
  const int index = cmd->In()->GetI();
  const char* guid = InS(cmd);
  if (ValidSlot(o, "setclientguid", index)) Self(o)->SetClientGuid(index, guid);
}

// v_endclients_v
void n_endclients(zObject* o, zCmd* cmd) { Self(o)->EndClients(); }

// i_getnumclients_v
void n_getnumclients(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetNumClients()); }

// s_getclientguidat_i
void n_getclientguidat(zObject* o, zCmd* cmd) {
  const int index = cmd->In()->GetI();
  cmd->Out()->SetS(ValidSlot(o, "getclientguidat", index) ? Self(o)->GetClientGuidAt(index) : "");
}

// s_getclientstatusat_i
void n_getclientstatusat(zObject* o, zCmd* cmd) {
  const int index = cmd->In()->GetI();
  const int status = ValidSlot(o, "getclientstatusat", index) ? Self(o)->GetClientStatusAt(index) : zNetServer::Invalid;
  cmd->Out()->SetS(zNetServer::StatusName(status));
}

// b_open_v: true when the server is open after the call (also when it was open already); false without
// slots or when the game port is taken.
void n_open(zObject* o, zCmd* cmd) {
  bool opened = false;
  if (Self(o)->IsOpen()) {
    z_printf("znetserver.open: the server is already open\n");
    opened = true;
  } else if (Self(o)->IsStarted()) {
    z_printf("znetserver.open: no slots\n");
  } else {
    opened = Self(o)->Open();
  }
  cmd->Out()->SetB(opened);
}

// v_close_v
void n_close(zObject* o, zCmd* cmd) {
  if (!Self(o)->IsOpen()) {
    z_printf("znetserver.close: the server is not open\n");
    return;
  }
  Self(o)->Close();
}

// b_isopen_v
void n_isopen(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsOpen()); }

// b_isstarted_v
void n_isstarted(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsStarted()); }

}  // namespace
}  // namespace znetserver_cmds

void znetserver_initcmds(zClass* cl) {
  using namespace znetserver_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setportname_s", Z_FOURCC('S', 'A', 'P', 'N'), n_setportname);
  cl->AddCmd("s_getportname_v", Z_FOURCC('G', 'A', 'P', 'N'), n_getportname);
  cl->AddCmd("v_beginclients_i", Z_FOURCC('B', 'C', 'L', 'T'), n_beginclients);
  cl->AddCmd("v_setclientguid_is", Z_FOURCC('S', 'C', 'L', 'G'), n_setclientguid);
  cl->AddCmd("v_endclients_v", Z_FOURCC('E', 'C', 'L', 'T'), n_endclients);
  cl->AddCmd("i_getnumclients_v", Z_FOURCC('G', 'N', 'C', 'L'), n_getnumclients);
  cl->AddCmd("s_getclientguidat_i", Z_FOURCC('G', 'C', 'G', 'A'), n_getclientguidat);
  cl->AddCmd("s_getclientstatusat_i", Z_FOURCC('G', 'C', 'S', 'A'), n_getclientstatusat);
  cl->AddCmd("b_open_v", Z_FOURCC('O', 'P', 'E', 'N'), n_open);
  cl->AddCmd("v_close_v", Z_FOURCC('C', 'L', 'O', 'S'), n_close);
  cl->AddCmd("b_isopen_v", Z_FOURCC('I', 'S', 'O', 'P'), n_isopen);
  cl->AddCmd("b_isstarted_v", Z_FOURCC('I', 'S', 'S', 'T'), n_isstarted);
  znetcmd::AddClockCmds<zNetServer>(cl);
  cl->EndCmds();
}
