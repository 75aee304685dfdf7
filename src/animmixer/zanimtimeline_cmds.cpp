// The script commands of "zanimtimeline".
#include "animmixer/zanimtimeline.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"

namespace zanimtimeline_cmds {
namespace {

// Binds each script command of the timeline class to a small handler. The handler reads its
// arguments from the command's input, calls the matching zAnimTimeline method on the object cast
// from zObject, and writes any result to the command's output. zanimtimeline_initcmds registers
// the handlers under a prototype string and a four-character id between BeginCmds and EndCmds. A
// prototype names the output types, then the command, then the input types: v for none, b bool, i
// int, f float. Each handler reads and writes its values in that same order.
// zAnimTimeline::SaveCmds looks up several of these ids to write its settings back as commands.
zAnimTimeline* Self(zObject* o) { return static_cast<zAnimTimeline*>(o); }

// Play, Pause and Stop take no arguments and return nothing; the timeline decides from its current
// state what each call does.
void n_play(zObject* o, zCmd*) { Self(o)->Play(); }
void n_pause(zObject* o, zCmd*) { Self(o)->Pause(); }
void n_stop(zObject* o, zCmd*) { Self(o)->Stop(); }
// The state queries copy one flag of the timeline unchanged into a single boolean output.
void n_isplaying(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsPlaying()); }
void n_ispaused(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsPaused()); }
void n_isfadingin(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsFadingIn()); }
void n_isfadingout(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsFadingOut()); }

void n_setloop(zObject* o, zCmd* cmd) {
  // The boolean must be read before the int, because inputs come off the command in the order of
  // the prototype "bi".
  const bool l = cmd->In()->GetB();
  const int count = cmd->In()->GetI();
  // The count is checked while still signed, since a negative count cast to unsigned would become
  // a huge loop count. On failure the loop settings stay as they were.
  if (count < 0) {
    z_printf("zAnimTimeline::SetLoop() - Error: loop count %d must be 0 or more, call failed.\n", count);
    return;
  }
  Self(o)->SetLoop(l, (unsigned int)count);
}

void n_getloop(zObject* o, zCmd* cmd) {
  bool l;
  unsigned int count;
  // GetLoop fills both values by reference; they are then pushed in the order of the prototype
  // "bi".
  Self(o)->GetLoop(l, count);
  cmd->Out()->SetB(l);
  cmd->Out()->SetI(int(count));
}

// The fade and time-scale setters validate their value inside zAnimTimeline. Their bool result is
// dropped here, so a rejected value only leaves a printed error.
void n_setfadein(zObject* o, zCmd* cmd) { Self(o)->SetFadeIn(cmd->In()->GetF()); }
void n_getfadein(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetFadeIn()); }
void n_setfadeout(zObject* o, zCmd* cmd) { Self(o)->SetFadeOut(cmd->In()->GetF()); }
void n_getfadeout(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetFadeOut()); }
void n_setfadeinpause(zObject* o, zCmd* cmd) { Self(o)->SetFadeInPause(cmd->In()->GetB()); }
void n_getfadeinpause(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetFadeInPause()); }
void n_setfadeoutpause(zObject* o, zCmd* cmd) { Self(o)->SetFadeOutPause(cmd->In()->GetB()); }
void n_getfadeoutpause(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetFadeOutPause()); }
void n_setautofadeout(zObject* o, zCmd* cmd) { Self(o)->SetAutoFadeOut(cmd->In()->GetB()); }
void n_getautofadeout(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetAutoFadeOut()); }
void n_settimescale(zObject* o, zCmd* cmd) { Self(o)->SetTimeScale(cmd->In()->GetF()); }
void n_gettimescale(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetTimeScale()); }
// Process advances the timeline by the given delta, so a script can step it by hand.
void n_process(zObject* o, zCmd* cmd) { Self(o)->Process(cmd->In()->GetF()); }
void n_getcurtime(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetCurTime()); }
void n_getactualtime(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetActualTime()); }
void n_setidealblendweight(zObject* o, zCmd* cmd) { Self(o)->SetIdealBlendWeight(cmd->In()->GetF()); }
void n_getidealblendweight(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetIdealBlendWeight()); }
void n_getcurblendweight(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetCurBlendWeight()); }

void n_setboneenabled(zObject* o, zCmd* cmd) {
  // Negative indices become large unsigned ones, which the timeline reports as beyond its bones.
  const unsigned int index = (unsigned int)cmd->In()->GetI();
  // The enabled flag is read after the index, matching the prototype "ib".
  Self(o)->SetBoneEnabled(index, cmd->In()->GetB());
}

void n_setallboneenabled(zObject* o, zCmd* cmd) { Self(o)->SetAllBoneEnabled(cmd->In()->GetB()); }
void n_isboneenabled(zObject* o, zCmd* cmd) {
  // The same unsigned cast as in n_setboneenabled applies, so negative indices turn into large
  // unsigned ones here as well.
  cmd->Out()->SetB(Self(o)->IsBoneEnabled((unsigned int)cmd->In()->GetI()));
}
void n_getnumbones(zObject* o, zCmd* cmd) { cmd->Out()->SetI(int(Self(o)->GetNumBones())); }
void n_setrepeattime(zObject* o, zCmd* cmd) { Self(o)->SetRepeatTime(cmd->In()->GetF()); }
void n_getanimlength(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetAnimLength()); }

}  // namespace
}  // namespace zanimtimeline_cmds

void zanimtimeline_initcmds(zClass* cl) {
  using namespace zanimtimeline_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_play_v", Z_FOURCC('P', 'L', 'A', 'Y'), n_play);
  cl->AddCmd("v_pause_v", Z_FOURCC('P', 'A', 'U', 'S'), n_pause);
  cl->AddCmd("v_stop_v", Z_FOURCC('S', 'T', 'O', 'P'), n_stop);
  cl->AddCmd("b_isplaying_v", Z_FOURCC('I', 'S', 'P', 'L'), n_isplaying);
  cl->AddCmd("b_ispaused_v", Z_FOURCC('I', 'S', 'P', 'S'), n_ispaused);
  cl->AddCmd("b_isfadingin_v", Z_FOURCC('I', 'S', 'F', 'I'), n_isfadingin);
  cl->AddCmd("b_isfadingout_v", Z_FOURCC('I', 'S', 'F', 'O'), n_isfadingout);
  // This id and the other setter ids are the ones SaveCmds writes. Changing an id here without
  // changing it there means the saved commands no longer reach these handlers.
  cl->AddCmd("v_setloop_bi", Z_FOURCC('S', 'T', 'L', 'P'), n_setloop);
  cl->AddCmd("bi_getloop_v", Z_FOURCC('G', 'T', 'L', 'P'), n_getloop);
  cl->AddCmd("v_setfadein_f", Z_FOURCC('S', 'T', 'F', 'I'), n_setfadein);
  cl->AddCmd("f_getfadein_v", Z_FOURCC('G', 'T', 'F', 'I'), n_getfadein);
  cl->AddCmd("v_setfadeout_f", Z_FOURCC('S', 'T', 'F', 'O'), n_setfadeout);
  cl->AddCmd("f_getfadeout_v", Z_FOURCC('G', 'T', 'F', 'O'), n_getfadeout);
  cl->AddCmd("v_setfadeinpause_b", Z_FOURCC('S', 'F', 'I', 'P'), n_setfadeinpause);
  cl->AddCmd("b_getfadeinpause_v", Z_FOURCC('G', 'F', 'I', 'P'), n_getfadeinpause);
  cl->AddCmd("v_setfadeoutpause_b", Z_FOURCC('S', 'F', 'O', 'P'), n_setfadeoutpause);
  cl->AddCmd("b_getfadeoutpause_v", Z_FOURCC('G', 'F', 'O', 'P'), n_getfadeoutpause);
  cl->AddCmd("v_setautofadeout_b", Z_FOURCC('S', 'A', 'F', 'O'), n_setautofadeout);
  cl->AddCmd("b_getautofadeout_v", Z_FOURCC('G', 'A', 'F', 'O'), n_getautofadeout);
  cl->AddCmd("v_settimescale_f", Z_FOURCC('S', 'T', 'T', 'S'), n_settimescale);
  cl->AddCmd("f_gettimescale_v", Z_FOURCC('G', 'T', 'T', 'S'), n_gettimescale);
  cl->AddCmd("v_process_f", Z_FOURCC('P', 'R', 'C', 'S'), n_process);
  cl->AddCmd("f_getcurtime_v", Z_FOURCC('G', 'T', 'T', 'M'), n_getcurtime);
  cl->AddCmd("f_getactualtime_v", Z_FOURCC('G', 'T', 'A', 'T'), n_getactualtime);
  cl->AddCmd("v_setidealblendweight_f", Z_FOURCC('S', 'I', 'B', 'W'), n_setidealblendweight);
  cl->AddCmd("f_getidealblendweight_v", Z_FOURCC('G', 'I', 'B', 'W'), n_getidealblendweight);
  cl->AddCmd("f_getcurblendweight_v", Z_FOURCC('G', 'C', 'B', 'W'), n_getcurblendweight);
  cl->AddCmd("v_setboneenabled_ib", Z_FOURCC('S', 'T', 'B', 'E'), n_setboneenabled);
  cl->AddCmd("v_setallboneenabled_b", Z_FOURCC('S', 'A', 'B', 'E'), n_setallboneenabled);
  cl->AddCmd("b_isboneenabled_i", Z_FOURCC('I', 'S', 'B', 'E'), n_isboneenabled);
  cl->AddCmd("i_getnumbones_v", Z_FOURCC('G', 'T', 'N', 'B'), n_getnumbones);
  cl->AddCmd("v_setrepeattime_f", Z_FOURCC('S', 'T', 'R', 'T'), n_setrepeattime);
  cl->AddCmd("f_getanimlength_v", Z_FOURCC('G', 'A', 'N', 'L'), n_getanimlength);
  cl->EndCmds();
}
