// Script commands of "zguiwidget" (inherited by every widget class).
#include "gui/zguicmdargs.h"
#include "gui/zguiwidget.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace zguiwidget_cmds {
namespace {

// The cast relies on these commands being registered on zguiwidget, so every object that receives
// them is a widget.
zGuiWidget* Self(zObject* o) { return static_cast<zGuiWidget*>(o); }

using zguicmd::OutOrNull;
using zguicmd::OutText;
using zguicmd::Str;

// Show runs the widget's OnShow (show command, Show event, shown children) before it marks the
// widget shown.
void n_show(zObject* o, zCmd* cmd) { Self(o)->Show(); }
// Hide runs OnHide before clearing the shown flag, which also makes SaveCmds write HIDE.
void n_hide(zObject* o, zCmd* cmd) { Self(o)->Hide(); }
void n_isshown(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsShown()); }
// The enabled flag is set before the Enabled event is posted, so handlers already see the new
// state.
void n_enable(zObject* o, zCmd* cmd) { Self(o)->Enable(); }
void n_disable(zObject* o, zCmd* cmd) { Self(o)->Disable(); }
void n_isenabled(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsEnabled()); }
// Str is also used by the show, hide and frame command setters and by the brush setters.
void n_setcommand(zObject* o, zCmd* cmd) { Self(o)->SetCommand(Str(cmd)); }
// The command and the brush names answer ":null:" while empty; the other command texts and the tooltip
// answer as they stand, "" when empty.
void n_getcommand(zObject* o, zCmd* cmd) { OutOrNull(cmd, Self(o)->GetCommand()); }
void n_setshowcommand(zObject* o, zCmd* cmd) { Self(o)->SetShowCommand(Str(cmd)); }
void n_getshowcommand(zObject* o, zCmd* cmd) { OutText(cmd, Self(o)->GetShowCommand()); }
void n_sethidecommand(zObject* o, zCmd* cmd) { Self(o)->SetHideCommand(Str(cmd)); }
void n_gethidecommand(zObject* o, zCmd* cmd) { OutText(cmd, Self(o)->GetHideCommand()); }
void n_setframecommand(zObject* o, zCmd* cmd) { Self(o)->SetFrameCommand(Str(cmd)); }
void n_getframecommand(zObject* o, zCmd* cmd) { OutText(cmd, Self(o)->GetFrameCommand()); }
// v_setbuttondowncommand_s: the command must be a text; ":null:" is refused.
void n_setbuttondowncommand(zObject* o, zCmd* cmd) {
  // Text returns null for a refused argument. The setter is then skipped and the old command
  // stays; the second argument names the command.
  if (const char* s = zguicmd::Text(cmd, "zguiwidget.setbuttondowncommand")) Self(o)->SetButtonDownCommand(s);
}
void n_getbuttondowncommand(zObject* o, zCmd* cmd) { OutText(cmd, Self(o)->GetButtonDownCommand()); }

// v_setrect_ffff: left, right, top, bottom.
void n_setrect(zObject* o, zCmd* cmd) {
  // The arguments arrive as left, right, top, bottom, not as two corners: "setrect 0.1 0.9 0.2
  // 0.8" gives corner0 (0.1, 0.2) and corner1 (0.9, 0.8).
  rectangle r;
  r.corner0.x = cmd->In()->GetF();
  r.corner1.x = cmd->In()->GetF();
  r.corner0.y = cmd->In()->GetF();
  r.corner1.y = cmd->In()->GetF();
  Self(o)->SetRect(r);
}

// ffff_getrect_v: left, right, top, bottom.
void n_getrect(zObject* o, zCmd* cmd) {
  // The values are returned in the same order setrect reads them, so the output of getrect can be
  // fed back to setrect unchanged.
  const rectangle& r = Self(o)->GetRect();
  cmd->Out()->SetF(r.corner0.x);
  cmd->Out()->SetF(r.corner1.x);
  cmd->Out()->SetF(r.corner0.y);
  cmd->Out()->SetF(r.corner1.y);
}

// v_settooltip_s: the tooltip must be a text ("" switches it off); ":null:" is refused.
void n_settooltip(zObject* o, zCmd* cmd) {
  // As with the button-down command, a refused argument leaves the old tooltip in place.
  if (const char* s = zguicmd::Text(cmd, "zguiwidget.settooltip")) Self(o)->SetTooltip(s);
}
void n_gettooltip(zObject* o, zCmd* cmd) { OutText(cmd, Self(o)->GetTooltip()); }

void n_setblinking(zObject* o, zCmd* cmd) {
  // The bool is read before the float, matching the "bf" in the signature. The float is a duration
  // in seconds after which OnFrame stops the blinking; 0 means it never stops on its own.
  const bool b = cmd->In()->GetB();
  Self(o)->SetBlinking(b, cmd->In()->GetF());
}

// The rate is the blink period in seconds; BlinkPhaseHigh is true during the second half of each
// period.
void n_setblinkrate(zObject* o, zCmd* cmd) { Self(o)->SetBlinkRate(cmd->In()->GetF()); }
void n_getblinking(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetBlinking()); }
void n_setdefaultbrush(zObject* o, zCmd* cmd) { Self(o)->SetDefaultBrush(Str(cmd)); }
// The brush getters answer through OutOrNull, like getcommand.
void n_getdefaultbrush(zObject* o, zCmd* cmd) { OutOrNull(cmd, Self(o)->GetDefaultBrush()); }
void n_setpressedbrush(zObject* o, zCmd* cmd) { Self(o)->SetPressedBrush(Str(cmd)); }
void n_getpressedbrush(zObject* o, zCmd* cmd) { OutOrNull(cmd, Self(o)->GetPressedBrush()); }
void n_sethighlightbrush(zObject* o, zCmd* cmd) { Self(o)->SetHighlightBrush(Str(cmd)); }
void n_gethighlightbrush(zObject* o, zCmd* cmd) { OutOrNull(cmd, Self(o)->GetHighlightBrush()); }
void n_setdisabledbrush(zObject* o, zCmd* cmd) { Self(o)->SetDisabledBrush(Str(cmd)); }
void n_getdisabledbrush(zObject* o, zCmd* cmd) { OutOrNull(cmd, Self(o)->GetDisabledBrush()); }
void n_hasfocus(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->HasFocus()); }

}  // namespace
}  // namespace zguiwidget_cmds

// These four-character codes are also the ones SaveCmds writes (HIDE, DISB, STCM, STTP, SBLK, STPS
// and others), so changing a code here requires the same change there.
void zguiwidget_initcmds(zClass* cl) {
  using namespace zguiwidget_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_show_v", Z_FOURCC('S', 'H', 'O', 'W'), n_show);
  cl->AddCmd("v_hide_v", Z_FOURCC('H', 'I', 'D', 'E'), n_hide);
  cl->AddCmd("b_isshown_v", Z_FOURCC('I', 'S', 'S', 'H'), n_isshown);
  cl->AddCmd("v_enable_v", Z_FOURCC('E', 'N', 'A', 'B'), n_enable);
  cl->AddCmd("v_disable_v", Z_FOURCC('D', 'I', 'S', 'B'), n_disable);
  cl->AddCmd("b_isenabled_v", Z_FOURCC('I', 'S', 'E', 'B'), n_isenabled);
  cl->AddCmd("v_setcommand_s", Z_FOURCC('S', 'T', 'C', 'M'), n_setcommand);
  cl->AddCmd("s_getcommand_v", Z_FOURCC('G', 'T', 'C', 'M'), n_getcommand);
  cl->AddCmd("v_setshowcommand_s", Z_FOURCC('S', 'S', 'H', 'C'), n_setshowcommand);
  cl->AddCmd("s_getshowcommand_v", Z_FOURCC('G', 'S', 'H', 'C'), n_getshowcommand);
  cl->AddCmd("v_sethidecommand_s", Z_FOURCC('S', 'H', 'D', 'C'), n_sethidecommand);
  cl->AddCmd("s_gethidecommand_v", Z_FOURCC('G', 'H', 'D', 'C'), n_gethidecommand);
  cl->AddCmd("v_setframecommand_s", Z_FOURCC('S', 'F', 'R', 'C'), n_setframecommand);
  cl->AddCmd("s_getframecommand_v", Z_FOURCC('G', 'F', 'R', 'C'), n_getframecommand);
  cl->AddCmd("v_setbuttondowncommand_s", Z_FOURCC('S', 'B', 'D', 'C'), n_setbuttondowncommand);
  cl->AddCmd("s_getbuttondowncommand_v", Z_FOURCC('G', 'B', 'D', 'C'), n_getbuttondowncommand);
  // STPS takes the four floats in setrect's left, right, top, bottom order, which is also the
  // order SaveCmds writes them.
  cl->AddCmd("v_setrect_ffff", Z_FOURCC('S', 'T', 'P', 'S'), n_setrect);
  cl->AddCmd("ffff_getrect_v", Z_FOURCC('G', 'T', 'P', 'S'), n_getrect);
  cl->AddCmd("v_settooltip_s", Z_FOURCC('S', 'T', 'T', 'P'), n_settooltip);
  cl->AddCmd("s_gettooltip_v", Z_FOURCC('G', 'T', 'T', 'P'), n_gettooltip);
  // SBLK and SBLR are the pair SaveCmds writes for a blinking widget.
  cl->AddCmd("v_setblinking_bf", Z_FOURCC('S', 'B', 'L', 'K'), n_setblinking);
  cl->AddCmd("v_setblinkrate_f", Z_FOURCC('S', 'B', 'L', 'R'), n_setblinkrate);
  cl->AddCmd("b_getblinking_v", Z_FOURCC('G', 'B', 'L', 'K'), n_getblinking);
  cl->AddCmd("v_setdefaultbrush_s", Z_FOURCC('S', 'D', 'F', 'B'), n_setdefaultbrush);
  cl->AddCmd("s_getdefaultbrush_v", Z_FOURCC('G', 'D', 'F', 'B'), n_getdefaultbrush);
  cl->AddCmd("v_setpressedbrush_s", Z_FOURCC('S', 'P', 'R', 'B'), n_setpressedbrush);
  cl->AddCmd("s_getpressedbrush_v", Z_FOURCC('G', 'P', 'R', 'B'), n_getpressedbrush);
  cl->AddCmd("v_sethighlightbrush_s", Z_FOURCC('S', 'H', 'L', 'B'), n_sethighlightbrush);
  cl->AddCmd("s_gethighlightbrush_v", Z_FOURCC('G', 'H', 'L', 'B'), n_gethighlightbrush);
  cl->AddCmd("v_setdisabledbrush_s", Z_FOURCC('S', 'D', 'S', 'B'), n_setdisabledbrush);
  cl->AddCmd("s_getdisabledbrush_v", Z_FOURCC('G', 'D', 'S', 'B'), n_getdisabledbrush);
  // hasfocus reports the focus flag that OnObtainFocus and OnLoseFocus set on a widget and all of
  // its widget children.
  cl->AddCmd("b_hasfocus_v", Z_FOURCC('H', 'A', 'S', 'F'), n_hasfocus);
  cl->EndCmds();
}
