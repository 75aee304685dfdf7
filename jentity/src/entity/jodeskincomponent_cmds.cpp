// Script commands of the character animation component (the skin component's six).
#include "entity/jodeskincomponent.h"
#include "jskinmixercmds.h"

void jodeskincomponent_initcmds(zClass* cl) {
  cl->BeginCmds();
  jskinmixercmds::AddCmds<jODESkinComponent>(cl);
  cl->EndCmds();
}
