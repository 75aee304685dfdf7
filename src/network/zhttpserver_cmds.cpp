// Script commands of "zhttpserver".
//
// A request without a connection is logged and answered false with an
// empty text instead of reaching the C++ interface's fatal check; a
// time-out outside 0 to 3600 seconds is logged and ignored.
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "network/zhttpserver.h"
#include "network/znetcmds.h"

using znetcmd::InS;

namespace zhttpserver_cmds {
namespace {

// The cast is valid because these handlers are registered only through zhttpserver_initcmds.
zHttpServer* Self(zObject* o) { return static_cast<zHttpServer*>(o); }

// b_connect_s
void n_connect(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->Connect(InS(cmd))); }

// v_disconnect_v
void n_disconnect(zObject* o, zCmd* cmd) { Self(o)->Disconnect(); }

// b_isconnected_v
void n_isconnected(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsConnected()); }

// bs_get_s
void n_get(zObject* o, zCmd* cmd) {
  // The connection is checked here because zHttpServer::Get asserts it. When not connected, the
  // command still fills both outputs, with false and empty text.
  const char* object = InS(cmd);
  zString response;
  bool ok = false;
  if (Self(o)->IsConnected()) {
    ok = Self(o)->Get(object, response);
  } else {
    z_printf("zhttpserver.get: not connected\n");
  }
  cmd->Out()->SetB(ok);
  // The response is empty when the object is not connected or the request failed.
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

// b_beginget_s
void n_beginget(zObject* o, zCmd* cmd) {
  const char* object = InS(cmd);
  bool ok = false;
  if (Self(o)->IsConnected()) {
    // Only starts the request. Its result comes later through isbusy and getresponse.
    ok = Self(o)->BeginGet(object);
  } else {
    z_printf("zhttpserver.beginget: not connected\n");
  }
  cmd->Out()->SetB(ok);
}

// b_beginpost_ss
void n_beginpost(zObject* o, zCmd* cmd) {
  const char* object = InS(cmd);
  const char* content = InS(cmd);
  bool ok = false;
  if (Self(o)->IsConnected()) {
    ok = Self(o)->BeginPost(object, content);
  } else {
    z_printf("zhttpserver.beginpost: not connected\n");
  }
  cmd->Out()->SetB(ok);
}

// b_isbusy_v
void n_isbusy(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsBusy()); }

// bs_getresponse_v
void n_getresponse(zObject* o, zCmd* cmd) {
  zString response;
  // No connection check here, because GetResponse asserts none. It gives false and empty text
  // while a request is still busy.
  const bool ok = Self(o)->GetResponse(response);
  cmd->Out()->SetB(ok);
  cmd->Out()->SetS(response.Get());
}

// i_getstatuscode_v
void n_getstatuscode(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetSession().GetStatusCode()); }

// s_getlasterror_v
void n_getlasterror(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetSession().GetLastError()); }

// v_settimeout_f: the connect and idle time-outs in seconds.
void n_settimeout(zObject* o, zCmd* cmd) {
  const float seconds = cmd->In()->GetF();
  // The negated test also rejects NaN. Zero, negative values and values over 3600 leave the
  // time-outs as they were.
  if (!(seconds > 0.0f) || seconds > 3600.0f) {
    z_printf("zhttpserver.settimeout: %g is no time-out (more than 0, at most 3600 seconds)\n", (double)seconds);
    return;
  }
  // One value sets both time-outs, and gettimeout reports the idle one.
  Self(o)->GetSession().SetConnectTimeout(seconds);
  Self(o)->GetSession().SetIdleTimeout(seconds);
}

// f_gettimeout_v
void n_gettimeout(zObject* o, zCmd* cmd) { cmd->Out()->SetF((float)Self(o)->GetSession().GetIdleTimeout()); }

}  // namespace
}  // namespace zhttpserver_cmds

void zhttpserver_initcmds(zClass* cl) {
  using namespace zhttpserver_cmds;
  // Each command goes between BeginCmds and EndCmds, pairing its prototype string with a
  // four-character code.
  cl->BeginCmds();
  cl->AddCmd("b_connect_s", Z_FOURCC('C', 'O', 'N', 'N'), n_connect);
  cl->AddCmd("v_disconnect_v", Z_FOURCC('D', 'S', 'C', 'N'), n_disconnect);
  cl->AddCmd("b_isconnected_v", Z_FOURCC('I', 'S', 'C', 'N'), n_isconnected);
  cl->AddCmd("bs_get_s", Z_FOURCC('G', 'E', 'T', '_'), n_get);
  cl->AddCmd("bs_post_ss", Z_FOURCC('P', 'O', 'S', 'T'), n_post);
  cl->AddCmd("b_beginget_s", Z_FOURCC('B', 'G', 'E', 'T'), n_beginget);
  cl->AddCmd("b_beginpost_ss", Z_FOURCC('B', 'P', 'S', 'T'), n_beginpost);
  cl->AddCmd("b_isbusy_v", Z_FOURCC('I', 'S', 'B', 'Y'), n_isbusy);
  cl->AddCmd("bs_getresponse_v", Z_FOURCC('G', 'R', 'S', 'P'), n_getresponse);
  cl->AddCmd("i_getstatuscode_v", Z_FOURCC('G', 'S', 'T', 'C'), n_getstatuscode);
  cl->AddCmd("s_getlasterror_v", Z_FOURCC('G', 'L', 'E', 'R'), n_getlasterror);
  cl->AddCmd("v_settimeout_f", Z_FOURCC('S', 'T', 'M', 'O'), n_settimeout);
  cl->AddCmd("f_gettimeout_v", Z_FOURCC('G', 'T', 'M', 'O'), n_gettimeout);
  cl->EndCmds();
}
