// Script commands of "zgfxserver2". Values that reach the device as sizes,
// pixel positions or ramp inputs are checked here, so a script cannot hand
// the display code a value that its fatal checks or integer conversions
// would trip over.
#include <cmath>
#include <cstring>

#include "gfx2/zgfxserver2.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"

namespace zgfxserver2_cmds {
namespace {

zGfxServer2* Self(zObject* obj) { return static_cast<zGfxServer2*>(obj); }

// A script text, "" for none.
const char* Text(const char* s) { return s ? s : ""; }

// v_setdisplaymode_ssiiiib: title, window type, x, y, width, height, vertical sync.
void n_setdisplaymode(zObject* o, zCmd* cmd) {
  const char* title = Text(cmd->In()->GetS());
  const char* typeName = Text(cmd->In()->GetS());
  const int x = cmd->In()->GetI();
  const int y = cmd->In()->GetI();
  const int w = cmd->In()->GetI();
  const int h = cmd->In()->GetI();
  const bool vsync = cmd->In()->GetB();
  if (x < 0 || x > 65535 || y < 0 || y > 65535) {
    z_printf("zgfxserver2.setdisplaymode: invalid position %d, %d (0..65535)\n", x, y);
    return;
  }
  if (w < 1 || w > 65535 || h < 1 || h > 65535) {
    z_printf("zgfxserver2.setdisplaymode: invalid size %d x %d (1..65535)\n", w, h);
    return;
  }
  zDisplayMode2 mode(title, zDisplayMode2::StringToType(typeName), (unsigned short)x, (unsigned short)y,
                     (unsigned short)w, (unsigned short)h, vsync, true, "Icon");
  Self(o)->SetDisplayMode(mode);
}

// ssiiiib_getdisplaymode_v: title, window type, x, y, width, height, vertical sync.
void n_getdisplaymode(zObject* o, zCmd* cmd) {
  const zDisplayMode2& mode = Self(o)->GetDisplayMode();
  cmd->Out()->SetS(mode.GetWindowTitle());
  cmd->Out()->SetS(zDisplayMode2::TypeToString(mode.GetType()));
  cmd->Out()->SetI(mode.GetXPos());
  cmd->Out()->SetI(mode.GetYPos());
  cmd->Out()->SetI(mode.GetWidth());
  cmd->Out()->SetI(mode.GetHeight());
  cmd->Out()->SetB(mode.GetVerticalSync());
}

// b_opendisplay_v: opens the display.
void n_opendisplay(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->OpenDisplay()); }

// v_closedisplay_v: closes the display.
void n_closedisplay(zObject* o, zCmd* cmd) { Self(o)->CloseDisplay(); }

// s_getfeatureset_v: the name of the device's feature set.
void n_getfeatureset(zObject* o, zCmd* cmd) {
  cmd->Out()->SetS(zGfxServer2::FeatureSetToString(Self(o)->GetFeatureSet()));
}

// b_savescreenshot_s: saves the back buffer into a file; false when no file was written
// (an earlier file of that name then stays as it was).
void n_savescreenshot(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  if (!name || !*name) {
    z_printf("zgfxserver2.savescreenshot: no file name given\n");
    cmd->Out()->SetB(false);
    return;
  }
  cmd->Out()->SetB(Self(o)->SaveScreenshot(name));
}

// A relative coordinate from a script: finite, clamped to 0..1; false for a non-finite value.
bool RelCoord(float& v) {
  if (!std::isfinite(v)) return false;
  if (v < 0.0f) v = 0.0f;
  if (v > 1.0f) v = 1.0f;
  return true;
}

// v_setscissorrect_ffff: x0, y0, x1, y1 relative to the render target.
void n_setscissorrect(zObject* o, zCmd* cmd) {
  float x0 = cmd->In()->GetF();
  float y0 = cmd->In()->GetF();
  float x1 = cmd->In()->GetF();
  float y1 = cmd->In()->GetF();
  if (!RelCoord(x0) || !RelCoord(y0) || !RelCoord(x1) || !RelCoord(y1)) {
    z_printf("zgfxserver2.setscissorrect: coordinates must be finite\n");
    return;
  }
  Self(o)->SetScissorRect(rectangle(vector2(x0, y0), vector2(x1, y1)));
}

// ffff_getscissorrect_v: x0, y0, x1, y1 of the scissor rectangle.
void n_getscissorrect(zObject* o, zCmd* cmd) {
  const rectangle& r = Self(o)->GetScissorRect();
  cmd->Out()->SetF(r.corner0.x);
  cmd->Out()->SetF(r.corner0.y);
  cmd->Out()->SetF(r.corner1.x);
  cmd->Out()->SetF(r.corner1.y);
}

// v_setcursorvisibility_s: "none", "system" or "custom".
void n_setcursorvisibility(zObject* o, zCmd* cmd) {
  const char* str = Text(cmd->In()->GetS());
  zGfxServer2::CursorVisibility type;
  if (0 == strcmp(str, "none")) {
    type = zGfxServer2::None;
  } else if (0 == strcmp(str, "system")) {
    type = zGfxServer2::System;
  } else if (0 == strcmp(str, "custom")) {
    type = zGfxServer2::Custom;
  } else {
    z_input_error("setcursorvisibility: invalid string '%s'\n", str);
  }
  Self(o)->SetCursorVisibility(type);
}

// v_setmousecursor_sii: texture file, hotspot x, hotspot y.
void n_setmousecursor(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  const int hx = cmd->In()->GetI();
  const int hy = cmd->In()->GetI();
  zMouseCursor cursor;
  // An empty name leaves the cursor without a texture.
  if (name && *name) cursor.SetFilename(name);
  cursor.SetHotspotX(hx);
  cursor.SetHotspotY(hy);
  Self(o)->SetMouseCursor(cursor);
}

// v_seticon_s: sets the icon name of the display mode.
void n_seticon(zObject* o, zCmd* cmd) {
  zDisplayMode2 mode = Self(o)->GetDisplayMode();
  mode.SetIcon(cmd->In()->GetS());
  Self(o)->SetDisplayMode(mode);
}

// A ramp input from a script: finite, and for the gamma above 0.
bool RampValue(const char* cmdName, float v, bool positive) {
  if (std::isfinite(v) && (!positive || v > 0.0f)) return true;
  z_printf("zgfxserver2.%s: invalid value %f\n", cmdName, (double)v);
  return false;
}

// v_setgamma_f: stores the gamma (above 0).
void n_setgamma(zObject* o, zCmd* cmd) {
  const float v = cmd->In()->GetF();
  if (RampValue("setgamma", v, true)) Self(o)->SetGamma(v);
}

// f_getgamma_v: the gamma.
void n_getgamma(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetGamma()); }

// v_setbrightness_f: stores the brightness.
void n_setbrightness(zObject* o, zCmd* cmd) {
  const float v = cmd->In()->GetF();
  if (RampValue("setbrightness", v, false)) Self(o)->SetBrightness(v);
}

// f_getbrightness_v: the brightness.
void n_getbrightness(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetBrightness()); }

// v_setcontrast_f: stores the contrast.
void n_setcontrast(zObject* o, zCmd* cmd) {
  const float v = cmd->In()->GetF();
  if (RampValue("setcontrast", v, false)) Self(o)->SetContrast(v);
}

// f_getcontrast_v: the contrast.
void n_getcontrast(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetContrast()); }

// v_adjustgamma_v: applies gamma, brightness and contrast.
void n_adjustgamma(zObject* o, zCmd* cmd) { Self(o)->AdjustGamma(); }

// v_restoregamma_v: restores the identity ramp.
void n_restoregamma(zObject* o, zCmd* cmd) { Self(o)->RestoreGamma(); }

// v_setskipmsgloop_b: makes Trigger skip the message pump.
void n_setskipmsgloop(zObject* o, zCmd* cmd) { Self(o)->SetSkipMsgLoop(cmd->In()->GetB()); }

}  // namespace
}  // namespace zgfxserver2_cmds

// Builds the command table of "zgfxserver2".
void zgfxserver2_initcmds(zClass* cl) {
  using namespace zgfxserver2_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setdisplaymode_ssiiiib", Z_FOURCC('S', 'D', 'M', 'D'), n_setdisplaymode);
  cl->AddCmd("ssiiiib_getdisplaymode_v", Z_FOURCC('G', 'D', 'M', 'D'), n_getdisplaymode);
  cl->AddCmd("b_opendisplay_v", Z_FOURCC('O', 'D', 'S', 'P'), n_opendisplay);
  cl->AddCmd("v_closedisplay_v", Z_FOURCC('C', 'D', 'S', 'P'), n_closedisplay);
  cl->AddCmd("s_getfeatureset_v", Z_FOURCC('G', 'F', 'T', 'S'), n_getfeatureset);
  cl->AddCmd("b_savescreenshot_s", Z_FOURCC('S', 'S', 'C', 'S'), n_savescreenshot);
  cl->AddCmd("v_setscissorrect_ffff", Z_FOURCC('S', 'S', 'C', 'R'), n_setscissorrect);
  cl->AddCmd("ffff_getscissorrect_v", Z_FOURCC('G', 'S', 'C', 'R'), n_getscissorrect);
  cl->AddCmd("v_setcursorvisibility_s", Z_FOURCC('S', 'C', 'V', 'S'), n_setcursorvisibility);
  cl->AddCmd("v_setmousecursor_sii", Z_FOURCC('S', 'M', 'C', 'S'), n_setmousecursor);
  cl->AddCmd("v_seticon_s", Z_FOURCC('S', 'I', 'C', 'O'), n_seticon);
  cl->AddCmd("v_setgamma_f", Z_FOURCC('S', 'E', 'T', 'G'), n_setgamma);
  cl->AddCmd("f_getgamma_v", Z_FOURCC('G', 'E', 'T', 'G'), n_getgamma);
  cl->AddCmd("v_setbrightness_f", Z_FOURCC('S', 'E', 'T', 'B'), n_setbrightness);
  cl->AddCmd("f_getbrightness_v", Z_FOURCC('G', 'E', 'T', 'B'), n_getbrightness);
  cl->AddCmd("v_setcontrast_f", Z_FOURCC('S', 'E', 'T', 'C'), n_setcontrast);
  cl->AddCmd("f_getcontrast_v", Z_FOURCC('G', 'E', 'T', 'C'), n_getcontrast);
  cl->AddCmd("v_adjustgamma_v", Z_FOURCC('A', 'D', 'J', 'G'), n_adjustgamma);
  cl->AddCmd("v_restoregamma_v", Z_FOURCC('R', 'E', 'S', 'G'), n_restoregamma);
  cl->AddCmd("v_setskipmsgloop_b", Z_FOURCC('S', 'S', 'M', 'L'), n_setskipmsgloop);
  cl->EndCmds();
}
