// Helpers shared by the network classes' script-command files.
#pragma once

#include <cmath>

#include "kernel/zarg.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zobject.h"

namespace znetcmd {

// A string input, never null.
inline const char* InS(zCmd* cmd) {
  const char* s = cmd->In()->GetS();
  return s ? s : "";
}

// The clock and step commands that every network object class has, for a class
// with SetTime, GetTime, IsOpen and Trigger:
//   v_settime_f  the object's clock in seconds (its owner keeps it current);
//                a time that is not finite is logged ("<class>.settime: invalid time, ignored")
//   f_gettime_v
//   b_trigger_v  one Trigger while open; false (nothing done) while closed
template <class T>
void AddClockCmds(zClass* cl) {
  cl->AddCmd("v_settime_f", Z_FOURCC('S', 'T', 'I', 'M'), [](zObject* o, zCmd* cmd) {
    const float t = cmd->In()->GetF();
    if (!std::isfinite(t)) {
      z_printf("%s.settime: invalid time, ignored\n", o->GetClass()->GetName());
      return;
    }
    static_cast<T*>(o)->SetTime(double(t));
  });
  cl->AddCmd("f_gettime_v", Z_FOURCC('G', 'T', 'I', 'M'),
             [](zObject* o, zCmd* cmd) { cmd->Out()->SetF(float(static_cast<T*>(o)->GetTime())); });
  cl->AddCmd("b_trigger_v", Z_FOURCC('T', 'R', 'I', 'G'), [](zObject* o, zCmd* cmd) {
    T* self = static_cast<T*>(o);
    const bool open = self->IsOpen();
    if (open) self->Trigger();
    cmd->Out()->SetB(open);
  });
}

}  // namespace znetcmd
