// Helpers shared by the network classes' script-command files.
#pragma once

#include "kernel/zarg.h"
#include "kernel/zcmd.h"

namespace znetcmd {

// A string input, never null.
inline const char* InS(zCmd* cmd) {
  const char* s = cmd->In()->GetS();
  return s ? s : "";
}

}  // namespace znetcmd
