// Script commands of "zhttpserver".
//
// A request without a connection is logged and answered false with an
// empty text instead of reaching the C++ interface's fatal check.
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "network/zhttpserver.h"
#include "network/znetcmds.h"

using znetcmd::InS;

namespace zhttpserver_cmds {
namespace {

zHttpServer* Self(zObject* o) { return static_cast<zHttpServer*>(o); }

// b_connect_s
void n_connect(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->Connect(InS(cmd))); }

// v_disconnect_v
void n_disconnect(zObject* o, zCmd* cmd) { Self(o)->Disconnect(); }

// b_isconnected_v
void n_isconnected(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsConnected()); }

// bs_get_s
void n_get(zObject* o, zCmd* cmd) {
  const char* object = InS(cmd);
  zString response;
  bool ok = false;
  if (Self(o)->IsConnected()) {
    ok = Self(o)->Get(object, response);
  } else {
    z_printf("zhttpserver.get: not connected\n");
  }
  cmd->Out()->SetB(ok);
  cmd->Out()->SetS(response.Get());
}

// bs_post_ss
void n_post(zObject* o, zCmd* cmd) {
  const char* object = InS(cmd);
  const char* content = InS(cmd);
  zString response;
  bool ok = false;
  if (Self(o)->IsConnected()) {
    ok = Self(o)->Post(object, content, response);
  } else {
    z_printf("zhttpserver.post: not connected\n");
  }
  cmd->Out()->SetB(ok);
  cmd->Out()->SetS(response.Get());
}

}  // namespace
}  // namespace zhttpserver_cmds

void zhttpserver_initcmds(zClass* cl) {
  using namespace zhttpserver_cmds;
  cl->BeginCmds();
  cl->AddCmd("b_connect_s", Z_FOURCC('C', 'O', 'N', 'N'), n_connect);
  cl->AddCmd("v_disconnect_v", Z_FOURCC('D', 'S', 'C', 'N'), n_disconnect);
  cl->AddCmd("b_isconnected_v", Z_FOURCC('I', 'S', 'C', 'N'), n_isconnected);
  cl->AddCmd("bs_get_s", Z_FOURCC('G', 'E', 'T', '_'), n_get);
  cl->AddCmd("bs_post_ss", Z_FOURCC('P', 'O', 'S', 'T'), n_post);
  cl->EndCmds();
}
