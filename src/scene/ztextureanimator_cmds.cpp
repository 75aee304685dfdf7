// The script commands of "ztextureanimator".
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "scene/ztextureanimator.h"

namespace ztextureanimator_cmds {
namespace {

zTextureAnimator* Self(zObject* o) { return static_cast<zTextureAnimator*>(o); }

// v_addtexture_s
void n_addtexture(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  // A missing or empty name is refused before AddTexture is called.
  if (!name || !*name) {
    z_printf("zTextureAnimator '%s': addtexture needs a file name\n", Self(o)->GetName());
    return;
  }
  // A false result from AddTexture is reported as a missing graphics server.
  if (!Self(o)->AddTexture(name)) z_printf("zTextureAnimator '%s': no graphics server for '%s'\n", Self(o)->GetName(), name);
}

// v_setshaderparam_s: a name that is no shader parameter is logged and refused.
void n_setshaderparam(zObject* o, zCmd* cmd) {
  // A missing string goes on to SetShaderParam as null; only the log line replaces it with an
  // empty string.
  const char* name = cmd->In()->GetS();
  if (!Self(o)->SetShaderParam(name)) {
    z_printf("zTextureAnimator '%s': '%s' is no shader parameter, refused\n", Self(o)->GetName(), name ? name : "");
  }
}

}  // namespace
}  // namespace ztextureanimator_cmds

// Only these two commands are registered; the class has no getters here.
void ztextureanimator_initcmds(zClass* cl) {
  using namespace ztextureanimator_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_addtexture_s", Z_FOURCC('A', 'T', 'E', 'X'), n_addtexture);
  cl->AddCmd("v_setshaderparam_s", Z_FOURCC('S', 'H', 'A', 'D'), n_setshaderparam);
  cl->EndCmds();
}
