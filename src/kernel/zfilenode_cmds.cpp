// Script commands of "zfilenode".
#include "kernel/zfilenode.h"

#include "kernel/zclass.h"
#include "kernel/zcmd.h"

namespace zfilenode_cmds {
namespace {

// b_open_ss: opens a file (name, access mode).
void n_open(zObject* o, zCmd* cmd) {
  zFileNode* self = static_cast<zFileNode*>(o);
  const char* name = cmd->In()->GetS();
  const char* mode = cmd->In()->GetS();
  bool ok = false;
  if (self->IsOpen()) {
    z_printf("zfilenode.open: a file is already open\n");
  } else if (name && mode) {
    ok = self->Open(name, mode);
  } else {
    z_printf("zfilenode.open: file name and access mode are needed\n");
  }
  cmd->Out()->SetB(ok);
}

// v_close_v: closes the file.
void n_close(zObject* o, zCmd* /*cmd*/) {
  zFileNode* self = static_cast<zFileNode*>(o);
  if (self->IsOpen()) {
    self->Close();
  } else {
    z_printf("zfilenode.close: no file is open\n");
  }
}

// b_isopen_v: whether a file is open.
void n_isopen(zObject* o, zCmd* cmd) {
  cmd->Out()->SetB(static_cast<zFileNode*>(o)->IsOpen());
}

// b_puts_s: writes a text without a line end.
void n_puts(zObject* o, zCmd* cmd) {
  zFileNode* self = static_cast<zFileNode*>(o);
  const char* text = cmd->In()->GetS();
  bool ok = false;
  if (!self->IsOpen()) {
    z_printf("zfilenode.puts: no file is open\n");
  } else if (text) {
    ok = self->PutS(text);
  }
  cmd->Out()->SetB(ok);
}

}  // namespace
}  // namespace zfilenode_cmds

void zfilenode_initcmds(zClass* cl) {
  using namespace zfilenode_cmds;
  cl->BeginCmds();
  cl->AddCmd("b_open_ss", Z_FOURCC('O', 'P', 'E', 'N'), n_open);
  cl->AddCmd("v_close_v", Z_FOURCC('C', 'L', 'O', 'S'), n_close);
  cl->AddCmd("b_isopen_v", Z_FOURCC('I', 'S', 'O', 'P'), n_isopen);
  cl->AddCmd("b_puts_s", Z_FOURCC('P', 'U', 'T', 'S'), n_puts);
  cl->EndCmds();
}
