// Script commands of the skin component.
#include "entity/jskincomponent.h"
#include "jskinmixercmds.h"

void jskincomponent_initcmds(zClass* cl) {
  cl->BeginCmds();
  jskinmixercmds::AddCmds<jSkinComponent>(cl);
  cl->EndCmds();
}
