// Script commands of "zguitextlabel".
#include <cstring>

#include "gui/zguicmdargs.h"
#include "gui/zguitextlabel.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace zguitextlabel_cmds {
namespace {

// This cast is unchecked. Every handler below is registered only through zguitextlabel_initcmds,
// so the object it receives is expected to be a zGuiTextLabel.
zGuiTextLabel* Self(zObject* o) { return static_cast<zGuiTextLabel*>(o); }

using zguicmd::Str;

// v_setfont_s: a font name is needed; ":null:" is refused.
void n_setfont(zObject* o, zCmd* cmd) {
  // zguicmd::Text yields null when the argument is refused. The setter is then skipped, so the
  // label keeps its current font name.
  if (const char* name = zguicmd::Text(cmd, "zguitextlabel.setfont")) Self(o)->SetFont(name);
}
void n_getfont(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Self(o)->GetFont()); }

// v_setalignment_s: "left", "center" or "right"; anything else is fatal.
void n_setalignment(zObject* o, zCmd* cmd) {
  // Matching is exact and case-sensitive. "Left", " left" or "centre" all reach the error branch
  // and none of the three setters runs.
  const char* s = Str(cmd);
  if (0 == std::strcmp(s, "left")) {
    Self(o)->SetAlignment(zGuiTextLabel::Left);
  } else if (0 == std::strcmp(s, "center")) {
    Self(o)->SetAlignment(zGuiTextLabel::Center);
  } else if (0 == std::strcmp(s, "right")) {
    Self(o)->SetAlignment(zGuiTextLabel::Right);
  } else {
    z_input_error("zguitextlabel.setalign: Invalid align string '%s'", s);
  }
}

// Any stored value that is neither Left nor Center reads back as "right". Only the three names
// n_setalignment accepts can come back.
void n_getalignment(zObject* o, zCmd* cmd) {
  const int a = Self(o)->GetAlignment();
  zguicmd::OutText(cmd, a == zGuiTextLabel::Left ? "left" : (a == zGuiTextLabel::Center ? "center" : "right"));
}

// The four floats are read in x, y, z, w order, matching the "ffff" input of v_setcolor_ffff.
// n_getcolor writes them back in the same order, so a get after a set returns the values set.
void n_setcolor(zObject* o, zCmd* cmd) {
  vector4 c;
  c.x = cmd->In()->GetF();
  c.y = cmd->In()->GetF();
  c.z = cmd->In()->GetF();
  c.w = cmd->In()->GetF();
  Self(o)->SetColor(c);
}

void n_getcolor(zObject* o, zCmd* cmd) {
  const vector4& c = Self(o)->GetColor();
  cmd->Out()->SetF(c.x);
  cmd->Out()->SetF(c.y);
  cmd->Out()->SetF(c.z);
  cmd->Out()->SetF(c.w);
}

// v_settext_s: a text is needed ("" empties the label); ":null:" is refused.
void n_settext(zObject* o, zCmd* cmd) {
  // As with n_setfont, a refused argument leaves the current text untouched. An empty string
  // passes through to SetText.
  if (const char* text = zguicmd::Text(cmd, "zguitextlabel.settext")) Self(o)->SetText(text);
}
void n_gettext(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Self(o)->GetText()); }

// The width and height come from measuring the label's current text with its own font. The font is
// looked up first, so calling this with an unknown font name reports it.
void n_gettextextent(zObject* o, zCmd* cmd) {
  const vector2 e = Self(o)->GetTextExtent();
  cmd->Out()->SetF(e.x);
  cmd->Out()->SetF(e.y);
}

// The number is stored as decimal text, so gettext afterwards returns e.g. "-42". n_getint parses
// the text back and gives 0 for text that does not start with a number.
void n_setint(zObject* o, zCmd* cmd) { Self(o)->SetInt(cmd->In()->GetI()); }
void n_getint(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetInt()); }

// x insets the text on the left and right, and y on the top and bottom, when the label draws its
// text.
void n_setborder(zObject* o, zCmd* cmd) {
  vector2 b;
  b.x = cmd->In()->GetF();
  b.y = cmd->In()->GetF();
  Self(o)->SetBorder(b);
}

void n_getborder(zObject* o, zCmd* cmd) {
  cmd->Out()->SetF(Self(o)->GetBorder().x);
  cmd->Out()->SetF(Self(o)->GetBorder().y);
}

// Vertical centering has only a setter here. The flag is read each time the draw flags are built.
void n_setclipping(zObject* o, zCmd* cmd) { Self(o)->SetClipping(cmd->In()->GetB()); }
void n_getclipping(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetClipping()); }
void n_setvcenter(zObject* o, zCmd* cmd) { Self(o)->SetVCenter(cmd->In()->GetB()); }

}  // namespace
}  // namespace zguitextlabel_cmds

void zguitextlabel_initcmds(zClass* cl) {
  using namespace zguitextlabel_cmds;
  // Commands are added between BeginCmds and EndCmds. In each name, the part before the first
  // underscore is the output signature and the part after the last one is the input. For example,
  // "ff_getborder_v" writes two floats and reads none, as n_getborder does.
  cl->BeginCmds();
  cl->AddCmd("v_setfont_s", Z_FOURCC('S', 'F', 'N', 'T'), n_setfont);
  cl->AddCmd("s_getfont_v", Z_FOURCC('G', 'F', 'N', 'T'), n_getfont);
  cl->AddCmd("v_setalignment_s", Z_FOURCC('S', 'A', 'G', 'N'), n_setalignment);
  cl->AddCmd("s_getalignment_v", Z_FOURCC('G', 'A', 'G', 'N'), n_getalignment);
  cl->AddCmd("v_setcolor_ffff", Z_FOURCC('S', 'C', 'L', 'R'), n_setcolor);
  cl->AddCmd("ffff_getcolor_v", Z_FOURCC('G', 'C', 'L', 'R'), n_getcolor);
  cl->AddCmd("v_settext_s", Z_FOURCC('S', 'T', 'X', 'T'), n_settext);
  cl->AddCmd("s_gettext_v", Z_FOURCC('G', 'T', 'X', 'T'), n_gettext);
  cl->AddCmd("ff_gettextextent_v", Z_FOURCC('G', 'E', 'X', 'T'), n_gettextextent);
  cl->AddCmd("v_setint_i", Z_FOURCC('S', 'I', 'N', 'T'), n_setint);
  cl->AddCmd("i_getint_v", Z_FOURCC('G', 'I', 'N', 'T'), n_getint);
  cl->AddCmd("v_setborder_ff", Z_FOURCC('S', 'B', 'R', 'D'), n_setborder);
  cl->AddCmd("ff_getborder_v", Z_FOURCC('G', 'B', 'R', 'D'), n_getborder);
  cl->AddCmd("v_setclipping_b", Z_FOURCC('S', 'C', 'L', 'P'), n_setclipping);
  cl->AddCmd("b_getclipping_v", Z_FOURCC('G', 'C', 'L', 'P'), n_getclipping);
  cl->AddCmd("v_setvcenter_b", Z_FOURCC('S', 'V', 'C', 'R'), n_setvcenter);
  cl->EndCmds();
}
