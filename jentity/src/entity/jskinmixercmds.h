// The six mixer commands of the skin and character animation components,
// added by each class's command table: C has GetMixerLink and GetAttachCount.
#pragma once

#include "entity/jskinmixerlink.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"

namespace jskinmixercmds {

template <class C>
C* Self(zObject* o) { return static_cast<C*>(o); }

// o_gettimeline_s: the target mixer's timeline, or null.
template <class C>
void n_gettimeline(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  cmd->Out()->SetO(Self<C>(o)->GetMixerLink().GetTimeline(name ? name : ""));
}

// o_setmixername_s: the declared output is not written.
template <class C>
void n_setmixername(zObject* o, zCmd* cmd) {
  Self<C>(o)->GetMixerLink().SetMixerName(cmd->In()->GetS(), Self<C>(o)->GetAttachCount());
}

// o_getmixername_s: the name, written as a string into the declared output; the input is not read.
template <class C>
void n_getmixername(zObject* o, zCmd* cmd) {
  zArg* out = cmd->Out();
  out->Delete();
  out->SetS(Self<C>(o)->GetMixerLink().GetMixerName());
}

// o_setmixerfile_s: the declared output is not written.
template <class C>
void n_setmixerfile(zObject* o, zCmd* cmd) {
  Self<C>(o)->GetMixerLink().SetMixerFile(cmd->In()->GetS(), Self<C>(o)->GetAttachCount());
}

// o_getmixerfile_s: the file (null when unset), written as a string into the declared output.
template <class C>
void n_getmixerfile(zObject* o, zCmd* cmd) {
  zArg* out = cmd->Out();
  out->Delete();
  out->SetS(Self<C>(o)->GetMixerLink().GetMixerFile());
}

template <class C>
void n_linkragdolltimeline(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  if (!name) {
    z_printf("linkragdolltimeline: a timeline name is needed, refused\n");
    return;
  }
  Self<C>(o)->GetMixerLink().LinkRagdollTimeline(name);
}

template <class C>
void AddCmds(zClass* cl) {
  cl->AddCmd("o_gettimeline_s", Z_FOURCC('G', 'T', 'T', 'M'), n_gettimeline<C>);
  cl->AddCmd("o_setmixername_s", Z_FOURCC('S', 'T', 'M', 'N'), n_setmixername<C>);
  cl->AddCmd("o_getmixername_s", Z_FOURCC('G', 'T', 'M', 'N'), n_getmixername<C>);
  cl->AddCmd("o_setmixerfile_s", Z_FOURCC('S', 'T', 'M', 'F'), n_setmixerfile<C>);
  cl->AddCmd("o_getmixerfile_s", Z_FOURCC('G', 'T', 'M', 'F'), n_getmixerfile<C>);
  cl->AddCmd("v_linkragdolltimeline_s", Z_FOURCC('L', 'K', 'R', 'T'), n_linkragdolltimeline<C>);
}

}  // namespace jskinmixercmds
