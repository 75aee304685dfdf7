// Script commands of "zzpkfileserver".
#include "file/zzpkfileserver.h"

#include "kernel/zclass.h"
#include "kernel/zcmd.h"

namespace zzpkfileserver_cmds {
namespace {

// i_parsedirectory_ss: mounts every archive of a directory (name, extension); returns how many.
void n_parsedirectory(zObject* o, zCmd* cmd) {
  const char* dirName = cmd->In()->GetS();
  const char* extension = cmd->In()->GetS();
  int num = 0;
  if (dirName && dirName[0] && extension && extension[0]) {
    num = static_cast<zZpkFileServer*>(o)->ParseDirectory(dirName, extension);
  } else {
    z_printf("zZpkFileServer: parsedirectory needs a directory and an extension\n");
  }
  cmd->Out()->SetI(num);
}

}  // namespace
}  // namespace zzpkfileserver_cmds

void zzpkfileserver_initcmds(zClass* cl) {
  using namespace zzpkfileserver_cmds;
  cl->BeginCmds();
  cl->AddCmd("i_parsedirectory_ss", Z_FOURCC('P', 'R', 'S', 'D'), n_parsedirectory);
  cl->EndCmds();
}
