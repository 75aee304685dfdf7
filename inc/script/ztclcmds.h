/*
  ztclcmds: the engine's own Tcl commands and the bridge from Tcl words to
  engine commands.

  The Tcl server registers twelve commands in its interpreter, each with the
  server as client data: "puts", "unknown", "new", "delete", "sel", "psel",
  "get", "exit", "dir", "exists", "emit" and "post". "unknown" receives every
  word that Tcl itself does not know, splits it into an object path and a
  command name at the first dot that is not followed by '.' or '/', fills a
  command of that name from the remaining words and dispatches it on the
  object; "emit" and "post" do the same for signals and for delayed commands.
  "puts" with no channel, or with stdout or stderr, prints through the
  kernel's log handler; with any other channel (a file the script opened)
  it writes to that channel as Tcl's own puts does.

      zTclRegisterEngineCommands(interp, server);   // in the server's constructor
      ...
      zTclUnregisterEngineCommands(interp);         // in its destructor

  The argument conversions between Tcl values and zArg values are the static
  members zTclServer::_getInArg, _putOutArgs and _putOutListArg, defined in
  ztclcmds.cpp.
*/
#pragma once

class zTclServer;
typedef struct Tcl_Interp Tcl_Interp;

// Longest target or time word, in characters, that "unknown", "emit" and "post" accept.
const int zTclMaxWordLength = 511;

// Registers the twelve engine commands in `interp`, each with `server` as its client data.
void zTclRegisterEngineCommands(Tcl_Interp* interp, zTclServer* server);
// Removes the twelve engine commands from `interp`.
void zTclUnregisterEngineCommands(Tcl_Interp* interp);
