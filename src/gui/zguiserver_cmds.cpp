// Script commands of "zguiserver". Objects handed in by scripts are checked
// for their class; a wrong or missing object is logged and refused.
#include "gui/zguicmdargs.h"
#include "gui/zguidragbox.h"
#include "gui/zguiserver.h"
#include "gui/zguiskin.h"
#include "gui/zguiwidget.h"
#include "gui/zguiwindow.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace zguiserver_cmds {
namespace {

// These handlers are registered only on the zguiserver class, so the object is cast without a
// check.
zGuiServer* Self(zObject* o) { return static_cast<zGuiServer*>(o); }

using zguicmd::Str;

// The object argument when it is of class `cls`, else null with a log line.
template <class T>
T* ObjArg(zCmd* cmd, const char* cls, const char* what) {
  // Only class membership by name is checked. For a wrong or missing object the log reads, for
  // example, "zguiserver.setskin: the object is no zguiskin, ignored", and the handler receives
  // null.
  zObject* obj = static_cast<zObject*>(cmd->In()->GetO());
  if (!obj || !obj->IsA(cls)) {
    z_printf("zguiserver.%s: the object is no %s, ignored\n", what, cls);
    return nullptr;
  }
  return static_cast<T*>(obj);
}

// v_setrootpath_s: the path must be a text; ":null:" is refused.
void n_setrootpath(zObject* o, zCmd* cmd) {
  if (const char* path = zguicmd::Text(cmd, "zguiserver.setrootpath")) Self(o)->SetRootPath(path);
}
void n_getrootpath(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Self(o)->GetRootPath()); }

// v_setrootwindow_s: an empty text means none.
void n_setrootwindow(zObject* o, zCmd* cmd) {
  const char* name = Str(cmd);
  // An empty name clears the root window. A name that is not found under the GUI root raises an
  // input error in SetRootWindow.
  Self(o)->SetRootWindow(name[0] ? name : nullptr);
}

// s_getrootwindow_v: nothing (":null:") without a root window.
void n_getrootwindow(zObject* o, zCmd* cmd) { zguicmd::OutOrNull(cmd, Self(o)->GetRootWindow()); }

void n_addsystemfont(zObject* o, zCmd* cmd) {
  const char* name = Str(cmd);
  const char* face = Str(cmd);
  const int height = cmd->In()->GetI();
  const bool bold = cmd->In()->GetB();
  const bool italic = cmd->In()->GetB();
  const bool underline = cmd->In()->GetB();
  // Heights outside 1..512, such as 0 or 600, are logged. The font is then neither added nor
  // re-described.
  if (height < 1 || height > 512) {
    z_printf("zguiserver.addsystemfont: height %d of '%s' out of range, ignored\n", height, name);
    return;
  }
  Self(o)->AddSystemFont(name, face, height, bold, italic, underline);
}

void n_addcustomfont(zObject* o, zCmd* cmd) {
  const char* name = Str(cmd);
  const char* file = Str(cmd);
  const char* face = Str(cmd);
  const int height = cmd->In()->GetI();
  const bool bold = cmd->In()->GetB();
  const bool italic = cmd->In()->GetB();
  const bool underline = cmd->In()->GetB();
  // Same height rule as addsystemfont. The file name is passed on unchanged and is set on the font
  // description.
  if (height < 1 || height > 512) {
    z_printf("zguiserver.addcustomfont: height %d of '%s' out of range, ignored\n", height, name);
    return;
  }
  Self(o)->AddCustomFont(name, file, face, height, bold, italic, underline);
}

void n_ismouseovergui(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsMouseOverGui()); }

void n_newwindow(zObject* o, zCmd* cmd) {
  const char* cls = Str(cmd);
  const bool visible = cmd->In()->GetB();
  zGuiWindow* w = nullptr;
  // NewWindow asserts an open server. This check turns a closed server into a logged null result
  // instead.
  if (!Self(o)->IsOpen()) {
    z_printf("zguiserver.newwindow: the GUI server is not open\n");
  } else {
    w = Self(o)->NewWindow(cls, visible);
  }
  cmd->Out()->SetO(w);
}

void n_newskin(zObject* o, zCmd* cmd) {
  const char* name = Str(cmd);
  zGuiSkin* skin = nullptr;
  // An empty name is refused as well. A name that is already taken still raises an input error
  // inside NewSkin.
  if (!Self(o)->IsOpen() || !name[0]) {
    z_printf("zguiserver.newskin: needs an open GUI server and a name\n");
  } else {
    skin = Self(o)->NewSkin(name);
  }
  cmd->Out()->SetO(skin);
}

void n_setskin(zObject* o, zCmd* cmd) {
  // When the argument is refused, the current skin stays in place.
  if (zGuiSkin* skin = ObjArg<zGuiSkin>(cmd, "zguiskin", "setskin")) Self(o)->SetSkin(skin);
}

void n_getskin(zObject* o, zCmd* cmd) { cmd->Out()->SetO(Self(o)->GetSkin()); }

void n_setsystemskin(zObject* o, zCmd* cmd) {
  if (zGuiSkin* skin = ObjArg<zGuiSkin>(cmd, "zguiskin", "setsystemskin")) Self(o)->SetSystemSkin(skin);
}

void n_getsystemskin(zObject* o, zCmd* cmd) { cmd->Out()->SetO(Self(o)->GetSystemSkin()); }

// v_togglesystemgui_v: needs a system skin to enter and a user skin to leave.
void n_togglesystemgui(zObject* o, zCmd* cmd) {
  zGuiServer* gui = Self(o);
  const bool entering = !gui->IsSystemGuiShown();
  // On entering, ToggleSystemGui passes the system skin to SetSkin, which asserts it is non-null.
  // This check turns that case into a log line.
  if ((entering && !gui->GetSystemSkin()) || (!entering && !gui->GetSkin())) {
    z_printf("zguiserver.togglesystemgui: no skin to switch to, ignored\n");
    return;
  }
  gui->ToggleSystemGui();
}

// v_setdragbox_o: null (":null:") removes the drag box.
void n_setdragbox(zObject* o, zCmd* cmd) {
  zObject* obj = static_cast<zObject*>(cmd->In()->GetO());
  // Null passes the check and clears the drag box. Any other object must be a zguidragbox.
  if (obj && !obj->IsA("zguidragbox")) {
    z_printf("zguiserver.setdragbox: the object is no zguidragbox, ignored\n");
    return;
  }
  Self(o)->SetDragBox(static_cast<zGuiDragBox*>(obj));
}

void n_getdragbox(zObject* o, zCmd* cmd) { cmd->Out()->SetO(Self(o)->GetDragBox()); }

void n_computescreenspacebrushsize(zObject* o, zCmd* cmd) {
  const char* name = Str(cmd);
  vector2 size(0.0f, 0.0f);
  // A brush the loader cannot resolve would be fatal: it is logged and measured as 0 x 0.
  if (!Self(o)->CanResolveBrush(name)) {
    z_printf("zguiserver.computescreenspacebrushsize: no brush '%s'\n", name);
  } else {
    size = Self(o)->ComputeScreenSpaceBrushSize(name);
  }
  // The result is two float outputs, x then y. An unresolvable brush gives 0 and 0.
  cmd->Out()->SetF(size.x);
  cmd->Out()->SetF(size.y);
}

void n_runcommand(zObject* o, zCmd* cmd) {
  zGuiWidget* w = ObjArg<zGuiWidget>(cmd, "zguiwidget", "runcommand");
  const char* text = Str(cmd);
  // Without a valid widget the result is false. Otherwise it is RunCommand's result, which is
  // false only for empty text.
  cmd->Out()->SetB(w ? Self(o)->RunCommand(w, text) : false);
}

// v_putevent_os: an unknown event name gives type 0.
void n_putevent(zObject* o, zCmd* cmd) {
  zGuiWidget* w = ObjArg<zGuiWidget>(cmd, "zguiwidget", "putevent");
  const char* name = Str(cmd);
  // A refused widget stops here. Otherwise the event is handed straight to the listeners through
  // PutEvent.
  if (!w) return;
  zGuiEvent event(w, zGuiEvent::StringToType(name));
  Self(o)->PutEvent(event);
}

void n_setdisplaysize(zObject* o, zCmd* cmd) {
  const int w = cmd->In()->GetI();
  const int h = cmd->In()->GetI();
  // Each side must be 1..65535 pixels. The ints become the floats of the display size.
  if (w < 1 || h < 1 || w > 65535 || h > 65535) {
    z_printf("zguiserver.setdisplaysize: %d x %d out of range, ignored\n", w, h);
    return;
  }
  Self(o)->SetDisplaySize(vector2(float(w), float(h)));
}

}  // namespace
}  // namespace zguiserver_cmds

void zguiserver_initcmds(zClass* cl) {
  using namespace zguiserver_cmds;
  // Each entry gives a signature, a four-character code and a handler. Each signature matches what
  // its handler reads and writes. For example, "ff_computescreenspacebrushsize_s" reads one string
  // and writes two floats, and "v_addsystemfont_ssibbb" reads two strings, an int and three bools
  // in that order.
  cl->BeginCmds();
  cl->AddCmd("v_setrootpath_s", Z_FOURCC('S', 'R', 'T', 'P'), n_setrootpath);
  cl->AddCmd("s_getrootpath_v", Z_FOURCC('G', 'R', 'T', 'P'), n_getrootpath);
  cl->AddCmd("v_setrootwindow_s", Z_FOURCC('S', 'R', 'T', 'W'), n_setrootwindow);
  cl->AddCmd("s_getrootwindow_v", Z_FOURCC('G', 'R', 'T', 'W'), n_getrootwindow);
  cl->AddCmd("v_addsystemfont_ssibbb", Z_FOURCC('A', 'D', 'S', 'F'), n_addsystemfont);
  cl->AddCmd("v_addcustomfont_sssibbb", Z_FOURCC('A', 'D', 'C', 'F'), n_addcustomfont);
  cl->AddCmd("b_ismouseovergui_v", Z_FOURCC('I', 'M', 'O', 'G'), n_ismouseovergui);
  cl->AddCmd("o_newwindow_sb", Z_FOURCC('N', 'E', 'W', 'W'), n_newwindow);
  cl->AddCmd("o_newskin_s", Z_FOURCC('N', 'S', 'K', 'N'), n_newskin);
  cl->AddCmd("v_setskin_o", Z_FOURCC('S', 'S', 'K', 'N'), n_setskin);
  cl->AddCmd("o_getskin_v", Z_FOURCC('G', 'S', 'K', 'N'), n_getskin);
  cl->AddCmd("v_setsystemskin_o", Z_FOURCC('S', 'S', 'S', 'K'), n_setsystemskin);
  cl->AddCmd("o_getsystemskin_v", Z_FOURCC('G', 'S', 'S', 'K'), n_getsystemskin);
  cl->AddCmd("v_togglesystemgui_v", Z_FOURCC('T', 'G', 'S', 'G'), n_togglesystemgui);
  cl->AddCmd("v_setdragbox_o", Z_FOURCC('S', 'D', 'G', 'B'), n_setdragbox);
  cl->AddCmd("o_getdragbox_v", Z_FOURCC('G', 'D', 'G', 'B'), n_getdragbox);
  cl->AddCmd("ff_computescreenspacebrushsize_s", Z_FOURCC('C', 'S', 'B', 'S'), n_computescreenspacebrushsize);
  cl->AddCmd("b_runcommand_os", Z_FOURCC('R', 'U', 'N', 'C'), n_runcommand);
  cl->AddCmd("v_putevent_os", Z_FOURCC('P', 'U', 'T', 'E'), n_putevent);
  cl->AddCmd("v_setdisplaysize_ii", Z_FOURCC('S', 'D', 'S', 'Z'), n_setdisplaysize);
  cl->EndCmds();
}
