// Script commands of the sound component.
#include "entity/jopenalsoundcomponent.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace jopenalsoundcomponent_cmds {
namespace {

jOpenALSoundComponent* Self(zObject* o) { return static_cast<jOpenALSoundComponent*>(o); }

// True when the component belongs to a manager (logged otherwise).
bool Managed(zObject* o, const char* cmdName) {
  if (Self(o)->GetManager()) return true;
  z_printf("jopenalsoundcomponent.%s: the component was not made by an entity manager, refused\n", cmdName);
  return false;
}

// v_addsoundresponse_ssff: message name, sound file, volume, reference distance.
void n_addsoundresponse(zObject* o, zCmd* cmd) {
  const char* msg = cmd->In()->GetS();
  const char* file = cmd->In()->GetS();
  const float volume = cmd->In()->GetF();
  const float refDistance = cmd->In()->GetF();
  if (Managed(o, "addsoundresponse")) Self(o)->AddSoundResponse(msg, file, volume, refDistance);
}

// v_addhealthsound_s: sound file.
void n_addhealthsound(zObject* o, zCmd* cmd) {
  const char* file = cmd->In()->GetS();
  if (Managed(o, "addhealthsound")) Self(o)->AddHealthSound(file);
}

// v_addrandomsoundresponse_sfssssssssssff: message name, count, ten files, volume, reference distance.
void n_addrandomsoundresponse(zObject* o, zCmd* cmd) {
  const char* msg = cmd->In()->GetS();
  const float count = cmd->In()->GetF();
  const char* files[10];
  for (auto& f : files) f = cmd->In()->GetS();
  const float volume = cmd->In()->GetF();
  const float refDistance = cmd->In()->GetF();
  if (Managed(o, "addrandomsoundresponse")) Self(o)->AddRandomSoundResponse(msg, count, files, volume, refDistance);
}

}  // namespace
}  // namespace jopenalsoundcomponent_cmds

void jopenalsoundcomponent_initcmds(zClass* cl) {
  using namespace jopenalsoundcomponent_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_addsoundresponse_ssff", Z_FOURCC('A', 'D', 'S', 'R'), n_addsoundresponse);
  cl->AddCmd("v_addhealthsound_s", Z_FOURCC('A', 'D', 'H', 'S'), n_addhealthsound);
  cl->AddCmd("v_addrandomsoundresponse_sfssssssssssff", Z_FOURCC('A', 'R', 'S', 'R'), n_addrandomsoundresponse);
  cl->EndCmds();
}
