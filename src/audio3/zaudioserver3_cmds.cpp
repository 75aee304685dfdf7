// Script commands of "zaudioserver3". A category name from a script is
// checked here: an unknown name is logged and the command does nothing
// (getmastervolume answers 0), so script text never stops the program.
#include "audio3/zaudioserver3.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"

namespace zaudioserver3_cmds {
namespace {

zAudioServer3* Self(zObject* obj) { return static_cast<zAudioServer3*>(obj); }

// The category of a script's name, or InvalidCategory after logging the name.
zAudioServer3::Category ScriptCategory(const char* name) {
  const zAudioServer3::Category c = zAudioServer3::FindCategory(name);
  if (c == zAudioServer3::InvalidCategory) {
    z_printf("zAudioServer3: Invalid category string '%s'.\n", name ? name : "");
  }
  return c;
}

// v_reset_v: stops every playing sound.
void n_reset(zObject* o, zCmd* /*cmd*/) { Self(o)->Reset(); }

// v_setmastervolume_sf: sets the master volume of a category by name.
void n_setmastervolume(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  const float volume = cmd->In()->GetF();
  const zAudioServer3::Category c = ScriptCategory(name);
  if (c != zAudioServer3::InvalidCategory) Self(o)->SetMasterVolume(c, volume);
}

// f_getmastervolume_s: the master volume of a category by name.
void n_getmastervolume(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  const zAudioServer3::Category c = ScriptCategory(name);
  cmd->Out()->SetF(c != zAudioServer3::InvalidCategory ? Self(o)->GetMasterVolume(c) : 0.0f);
}

}  // namespace
}  // namespace zaudioserver3_cmds

void zaudioserver3_initcmds(zClass* cl) {
  using namespace zaudioserver3_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_reset_v", Z_FOURCC('R', 'S', 'E', 'T'), n_reset);
  cl->AddCmd("v_setmastervolume_sf", Z_FOURCC('S', 'M', 'S', 'V'), n_setmastervolume);
  cl->AddCmd("f_getmastervolume_s", Z_FOURCC('G', 'M', 'S', 'V'), n_getmastervolume);
  cl->EndCmds();
}
