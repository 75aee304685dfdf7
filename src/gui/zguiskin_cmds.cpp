// Script commands of "zguiskin".
#include "gui/zguicmdargs.h"
#include "gui/zguiskin.h"
#include "audio3/zaudioserver3.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace zguiskin_cmds {
namespace {

// Each handler here is registered only on the zguiskin class, so the object is a zGuiSkin.
zGuiSkin* Self(zObject* o) { return static_cast<zGuiSkin*>(o); }

// Reads four floats in the order x, y, z, w, matching the "ffff" of the setter prototypes.
vector4 In4(zCmd* cmd) {
  vector4 v;
  v.x = cmd->In()->GetF();
  v.y = cmd->In()->GetF();
  v.z = cmd->In()->GetF();
  v.w = cmd->In()->GetF();
  return v;
}

// Writes four floats in the same order, matching the "ffff" results of the getters.
void Out4(zCmd* cmd, const vector4& v) {
  cmd->Out()->SetF(v.x);
  cmd->Out()->SetF(v.y);
  cmd->Out()->SetF(v.z);
  cmd->Out()->SetF(v.w);
}

using zguicmd::Str;

// Str is used where any string is taken. zguicmd::Text can yield null for an argument it refuses,
// and the handlers that use it then do nothing.
void n_settextureprefix(zObject* o, zCmd* cmd) { Self(o)->SetTexturePrefix(Str(cmd)); }
void n_gettextureprefix(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Self(o)->GetTexturePrefix()); }
void n_settexturepostfix(zObject* o, zCmd* cmd) { Self(o)->SetTexturePostfix(Str(cmd)); }
void n_gettexturepostfix(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Self(o)->GetTexturePostfix()); }
void n_setactivewindowcolor(zObject* o, zCmd* cmd) { Self(o)->SetActiveWindowColor(In4(cmd)); }
void n_getactivewindowcolor(zObject* o, zCmd* cmd) { Out4(cmd, Self(o)->GetActiveWindowColor()); }
void n_setinactivewindowcolor(zObject* o, zCmd* cmd) { Self(o)->SetInactiveWindowColor(In4(cmd)); }
void n_getinactivewindowcolor(zObject* o, zCmd* cmd) { Out4(cmd, Self(o)->GetInactiveWindowColor()); }
void n_settitletextcolor(zObject* o, zCmd* cmd) { Self(o)->SetTitleTextColor(In4(cmd)); }
void n_gettitletextcolor(zObject* o, zCmd* cmd) { Out4(cmd, Self(o)->GetTitleTextColor()); }
void n_setbuttontextcolor(zObject* o, zCmd* cmd) { Self(o)->SetButtonTextColor(In4(cmd)); }
void n_getbuttontextcolor(zObject* o, zCmd* cmd) { Out4(cmd, Self(o)->GetButtonTextColor()); }
void n_setlabeltextcolor(zObject* o, zCmd* cmd) { Self(o)->SetLabelTextColor(In4(cmd)); }
void n_getlabeltextcolor(zObject* o, zCmd* cmd) { Out4(cmd, Self(o)->GetLabelTextColor()); }
void n_setentrytextcolor(zObject* o, zCmd* cmd) { Self(o)->SetEntryTextColor(In4(cmd)); }
void n_getentrytextcolor(zObject* o, zCmd* cmd) { Out4(cmd, Self(o)->GetEntryTextColor()); }
void n_settextcolor(zObject* o, zCmd* cmd) { Self(o)->SetTextColor(In4(cmd)); }
void n_gettextcolor(zObject* o, zCmd* cmd) { Out4(cmd, Self(o)->GetTextColor()); }
void n_setmenutextcolor(zObject* o, zCmd* cmd) { Self(o)->SetMenuTextColor(In4(cmd)); }
void n_getmenutextcolor(zObject* o, zCmd* cmd) { Out4(cmd, Self(o)->GetMenuTextColor()); }
void n_setwindowborder(zObject* o, zCmd* cmd) { Self(o)->SetWindowBorder(In4(cmd)); }
void n_getwindowborder(zObject* o, zCmd* cmd) { Out4(cmd, Self(o)->GetWindowBorder()); }
// Both only forward to the skin; neither takes arguments.
void n_beginbrushes(zObject* o, zCmd* cmd) { Self(o)->BeginBrushes(); }
void n_endbrushes(zObject* o, zCmd* cmd) { Self(o)->EndBrushes(); }

// v_addbrush_ssffffffff: a name the skin has already is refused with a log line.
void n_addbrush(zObject* o, zCmd* cmd) {
  // All ten arguments are read before any check. A refused brush still consumes them in the order
  // the prototype lists.
  const char* name = zguicmd::Text(cmd, "zguiskin.addbrush");
  const char* tex = zguicmd::Text(cmd, "zguiskin.addbrush");
  vector2 pos, size;
  pos.x = cmd->In()->GetF();
  pos.y = cmd->In()->GetF();
  size.x = cmd->In()->GetF();
  size.y = cmd->In()->GetF();
  const vector4 color = In4(cmd);
  // A refused name or texture argument adds nothing.
  if (!name || !tex) return;
  // An existing name is never replaced; the first definition stays.
  if (Self(o)->FindBrush(name)) {
    z_printf("zguiskin.addbrush: brush '%s' exists already, ignored\n", name);
    return;
  }
  Self(o)->AddBrush(name, tex, pos, size, color);
}

// v_adddynamicbrush_sii: the size must be 1..4096 pixels on both axes.
void n_adddynamicbrush(zObject* o, zCmd* cmd) {
  const char* name = zguicmd::Text(cmd, "zguiskin.adddynamicbrush");
  const int w = cmd->In()->GetI();
  const int h = cmd->In()->GetI();
  if (!name) return;
  // The name is checked before the size, so a duplicate name with a bad size logs only that it
  // exists already.
  if (Self(o)->FindBrush(name)) {
    z_printf("zguiskin.adddynamicbrush: brush '%s' exists already, ignored\n", name);
    return;
  }
  // Each side must be 1..4096: 4096 x 1 is accepted, while 0 x 64 or 5000 x 64 is refused.
  if (w < 1 || h < 1 || w > 4096 || h > 4096) {
    z_printf("zguiskin.adddynamicbrush: size %d x %d of '%s' out of range, ignored\n", w, h, name);
    return;
  }
  Self(o)->AddDynamicBrush(name, w, h);
}

void n_setsound(zObject* o, zCmd* cmd) {
  const char* name = zguicmd::Text(cmd, "zguiskin.setsound");
  // The file is read before the audio check, so both arguments are taken even when the sound is
  // refused.
  const char* file = Str(cmd);
  if (!name) return;
  // Sounds are accepted only when /sys/servers/audio holds an audio server.
  if (!dynamic_cast<zAudioServer3*>(zKernelServer::Instance()->Lookup("/sys/servers/audio"))) {
    z_printf("zguiskin.setsound: no audio server, sound '%s' ignored\n", name);
    return;
  }
  Self(o)->SetSound(name, file);
}

void n_getsound(zObject* o, zCmd* cmd) {
  const char* name = Str(cmd);
  // The sound's own name, nothing (":null:") when the skin has no sound of that name.
  zguicmd::OutOrNull(cmd, Self(o)->HasSound(name) ? name : nullptr);
}

void n_setsoundvolume(zObject* o, zCmd* cmd) {
  // The name is read before the volume, in the order of the "sf" prototype.
  const char* name = Str(cmd);
  Self(o)->SetSoundVolume(name, cmd->In()->GetF());
}

// The volume of the sound with the given name, as a single float.
void n_getsoundvolume(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetSoundVolume(Str(cmd))); }
// The three font setters need a name; ":null:" is refused.
void n_setwindowfont(zObject* o, zCmd* cmd) {
  // A refused name leaves the current font in place.
  if (const char* name = zguicmd::Text(cmd, "zguiskin.setwindowfont")) Self(o)->SetWindowFont(name);
}
void n_getwindowfont(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Self(o)->GetWindowFont()); }
void n_setbuttonfont(zObject* o, zCmd* cmd) {
  if (const char* name = zguicmd::Text(cmd, "zguiskin.setbuttonfont")) Self(o)->SetButtonFont(name);
}
void n_getbuttonfont(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Self(o)->GetButtonFont()); }
void n_setlabelfont(zObject* o, zCmd* cmd) {
  if (const char* name = zguicmd::Text(cmd, "zguiskin.setlabelfont")) Self(o)->SetLabelFont(name);
}
void n_getlabelfont(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Self(o)->GetLabelFont()); }

}  // namespace
}  // namespace zguiskin_cmds

// Registers the handlers of the zguiskin class. Each prototype lists the results, the command name
// and the arguments: v_addbrush_ssffffffff takes two strings and eight floats and returns nothing.
// Each also gets its own four-character code.
void zguiskin_initcmds(zClass* cl) {
  using namespace zguiskin_cmds;
  // Every AddCmd must come between BeginCmds and EndCmds.
  cl->BeginCmds();
  cl->AddCmd("v_settextureprefix_s", Z_FOURCC('S', 'T', 'P', 'R'), n_settextureprefix);
  cl->AddCmd("s_gettextureprefix_v", Z_FOURCC('G', 'T', 'P', 'R'), n_gettextureprefix);
  cl->AddCmd("v_settexturepostfix_s", Z_FOURCC('S', 'T', 'P', 'S'), n_settexturepostfix);
  cl->AddCmd("s_gettexturepostfix_v", Z_FOURCC('G', 'T', 'P', 'S'), n_gettexturepostfix);
  cl->AddCmd("v_setactivewindowcolor_ffff", Z_FOURCC('S', 'A', 'W', 'C'), n_setactivewindowcolor);
  cl->AddCmd("ffff_getactivewindowcolor_v", Z_FOURCC('G', 'A', 'W', 'C'), n_getactivewindowcolor);
  cl->AddCmd("v_setinactivewindowcolor_ffff", Z_FOURCC('S', 'I', 'A', 'C'), n_setinactivewindowcolor);
  cl->AddCmd("ffff_getinactivewindowcolor_v", Z_FOURCC('G', 'I', 'A', 'C'), n_getinactivewindowcolor);
  cl->AddCmd("v_settitletextcolor_ffff", Z_FOURCC('S', 'T', 'T', 'C'), n_settitletextcolor);
  cl->AddCmd("ffff_gettitletextcolor_v", Z_FOURCC('G', 'T', 'T', 'C'), n_gettitletextcolor);
  cl->AddCmd("v_setbuttontextcolor_ffff", Z_FOURCC('S', 'B', 'T', 'C'), n_setbuttontextcolor);
  cl->AddCmd("ffff_getbuttontextcolor_v", Z_FOURCC('G', 'B', 'T', 'C'), n_getbuttontextcolor);
  cl->AddCmd("v_setlabeltextcolor_ffff", Z_FOURCC('S', 'L', 'T', 'C'), n_setlabeltextcolor);
  cl->AddCmd("ffff_getlabeltextcolor_v", Z_FOURCC('G', 'L', 'T', 'C'), n_getlabeltextcolor);
  cl->AddCmd("v_setentrytextcolor_ffff", Z_FOURCC('S', 'E', 'T', 'C'), n_setentrytextcolor);
  cl->AddCmd("ffff_getentrytextcolor_v", Z_FOURCC('G', 'E', 'T', 'C'), n_getentrytextcolor);
  cl->AddCmd("v_settextcolor_ffff", Z_FOURCC('S', 'T', 'X', 'C'), n_settextcolor);
  cl->AddCmd("ffff_gettextcolor_v", Z_FOURCC('G', 'T', 'X', 'C'), n_gettextcolor);
  cl->AddCmd("v_setmenutextcolor_ffff", Z_FOURCC('S', 'M', 'T', 'C'), n_setmenutextcolor);
  cl->AddCmd("ffff_getmenutextcolor_v", Z_FOURCC('G', 'M', 'T', 'C'), n_getmenutextcolor);
  cl->AddCmd("v_setwindowborder_ffff", Z_FOURCC('S', 'W', 'B', 'S'), n_setwindowborder);
  cl->AddCmd("ffff_getwindowborder_v", Z_FOURCC('G', 'W', 'B', 'S'), n_getwindowborder);
  cl->AddCmd("v_beginbrushes_v", Z_FOURCC('B', 'G', 'B', 'R'), n_beginbrushes);
  cl->AddCmd("v_addbrush_ssffffffff", Z_FOURCC('A', 'D', 'B', 'R'), n_addbrush);
  cl->AddCmd("v_adddynamicbrush_sii", Z_FOURCC('A', 'D', 'D', 'B'), n_adddynamicbrush);
  cl->AddCmd("v_endbrushes_v", Z_FOURCC('E', 'D', 'B', 'R'), n_endbrushes);
  cl->AddCmd("v_setsound_ss", Z_FOURCC('S', 'B', 'T', 'S'), n_setsound);
  cl->AddCmd("s_getsound_s", Z_FOURCC('G', 'B', 'T', 'S'), n_getsound);
  cl->AddCmd("v_setsoundvolume_sf", Z_FOURCC('S', 'S', 'V', 'O'), n_setsoundvolume);
  cl->AddCmd("f_getsoundvolume_s", Z_FOURCC('G', 'S', 'V', 'O'), n_getsoundvolume);
  cl->AddCmd("v_setwindowfont_s", Z_FOURCC('S', 'W', 'N', 'F'), n_setwindowfont);
  cl->AddCmd("s_getwindowfont_v", Z_FOURCC('G', 'W', 'N', 'F'), n_getwindowfont);
  cl->AddCmd("v_setbuttonfont_s", Z_FOURCC('S', 'B', 'T', 'F'), n_setbuttonfont);
  cl->AddCmd("s_getbuttonfont_v", Z_FOURCC('G', 'B', 'T', 'F'), n_getbuttonfont);
  cl->AddCmd("v_setlabelfont_s", Z_FOURCC('S', 'L', 'B', 'F'), n_setlabelfont);
  cl->AddCmd("s_getlabelfont_v", Z_FOURCC('G', 'L', 'B', 'F'), n_getlabelfont);
  cl->EndCmds();
}
