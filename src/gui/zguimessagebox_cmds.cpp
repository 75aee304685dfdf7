// Script commands of "zguimessagebox": message, captions, button set, icon
// and auto-size before the box is shown, and the answer afterwards.
#include "gui/zguicmdargs.h"
#include "gui/zguimessagebox.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace {

// Each handler casts the object to zGuiMessageBox. The setters take their argument through
// Str(cmd), and the text getters return theirs through zguicmd::OutText.
zGuiMessageBox* Self(zObject* o) { return static_cast<zGuiMessageBox*>(o); }

using zguicmd::Str;

// The text, the captions, the type, the icon and the autosize flag are read when the box is shown.
// Changing them on a shown box takes effect at its next OnShow.
void n_settext(zObject* o, zCmd* cmd) { Self(o)->SetText(Str(cmd)); }
void n_gettext(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Self(o)->GetText()); }
void n_setoktext(zObject* o, zCmd* cmd) { Self(o)->SetOkText(Str(cmd)); }
void n_getoktext(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Self(o)->GetOkText()); }
void n_setcanceltext(zObject* o, zCmd* cmd) { Self(o)->SetCancelText(Str(cmd)); }
void n_getcanceltext(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Self(o)->GetCancelText()); }
// A button set outside 0..2 is logged and refused.
void n_settype(zObject* o, zCmd* cmd) {
  const int t = cmd->In()->GetI();
  // SetType asserts the same range. Checking here first means a bad value from a script is logged
  // instead of hitting that assert.
  if (t < zGuiMessageBox::NoButtons || t > zGuiMessageBox::OkCancel) {
    z_printf("zguimessagebox.settype: type %d outside 0..2, ignored\n", t);
    return;
  }
  Self(o)->SetType(t);
}
void n_gettype(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetType()); }
// An empty name makes OnShow lay the box out without an icon.
void n_seticonbrush(zObject* o, zCmd* cmd) { Self(o)->SetIconBrush(Str(cmd)); }
// s_geticonbrush_v: the icon brush name, "" without an icon.
void n_geticonbrush(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Self(o)->GetIconBrush()); }
// With autosize on, OnShow grows the box to fit its text when the text is larger than the
// background brush.
void n_setautosize(zObject* o, zCmd* cmd) { Self(o)->SetAutoSize(cmd->In()->GetB()); }
void n_getautosize(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetAutoSize()); }
// s_getanswer_v: "ok" or "cancel" after a button was released, "" before.
void n_getanswer(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Self(o)->GetAnswer()); }

}  // namespace

// Registers the commands between BeginCmds and EndCmds. Each prototype name spells return type,
// name and argument type, with v for none, s for string, i for int and b for bool. All the codes
// begin with 'M', 'B'.
void zguimessagebox_initcmds(zClass* cl) {
  cl->BeginCmds();
  cl->AddCmd("v_settext_s", Z_FOURCC('M', 'B', 'S', 'T'), n_settext);
  cl->AddCmd("s_gettext_v", Z_FOURCC('M', 'B', 'G', 'T'), n_gettext);
  cl->AddCmd("v_setoktext_s", Z_FOURCC('M', 'B', 'S', 'O'), n_setoktext);
  cl->AddCmd("s_getoktext_v", Z_FOURCC('M', 'B', 'G', 'O'), n_getoktext);
  cl->AddCmd("v_setcanceltext_s", Z_FOURCC('M', 'B', 'S', 'C'), n_setcanceltext);
  cl->AddCmd("s_getcanceltext_v", Z_FOURCC('M', 'B', 'G', 'C'), n_getcanceltext);
  cl->AddCmd("v_settype_i", Z_FOURCC('M', 'B', 'S', 'Y'), n_settype);
  cl->AddCmd("i_gettype_v", Z_FOURCC('M', 'B', 'G', 'Y'), n_gettype);
  cl->AddCmd("v_seticonbrush_s", Z_FOURCC('M', 'B', 'S', 'I'), n_seticonbrush);
  cl->AddCmd("s_geticonbrush_v", Z_FOURCC('M', 'B', 'G', 'I'), n_geticonbrush);
  cl->AddCmd("v_setautosize_b", Z_FOURCC('M', 'B', 'S', 'A'), n_setautosize);
  cl->AddCmd("b_getautosize_v", Z_FOURCC('M', 'B', 'G', 'A'), n_getautosize);
  cl->AddCmd("s_getanswer_v", Z_FOURCC('M', 'B', 'G', 'N'), n_getanswer);
  cl->EndCmds();
}
