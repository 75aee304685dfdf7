// Script commands of "zguiformlayout". Objects must be widgets and edge names
// exact; a wrong object is logged and refused, an unknown edge is fatal.
#include "gui/zguiformlayout.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace zguiformlayout_cmds {
namespace {

zGuiFormLayout* Self(zObject* o) { return static_cast<zGuiFormLayout*>(o); }

// The widget argument, or null with a log line.
zGuiWidget* WidgetArg(zCmd* cmd, const char* what) {
  zObject* obj = static_cast<zObject*>(cmd->In()->GetO());
  if (!obj || !obj->IsA("zguiwidget")) {
    z_printf("zguiformlayout.%s: the object is no zguiwidget, ignored\n", what);
    return nullptr;
  }
  return static_cast<zGuiWidget*>(obj);
}

// The edge of a name; an unknown name is fatal.
int EdgeArg(zCmd* cmd) {
  const char* s = cmd->In()->GetS();
  const int edge = zGuiFormLayout::StringToEdge(s);
  if (0 == edge) z_input_error("zGuiFormLayout: invalid Edge type string '%s'\n", s ? s : "");
  return edge;
}

void n_attachform(zObject* o, zCmd* cmd) {
  zGuiWidget* w = WidgetArg(cmd, "attachform");
  const int edge = EdgeArg(cmd);
  const float offset = cmd->In()->GetF();
  cmd->Out()->SetI(w ? Self(o)->AttachForm(w, edge, offset) : -1);
}

void n_attachwidget(zObject* o, zCmd* cmd) {
  zGuiWidget* w = WidgetArg(cmd, "attachwidget");
  const int edge = EdgeArg(cmd);
  zGuiWidget* other = WidgetArg(cmd, "attachwidget");
  const float offset = cmd->In()->GetF();
  cmd->Out()->SetI(w && other ? Self(o)->AttachWidget(w, edge, other, offset) : -1);
}

void n_attachpos(zObject* o, zCmd* cmd) {
  zGuiWidget* w = WidgetArg(cmd, "attachpos");
  const int edge = EdgeArg(cmd);
  const float pos = cmd->In()->GetF();
  cmd->Out()->SetI(w ? Self(o)->AttachPos(w, edge, pos) : -1);
}

}  // namespace
}  // namespace zguiformlayout_cmds

void zguiformlayout_initcmds(zClass* cl) {
  using namespace zguiformlayout_cmds;
  cl->BeginCmds();
  cl->AddCmd("i_attachform_osf", Z_FOURCC('A', 'F', 'R', 'M'), n_attachform);
  cl->AddCmd("i_attachwidget_osof", Z_FOURCC('A', 'W', 'G', 'T'), n_attachwidget);
  cl->AddCmd("i_attachpos_osf", Z_FOURCC('A', 'P', 'O', 'S'), n_attachpos);
  cl->EndCmds();
}
