/*
  jAIComponent: behaviour written in script (script class "jaicomponent",
  type flag 8). The component holds named groups of states; each state is
  a Tcl procedure made from a script file and called with the component's
  full path. Every attached entity picks its current group with its Int
  variable "aiCurGroup" (or the one named by setgroupvar); each AI pass the
  component runs that group's states in order on behalf of the entity,
  stopping early when a state switches the entity's group.

      set ai [$em.newcomponent jaicomponent guard]
      $ai.addstate proj:ai/patrol.tcl walk     ;# proc aipatrol {component} {...}
      $ai.setpriority 2
      $ai.settargetentity $entity; $ai.setgroup walk

  The procedure name is the file path without its extension and without
  ' ', '.', ':' and '/'. Definitions are built as Tcl lists (the file text
  is the body, never spliced into other code); empty names and names of
  commands that are not AI states are refused. States run with the script
  server's fail-on-error switched off, and the setting is restored after.
  Under the Tcl server a state is called with the procedure's and the
  path's words as they stand, nothing parsed per call.
*/
#pragma once

#include "entity/jcomponent.h"
#include "kernel/zautoref.h"
#include "util/zlist.h"
#include "util/zstring.h"

struct Tcl_Obj;

struct jAIState {
  zString procName;
  Tcl_Obj* procWord = nullptr;  // the name as a Tcl word, held
  jAIState* next = nullptr;
};

struct jAIGroup {
  zNode node;
  jAIState* firstState = nullptr;
  int groupHandle = 0;
};

class jAIComponent : public jComponent {
 public:
  jAIComponent();
  // Frees the groups and states.
  ~jAIComponent() override;
  // 8 (AI).
  int GetType() override;
  // Looks "aiCurGroup" up.
  void Init() override;
  // Runs the target entity's current group.
  void Process(float dt, int pass) override;
  // Adds a state made from a script file to a group; false (logged) when refused.
  virtual bool AddState(const char* funcFile, const char* groupName);
  // The pass this component runs in.
  void SetPriority(unsigned int p) { this->priority = p; }
  unsigned int GetPriority() override { return this->priority; }
  // Names the entity variable that holds the current group.
  void SetGroupVar(const char* name);
  // Sets the target entity's current group (0 for null).
  void SetGroup(const char* name);
  // The handle of the group variable.
  int GetGroupVarHandle() const { return this->groupVarHandle; }
  // Number of groups.
  int GetNumGroups() const;
  // The procedure names of a group's states, in order, joined by spaces.
  zString GetGroupStates(int groupHandle) const;
  // The procedure name made from a script file path.
  static zString ProcNameFromFile(const char* funcFile);

 private:
  // The group of that handle, or null.
  jAIGroup* FindGroup(int handle) const;

  int groupVarHandle;
  unsigned int priority;
  zList groups;
  // The component's full path as a Tcl word (held) and as text, made again when the path changes.
  Tcl_Obj* pathWord = nullptr;
  zString pathText;
};
