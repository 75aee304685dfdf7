/*
  zSignalHooks: how the signal module plugs into the object model.

  Every class can own a signal registry and every object its signal binding
  sets (see zClass::GetSignalRegistry, zObject::GetSignalBindings). The
  kernel keeps the pointers but knows nothing of their contents; the signal
  module installs these hooks once, before the kernel server is built:

      z_signalhooks.releaseObjectBindings = MyReleaseBindings;
      z_signalhooks.releaseClassSignals = MyReleaseRegistry;
      z_signalhooks.addObjectCmds = MyAddSignalCmds;

  A hook left null is skipped; an object or class that holds signal state
  without the matching release hook is a fatal assertion.
*/
#pragma once

class zClass;
class zObject;

struct zSignalHooks {
  // Drops the signal bindings of an object that dies (called when it has any).
  void (*releaseObjectBindings)(zObject* obj);
  // Frees the signal registry of a class that is deleted (called when it has one).
  void (*releaseClassSignals)(zClass* cl);
  // Adds the signal script commands to the "zobject" command list, just before its EndCmds.
  void (*addObjectCmds)(zClass* cl);
};

// The process-wide hooks; all null until the signal module installs them.
extern zSignalHooks z_signalhooks;
