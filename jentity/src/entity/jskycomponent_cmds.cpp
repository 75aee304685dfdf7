// Script commands of the sky component. The "set" commands write into the
// open state or override definition and answer false when none is open.
#include "entity/jskycomponent.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

// Registers jSkyComponent as a script class derived from "jrenderablecomponent". Its commands are
// added by jskycomponent_initcmds below.
Z_IMPLEMENT_CLASS(jSkyComponent, jskycomponent, "jrenderablecomponent")

namespace jskycomponent_cmds {
namespace {

// Handlers receive the object as a zObject. The cast assumes it is a jSkyComponent, which holds
// for the commands registered on this class below.
jSkyComponent* Self(zObject* o) { return static_cast<jSkyComponent*>(o); }

// Reads four floats in the order x, y, z, w. Separate statements fix that order; as arguments of
// one constructor call, their evaluation order would be unspecified.
vector4 Four(zCmd* cmd) {
  const float x = cmd->In()->GetF();
  const float y = cmd->In()->GetF();
  const float z = cmd->In()->GetF();
  const float w = cmd->In()->GetF();
  return vector4(x, y, z, w);
}

// Shared by the sun and moon commands. The four floats become quaternion (x, y, z, w) for the
// state value selected by value, and SetRot's bool goes back to the script.
void SetRot(zObject* o, zCmd* cmd, int value) {
  const vector4 v = Four(cmd);
  cmd->Out()->SetB(Self(o)->SetRot(value, quaternion(v.x, v.y, v.z, v.w)));
}

// Colour setters pass the four floats through as one vector4 and return SetColor's answer.
void SetColor(zObject* o, zCmd* cmd, int value) { cmd->Out()->SetB(Self(o)->SetColor(value, Four(cmd))); }

// Scalar setters read a single float and return SetFloat's answer.
void SetFloat(zObject* o, zCmd* cmd, int value) { cmd->Out()->SetB(Self(o)->SetFloat(value, cmd->In()->GetF())); }

// Each reads one float, passes it to BeginState or BeginOverride, and returns that call's success
// as the command's bool result.
void n_beginstate(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->BeginState(cmd->In()->GetF())); }
void n_beginoverride(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->BeginOverride(cmd->In()->GetF())); }
void n_setsunrot(zObject* o, zCmd* cmd) { SetRot(o, cmd, jSkyState::SunRot); }
void n_setmoonrot(zObject* o, zCmd* cmd) { SetRot(o, cmd, jSkyState::MoonRot); }
void n_setflarecolor1(zObject* o, zCmd* cmd) { SetColor(o, cmd, jSkyState::FlareColor1); }
void n_setflarecolor2(zObject* o, zCmd* cmd) { SetColor(o, cmd, jSkyState::FlareColor2); }
void n_setskycolor1(zObject* o, zCmd* cmd) { SetColor(o, cmd, jSkyState::SkyColor1); }
void n_setskycolor2(zObject* o, zCmd* cmd) { SetColor(o, cmd, jSkyState::SkyColor2); }
void n_setlightambient(zObject* o, zCmd* cmd) { SetColor(o, cmd, jSkyState::LightAmbient); }
void n_setlightdiffuse(zObject* o, zCmd* cmd) { SetColor(o, cmd, jSkyState::LightDiffuse); }
void n_setlightspecular(zObject* o, zCmd* cmd) { SetColor(o, cmd, jSkyState::LightSpecular); }
void n_setcloudcolor(zObject* o, zCmd* cmd) { SetColor(o, cmd, jSkyState::CloudColor); }
void n_setcloudiness(zObject* o, zCmd* cmd) { SetFloat(o, cmd, jSkyState::Cloudiness); }
void n_setflarefalloff1(zObject* o, zCmd* cmd) { SetFloat(o, cmd, jSkyState::FlareFalloff1); }
void n_setflarefalloff2(zObject* o, zCmd* cmd) { SetFloat(o, cmd, jSkyState::FlareFalloff2); }
void n_sethorizonfalloff(zObject* o, zCmd* cmd) { SetFloat(o, cmd, jSkyState::HorizonFalloff); }
void n_setstarvisibility(zObject* o, zCmd* cmd) { SetFloat(o, cmd, jSkyState::StarVisibility); }
// Takes no input and returns EndState's answer.
void n_endstate(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->EndState()); }
// Gives no answer, matching its v_ signature.
void n_enableoverride(zObject* o, zCmd* cmd) { Self(o)->EnableOverride(cmd->In()->GetB()); }
// The int goes to SetCloudSize, which only logs any value other than 32 * 2^X up to 4096. Being a
// v_ command, the script gets no result either way.
void n_setcloudsize(zObject* o, zCmd* cmd) { Self(o)->SetCloudSize(cmd->In()->GetI()); }
// Sets the uniform scale of the sky dome.
void n_setrange(zObject* o, zCmd* cmd) { Self(o)->SetRange(cmd->In()->GetF()); }
// The component draws no sun or moon of its own: accepted, no effect.
void n_setsunscale(zObject*, zCmd* cmd) { cmd->In()->GetF(); }
// Reads its argument like n_setsunscale and gives no answer.
void n_setmoonscale(zObject*, zCmd* cmd) { cmd->In()->GetF(); }

}  // namespace
}  // namespace jskycomponent_cmds

// Each command pairs a signature string with a four-character id and a handler. The letter before
// the first underscore is the result type: b for a bool, set by SetB, and v for none. The letters
// after the last underscore are the inputs, one for each value the handler reads; for example,
// "b_setsunrot_ffff" returns a bool and reads four floats.
void jskycomponent_initcmds(zClass* cl) {
  using namespace jskycomponent_cmds;
  // BeginCmds and EndCmds bracket all the registrations.
  cl->BeginCmds();
  cl->AddCmd("b_beginstate_f", Z_FOURCC('B', 'G', 'S', 'T'), n_beginstate);
  cl->AddCmd("b_beginoverride_f", Z_FOURCC('B', 'G', 'O', 'R'), n_beginoverride);
  cl->AddCmd("b_setsunrot_ffff", Z_FOURCC('S', 'T', 'S', 'R'), n_setsunrot);
  cl->AddCmd("b_setmoonrot_ffff", Z_FOURCC('S', 'T', 'M', 'R'), n_setmoonrot);
  cl->AddCmd("b_setflarecolor1_ffff", Z_FOURCC('S', 'F', 'C', '1'), n_setflarecolor1);
  cl->AddCmd("b_setflarecolor2_ffff", Z_FOURCC('S', 'F', 'C', '2'), n_setflarecolor2);
  cl->AddCmd("b_setskycolor1_ffff", Z_FOURCC('S', 'S', 'K', '1'), n_setskycolor1);
  cl->AddCmd("b_setskycolor2_ffff", Z_FOURCC('S', 'S', 'K', '2'), n_setskycolor2);
  cl->AddCmd("b_setlightambient_ffff", Z_FOURCC('S', 'L', 'T', 'A'), n_setlightambient);
  cl->AddCmd("b_setlightdiffuse_ffff", Z_FOURCC('S', 'L', 'T', 'D'), n_setlightdiffuse);
  cl->AddCmd("b_setlightspecular_ffff", Z_FOURCC('S', 'L', 'T', 'S'), n_setlightspecular);
  cl->AddCmd("b_setcloudcolor_ffff", Z_FOURCC('S', 'C', 'C', 'L'), n_setcloudcolor);
  cl->AddCmd("b_setcloudiness_f", Z_FOURCC('S', 'C', 'L', 'N'), n_setcloudiness);
  cl->AddCmd("b_setflarefalloff1_f", Z_FOURCC('S', 'S', 'F', '1'), n_setflarefalloff1);
  cl->AddCmd("b_setflarefalloff2_f", Z_FOURCC('S', 'S', 'F', '2'), n_setflarefalloff2);
  cl->AddCmd("b_sethorizonfalloff_f", Z_FOURCC('S', 'H', 'Z', 'F'), n_sethorizonfalloff);
  cl->AddCmd("b_setstarvisibility_f", Z_FOURCC('S', 'S', 'V', 'Z'), n_setstarvisibility);
  cl->AddCmd("b_endstate_v", Z_FOURCC('E', 'N', 'S', 'T'), n_endstate);
  cl->AddCmd("v_enableoverride_b", Z_FOURCC('E', 'N', 'O', 'R'), n_enableoverride);
  cl->AddCmd("v_setcloudsize_i", Z_FOURCC('S', 'T', 'C', 'S'), n_setcloudsize);
  cl->AddCmd("v_setrange_f", Z_FOURCC('S', 'T', 'R', 'N'), n_setrange);
  cl->AddCmd("v_setsunscale_f", Z_FOURCC('S', 'T', 'S', 'C'), n_setsunscale);
  cl->AddCmd("v_setmoonscale_f", Z_FOURCC('S', 'T', 'M', 'C'), n_setmoonscale);
  // Closes the command list begun by BeginCmds.
  cl->EndCmds();
}
