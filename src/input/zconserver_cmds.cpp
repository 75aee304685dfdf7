// Script commands of "zconserver".
#include "input/zconserver.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"

namespace zconserver_cmds {
namespace {

zConServer* Self(zObject* obj) { return static_cast<zConServer*>(obj); }

// v_open_v: opens the console.
void n_open(zObject* o, zCmd* cmd) { Self(o)->Open(); }

// v_close_v: closes the console.
void n_close(zObject* o, zCmd* cmd) { Self(o)->Close(); }

// v_toggle_v: opens a closed console, closes an open one.
void n_toggle(zObject* o, zCmd* cmd) { Self(o)->Toggle(); }

// v_watch_s: shows the watcher for the /sys/var variables matching the pattern.
void n_watch(zObject* o, zCmd* cmd) { Self(o)->Watch(cmd->In()->GetS()); }

// v_unwatch_v: hides the watcher.
void n_unwatch(zObject* o, zCmd* cmd) { Self(o)->Unwatch(); }

}  // namespace
}  // namespace zconserver_cmds

void zconserver_initcmds(zClass* cl) {
  using namespace zconserver_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_open_v", Z_FOURCC('O', 'C', 'O', 'N'), n_open);
  cl->AddCmd("v_close_v", Z_FOURCC('C', 'C', 'O', 'N'), n_close);
  cl->AddCmd("v_toggle_v", Z_FOURCC('T', 'C', 'O', 'N'), n_toggle);
  cl->AddCmd("v_watch_s", Z_FOURCC('W', 'T', 'C', 'H'), n_watch);
  cl->AddCmd("v_unwatch_v", Z_FOURCC('U', 'W', 'T', 'C'), n_unwatch);
  cl->EndCmds();
}
