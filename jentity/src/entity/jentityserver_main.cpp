// The entity server base and the scripting server, which adds nothing to it.
#include "entity/jentityserver.h"

#include "entity/jscriptingserver.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(jEntityServer, jentityserver, "zroot")
Z_IMPLEMENT_CLASS_NOCMDS(jScriptingServer, jscriptingserver, "jentityserver")

void jEntityServer::Open() { z_assert(this->parentManager); }

void jEntityServer::Close() {}

void jEntityServer::Trigger(float dt) { this->elapsedTime += dt; }

bool jEntityServer::HandleMsg(jServerMsg* msg) { return false; }

void jEntityServer::EntityDeleted(jEntity* entity) {}
