// Script commands of the level-of-detail shape component. The near cut-off's
// getter has its own name, "getnearcutoff", so that "setnearcutoff" always
// reaches the setter.
#include "entity/jdiscretelodshapecomponent.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

// Registers the class, with "jrenderablecomponent" as its parent class.
Z_IMPLEMENT_CLASS(jDiscreteLODShapeComponent, jdiscretelodshapecomponent, "jrenderablecomponent")

namespace jdiscretelodshapecomponent_cmds {
namespace {

// The cast assumes the command arrived on a jDiscreteLODShapeComponent.
jDiscreteLODShapeComponent* Self(zObject* o) { return static_cast<jDiscreteLODShapeComponent*>(o); }

// The file name argument; null (logged) when the script gave none.
const char* FileArg(zCmd* cmd, const char* cmdName) {
  // Null and empty names are treated alike: they are logged and the caller gets null.
  const char* name = cmd->In()->GetS();
  if (!name || !*name) z_printf("jdiscretelodshapecomponent.%s: no file name given, refused\n", cmdName);
  return (name && *name) ? name : nullptr;
}

void n_loadnearshape(zObject* o, zCmd* cmd) {
  // The loader only runs for a real name, so an empty argument leaves the level's current shape in
  // place.
  if (const char* f = FileArg(cmd, "loadnearshape")) Self(o)->LoadNearShape(f);
}

void n_loadmidshape(zObject* o, zCmd* cmd) {
  if (const char* f = FileArg(cmd, "loadmidshape")) Self(o)->LoadMidShape(f);
}

void n_loadfarshape(zObject* o, zCmd* cmd) {
  if (const char* f = FileArg(cmd, "loadfarshape")) Self(o)->LoadFarShape(f);
}

// The value goes straight through; ChooseShape compares it with the squared camera distance.
void n_setnearcutoff(zObject* o, zCmd* cmd) { Self(o)->SetNearCutoff(cmd->In()->GetF()); }

void n_getnearcutoff(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetNearCutoff()); }

void n_setmidcutoff(zObject* o, zCmd* cmd) { Self(o)->SetMidCutoff(cmd->In()->GetF()); }

void n_getmidcutoff(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetMidCutoff()); }

}  // namespace
}  // namespace jdiscretelodshapecomponent_cmds

// Each entry pairs a signature (return type, name, argument letters, "v" for none) with a
// four-character code and its handler, and BeginCmds and EndCmds enclose the list.
void jdiscretelodshapecomponent_initcmds(zClass* cl) {
  using namespace jdiscretelodshapecomponent_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_loadnearshape_s", Z_FOURCC('L', 'D', 'N', 'S'), n_loadnearshape);
  cl->AddCmd("v_loadmidshape_s", Z_FOURCC('L', 'D', 'M', 'H'), n_loadmidshape);
  cl->AddCmd("v_loadfarshape_s", Z_FOURCC('L', 'D', 'F', 'H'), n_loadfarshape);
  cl->AddCmd("v_setnearcutoff_f", Z_FOURCC('S', 'T', 'N', 'C'), n_setnearcutoff);
  // The name differs from the setter's only in prefix, which keeps the two commands apart.
  cl->AddCmd("f_getnearcutoff_v", Z_FOURCC('G', 'T', 'N', 'C'), n_getnearcutoff);
  cl->AddCmd("v_setmidcutoff_f", Z_FOURCC('S', 'T', 'M', 'C'), n_setmidcutoff);
  cl->AddCmd("f_getmidcutoff_v", Z_FOURCC('G', 'T', 'M', 'C'), n_getmidcutoff);
  cl->EndCmds();
}
