// The signal script commands that every object answers (added to "zobject").
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "kernel/zclass.h"
#include "kernel/zobject.h"
#include "kernel/zsignal.h"

// Adds the signal commands to the "zobject" command list (installed as the kernel's hook).
void zsignal_addobjectcmds(zClass* cl);

namespace zsignal_cmds {
namespace {

// b_bindsignal_sosi: binds a signal to a command of a target object with a priority.
void n_bindsignal(zObject* self, zCmd* cmd) {
  const char* signalName = cmd->In()->GetS();
  zObject* target = cmd->In()->GetO();
  const char* cmdName = cmd->In()->GetS();
  const int priority = cmd->In()->GetI();
  bool ok = false;
  if (signalName && target && cmdName) ok = zSignalEmitter(self).BindSignal(signalName, target, cmdName, priority);
  cmd->Out()->SetB(ok);
}

// b_unbindsignal_sos: removes the bindings of a signal to a command of a target object.
void n_unbindsignal(zObject* self, zCmd* cmd) {
  const char* signalName = cmd->In()->GetS();
  zObject* target = cmd->In()->GetO();
  const char* cmdName = cmd->In()->GetS();
  bool ok = false;
  if (signalName && target && cmdName) ok = zSignalEmitter(self).UnbindSignal(signalName, target, cmdName);
  cmd->Out()->SetB(ok);
}

// b_unbindsignalobject_so: removes every binding of a signal to a target object.
void n_unbindsignalobject(zObject* self, zCmd* cmd) {
  const char* signalName = cmd->In()->GetS();
  zObject* target = cmd->In()->GetO();
  bool ok = false;
  if (signalName && target) ok = zSignalEmitter(self).UnbindTargetObject(signalName, target);
  cmd->Out()->SetB(ok);
}

// b_unbindobject_o: removes every binding of every signal to a target object.
void n_unbindobject(zObject* self, zCmd* cmd) {
  zObject* target = cmd->In()->GetO();
  cmd->Out()->SetB(target ? zSignalEmitter(self).UnbindTargetObject(target) : false);
}

// v_unbindall_v: removes every binding of the object.
void n_unbindall(zObject* self, zCmd* /*cmd*/) {
  zSignalEmitter(self).UnbindAllSignals();
}

// l_getsignals_v: the prototype texts of the signals of the class and its superclasses.
void n_getsignals(zObject* self, zCmd* cmd) {
  zArray<zSignal*> signals;
  zSignalEmitter(self).GetSignals(signals);
  const int num = signals.Size();
  zArg* list = num ? new zArg[num] : nullptr;
  for (int k = 0; k < num; k++) list[k].SetS(signals[k]->GetProtoDef());
  cmd->Out()->SetL(list, num);
}

// Reads a signal code: exactly four characters (the first in the least
// significant byte), else a decimal number. False for a missing, malformed,
// out-of-range or zero code.
bool ParseSignalCode(const char* text, zFourCC& code) {
  if (!text) return false;
  if (4 == strlen(text)) {
    code = (zFourCC)(unsigned char)text[0] | ((zFourCC)(unsigned char)text[1] << 8) |
           ((zFourCC)(unsigned char)text[2] << 16) | ((zFourCC)(unsigned char)text[3] << 24);
  } else {
    if (!*text) return false;
    char* end = nullptr;
    errno = 0;
    const long long value = strtoll(text, &end, 10);
    if (errno != 0 || *end != 0 || value < INT_MIN || value > (long long)UINT_MAX) return false;
    code = (zFourCC)value;
  }
  return code != 0;
}

// b_addsignal_ss: adds a signal (prototype text, code text) to the object's class.
void n_addsignal(zObject* self, zCmd* cmd) {
  const char* protoDef = cmd->In()->GetS();
  const char* codeText = cmd->In()->GetS();
  zFourCC code = 0;
  bool ok = false;
  if (!protoDef) {
    z_printf("addsignal: no signal prototype given\n");
  } else if (!ParseSignalCode(codeText, code)) {
    z_printf("addsignal: bad signal code '%s' for '%s'\n", codeText ? codeText : "", protoDef);
  } else {
    ok = zSignalRegistry::ForClass(self->GetClass())->AddSignal(protoDef, code);
  }
  cmd->Out()->SetB(ok);
}

}  // namespace
}  // namespace zsignal_cmds

void zsignal_addobjectcmds(zClass* cl) {
  using namespace zsignal_cmds;
  cl->AddCmd("b_bindsignal_sosi", Z_FOURCC('B', 'I', 'S', 'I'), n_bindsignal);
  cl->AddCmd("b_unbindsignal_sos", Z_FOURCC('U', 'N', 'S', 'I'), n_unbindsignal);
  cl->AddCmd("b_unbindsignalobject_so", Z_FOURCC('U', 'N', 'S', 'O'), n_unbindsignalobject);
  cl->AddCmd("b_unbindobject_o", Z_FOURCC('U', 'N', 'O', 'B'), n_unbindobject);
  cl->AddCmd("v_unbindall_v", Z_FOURCC('U', 'N', 'A', 'L'), n_unbindall);
  cl->AddCmd("l_getsignals_v", Z_FOURCC('G', 'S', 'I', 'G'), n_getsignals);
  cl->AddCmd("b_addsignal_ss", Z_FOURCC('A', 'S', 'I', 'G'), n_addsignal);
}
