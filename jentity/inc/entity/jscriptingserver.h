/*
  jScriptingServer: an entity server with nothing of its own (script class
  "jscriptingserver", no commands): triggering it only advances its elapsed
  time. A world script creates it with the manager's "newserver".
*/
#pragma once

#include "entity/jentityserver.h"

class jScriptingServer : public jEntityServer {};
