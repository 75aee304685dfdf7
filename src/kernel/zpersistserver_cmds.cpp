// Script commands of "zpersistserver". The saver class comes from a script,
// so it is checked before the server's own (fatal) checks see it.
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zpersistserver.h"

namespace zpersistserver_cmds {
namespace {

zPersistServer* Self(zObject* obj) { return static_cast<zPersistServer*>(obj); }

// v_setsavelevel_i: commands put below this level are not saved.
void n_setsavelevel(zObject* o, zCmd* cmd) { Self(o)->SetSaveLevel(cmd->In()->GetI()); }

// i_getsavelevel_v: the save level.
void n_getsavelevel(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetSaveLevel()); }

// v_setsaverclass_s: the script server class that writes object files.
void n_setsaverclass(zObject* o, zCmd* cmd) {
  const char* saverClass = cmd->In()->GetS();
  if (!zPersistServer::IsScriptServerClass(saverClass)) {
    z_printf("zpersistserver.setsaverclass: '%s' is no script server class\n", saverClass ? saverClass : "");
    return;
  }
  Self(o)->SetSaverClass(saverClass);
}

// s_getsaverclass_v: the script class of the saver (empty when there is none).
void n_getsaverclass(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetSaverClass().Get()); }

}  // namespace
}  // namespace zpersistserver_cmds

void zpersistserver_initcmds(zClass* cl) {
  using namespace zpersistserver_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setsavelevel_i", Z_FOURCC('S', 'S', 'L', 'V'), n_setsavelevel);
  cl->AddCmd("i_getsavelevel_v", Z_FOURCC('G', 'S', 'L', 'V'), n_getsavelevel);
  cl->AddCmd("v_setsaverclass_s", Z_FOURCC('S', 'S', 'C', 'L'), n_setsaverclass);
  cl->AddCmd("s_getsaverclass_v", Z_FOURCC('G', 'S', 'C', 'L'), n_getsaverclass);
  cl->EndCmds();
}
