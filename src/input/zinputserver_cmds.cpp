// Script commands of "zinputserver". The mapping commands check the order
// of beginmap, map and endmap and their texts themselves, and times and
// factors given by a script are checked before use, so no script reaches the
// fatal checks of the C++ interface: a refused command only logs.
#include <cmath>
#include <cstring>

#include "input/zinputserver.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"

namespace zinputserver_cmds {
namespace {

zInputServer* Self(zObject* obj) { return static_cast<zInputServer*>(obj); }

// A time from a script: finite and not negative, else the command is refused.
bool ValidTime(const char* cmdName, float t) {
  if (std::isfinite(t) && t >= 0.0f) return true;
  z_printf("zinputserver.%s: invalid time %f, must be a finite value >= 0\n", cmdName, (double)t);
  return false;
}

// v_startlogging_v: turns event logging on.
void n_startlogging(zObject* o, zCmd* cmd) { Self(o)->StartLogging(); }

// v_stoplogging_v: turns event logging off.
void n_stoplogging(zObject* o, zCmd* cmd) { Self(o)->StopLogging(); }

// b_islogging_v: whether events are logged.
void n_islogging(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsLogging()); }

// v_beginmap_v: begins a mapping declaration.
void n_beginmap(zObject* o, zCmd* cmd) {
  if (Self(o)->IsInBeginMap()) {
    z_printf("zinputserver.beginmap: a mapping declaration is open already, ignored\n");
    return;
  }
  Self(o)->BeginMap();
}

// b_map_ss: maps an event text to a state or "script:" command.
void n_map(zObject* o, zCmd* cmd) {
  const char* eventText = cmd->In()->GetS();
  const char* stateText = cmd->In()->GetS();
  bool ok = false;
  if (!Self(o)->IsInBeginMap()) {
    z_printf("zinputserver.map: no beginmap before map '%s', refused\n", eventText ? eventText : "");
  } else if (!eventText || !eventText[0] || !stateText || !stateText[0]) {
    z_printf("zinputserver.map: event text and state text must not be empty\n");
  } else {
    ok = Self(o)->Map(eventText, stateText);
  }
  cmd->Out()->SetB(ok);
}

// v_endmap_v: ends the declaration, deleting the mappings not declared again.
void n_endmap(zObject* o, zCmd* cmd) {
  if (!Self(o)->IsInBeginMap()) {
    z_printf("zinputserver.endmap: no beginmap before endmap, ignored\n");
    return;
  }
  Self(o)->EndMap();
}

// f_getslider_s: the slider value of the named state.
void n_getslider(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetSlider(cmd->In()->GetS())); }

// b_getbutton_s: the pressed flag of the named state.
void n_getbutton(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetButton(cmd->In()->GetS())); }

// v_setlongpressedtime_f: sets the long-press time in seconds.
void n_setlongpressedtime(zObject* o, zCmd* cmd) {
  const float t = cmd->In()->GetF();
  if (ValidTime("setlongpressedtime", t)) Self(o)->SetLongPressedTime((double)t);
}

// f_getlongpressedtime_v: the long-press time in seconds.
void n_getlongpressedtime(zObject* o, zCmd* cmd) { cmd->Out()->SetF((float)Self(o)->GetLongPressedTime()); }

// v_setdoubleclicktime_f: sets the double-click time in seconds.
void n_setdoubleclicktime(zObject* o, zCmd* cmd) {
  const float t = cmd->In()->GetF();
  if (ValidTime("setdoubleclicktime", t)) Self(o)->SetDoubleClickTime((double)t);
}

// f_getdoubleclicktime_v: the double-click time in seconds.
void n_getdoubleclicktime(zObject* o, zCmd* cmd) { cmd->Out()->SetF((float)Self(o)->GetDoubleClickTime()); }

// v_setmousefactor_f: sets the relative mouse factor.
void n_setmousefactor(zObject* o, zCmd* cmd) {
  const float f = cmd->In()->GetF();
  if (!std::isfinite(f)) {
    z_printf("zinputserver.setmousefactor: invalid factor %f\n", (double)f);
    return;
  }
  Self(o)->SetMouseFactor(f);
}

// f_getmousefactor_v: the relative mouse factor.
void n_getmousefactor(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetMouseFactor()); }

// v_setmouseinvert_b: sets whether relative mouse y is inverted.
void n_setmouseinvert(zObject* o, zCmd* cmd) { Self(o)->SetMouseInvert(cmd->In()->GetB()); }

// b_getmouseinvert_v: whether relative mouse y is inverted.
void n_getmouseinvert(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetMouseInvert()); }

// ff_getmousepos_v: the relative position of the last window mouse move, x then y.
void n_getmousepos(zObject* o, zCmd* cmd) {
  const vector2& p = Self(o)->GetMousePos();
  cmd->Out()->SetF(p.x);
  cmd->Out()->SetF(p.y);
}

// The "down" or "up" of a key command: false (logged) for anything else.
bool KeyHow(const char* cmdName, const char* how, bool& down) {
  down = how && 0 == strcmp(how, "down");
  if (down || (how && 0 == strcmp(how, "up"))) return true;
  z_printf("zinputserver.%s: 'down' or 'up' expected, not '%s'\n", cmdName, how ? how : "");
  return false;
}

// A key command: the channel and "down" or "up" from the arguments, handed to `put` (PutKey or PostKey).
void KeyCmd(zObject* o, zCmd* cmd, const char* cmdName, bool (zInputServer::*put)(const char*, bool)) {
  const char* channel = cmd->In()->GetS();
  bool down = false;
  const bool ok = KeyHow(cmdName, cmd->In()->GetS(), down) && (Self(o)->*put)(channel, down);
  cmd->Out()->SetB(ok);
}

// A mouse command: "move", "down" or "up", a button 0..2 and a finite relative position from the arguments, handed
// to `put` (PutMouse or PostMouse); anything else is refused with a log line.
void MouseCmd(zObject* o, zCmd* cmd, const char* cmdName, bool (zInputServer::*put)(int, int, float, float)) {
  const char* what = cmd->In()->GetS();
  const int button = cmd->In()->GetI();
  const float x = cmd->In()->GetF();
  const float y = cmd->In()->GetF();
  int type = 0;
  if (what && 0 == strcmp(what, "move")) type = zWindowInputEvent::MouseMove;
  if (what && 0 == strcmp(what, "down")) type = zWindowInputEvent::ButtonDown;
  if (what && 0 == strcmp(what, "up")) type = zWindowInputEvent::ButtonUp;
  if (type == 0 || button < 0 || button > 2 || !std::isfinite(x) || !std::isfinite(y)) {
    z_printf("zinputserver.%s: 'move', 'down' or 'up', a button 0..2 and a finite position expected\n", cmdName);
    cmd->Out()->SetB(false);
    return;
  }
  cmd->Out()->SetB((Self(o)->*put)(type, button, x, y));
}

// b_putkey_ss: puts a press ("down") or release ("up") of a keyb0 channel, as the window would.
void n_putkey(zObject* o, zCmd* cmd) { KeyCmd(o, cmd, "putkey", &zInputServer::PutKey); }

// i_puttext_s: puts the characters of the text as typed; the number put.
void n_puttext(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->PutText(cmd->In()->GetS())); }

// b_putmouse_siff: puts a window mouse "move", "down" or "up" of a button at a relative position (0..1).
void n_putmouse(zObject* o, zCmd* cmd) { MouseCmd(o, cmd, "putmouse", &zInputServer::PutMouse); }

// b_postkey_ss: as putkey, through the application window's own event queue.
void n_postkey(zObject* o, zCmd* cmd) { KeyCmd(o, cmd, "postkey", &zInputServer::PostKey); }

// i_posttext_s: as puttext, through the application window's own event queue; the number posted.
void n_posttext(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->PostText(cmd->In()->GetS())); }

// b_postmouse_siff: as putmouse, through the application window's own event queue (at the window pixel that shows
// the relative position of the picture, also in a resized window).
void n_postmouse(zObject* o, zCmd* cmd) { MouseCmd(o, cmd, "postmouse", &zInputServer::PostMouse); }

// b_postmotion_ii: mouse motion of dx, dy pixels through the application window's own event queue.
void n_postmotion(zObject* o, zCmd* cmd) {
  const int dx = cmd->In()->GetI();
  const int dy = cmd->In()->GetI();
  cmd->Out()->SetB(Self(o)->PostMotion(dx, dy));
}

// b_postwheel_i: wheel notches (positive away from the user) through the application window's own event queue.
void n_postwheel(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->PostWheel(cmd->In()->GetI())); }

}  // namespace
}  // namespace zinputserver_cmds

// Builds the command table of "zinputserver".
void zinputserver_initcmds(zClass* cl) {
  using namespace zinputserver_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_startlogging_v", Z_FOURCC('S', 'T', 'L', 'G'), n_startlogging);
  cl->AddCmd("v_stoplogging_v", Z_FOURCC('S', 'P', 'L', 'G'), n_stoplogging);
  cl->AddCmd("b_islogging_v", Z_FOURCC('I', 'S', 'L', 'G'), n_islogging);
  cl->AddCmd("v_beginmap_v", Z_FOURCC('B', 'G', 'M', 'P'), n_beginmap);
  cl->AddCmd("b_map_ss", Z_FOURCC('M', 'A', 'P', '_'), n_map);
  cl->AddCmd("v_endmap_v", Z_FOURCC('E', 'D', 'M', 'P'), n_endmap);
  cl->AddCmd("f_getslider_s", Z_FOURCC('G', 'S', 'L', 'D'), n_getslider);
  cl->AddCmd("b_getbutton_s", Z_FOURCC('G', 'B', 'T', 'N'), n_getbutton);
  cl->AddCmd("v_setlongpressedtime_f", Z_FOURCC('S', 'L', 'P', 'T'), n_setlongpressedtime);
  cl->AddCmd("f_getlongpressedtime_v", Z_FOURCC('G', 'L', 'P', 'T'), n_getlongpressedtime);
  cl->AddCmd("v_setdoubleclicktime_f", Z_FOURCC('S', 'D', 'C', 'T'), n_setdoubleclicktime);
  cl->AddCmd("f_getdoubleclicktime_v", Z_FOURCC('G', 'D', 'C', 'T'), n_getdoubleclicktime);
  cl->AddCmd("v_setmousefactor_f", Z_FOURCC('S', 'M', 'S', 'F'), n_setmousefactor);
  cl->AddCmd("f_getmousefactor_v", Z_FOURCC('G', 'M', 'S', 'F'), n_getmousefactor);
  cl->AddCmd("v_setmouseinvert_b", Z_FOURCC('S', 'M', 'I', 'V'), n_setmouseinvert);
  cl->AddCmd("b_getmouseinvert_v", Z_FOURCC('G', 'M', 'I', 'V'), n_getmouseinvert);
  cl->AddCmd("ff_getmousepos_v", Z_FOURCC('G', 'M', 'X', 'Y'), n_getmousepos);
  cl->AddCmd("b_putkey_ss", Z_FOURCC('P', 'T', 'K', 'Y'), n_putkey);
  cl->AddCmd("i_puttext_s", Z_FOURCC('P', 'T', 'T', 'X'), n_puttext);
  cl->AddCmd("b_putmouse_siff", Z_FOURCC('P', 'T', 'M', 'S'), n_putmouse);
  cl->AddCmd("b_postkey_ss", Z_FOURCC('P', 'S', 'K', 'Y'), n_postkey);
  cl->AddCmd("i_posttext_s", Z_FOURCC('P', 'S', 'T', 'X'), n_posttext);
  cl->AddCmd("b_postmouse_siff", Z_FOURCC('P', 'S', 'M', 'S'), n_postmouse);
  cl->AddCmd("b_postmotion_ii", Z_FOURCC('P', 'S', 'M', 'V'), n_postmotion);
  cl->AddCmd("b_postwheel_i", Z_FOURCC('P', 'S', 'W', 'H'), n_postwheel);
  cl->EndCmds();
}
