/*
  jUIDServer: the source of unique ids (script class "juidserver").

  Fresh ids count up from 0; released ids are handed out again first,
  oldest first. The entity manager owns one at "utilities/entityuidserver"
  and names each entity after its id:

      int id = uids->GetNewID();   // 0, 1, 2, ...
      uids->ReleaseID(id);         // the next GetNewID returns it again

  Only ids that are in use may be released: releasing an id that was never
  handed out, or one that is already released, is refused with a log line
  (it would give two owners the same id).
*/
#pragma once

#include <unordered_set>

#include "kernel/zroot.h"
#include "util/zlist.h"

class jUIDServer : public zRoot {
 public:
  jUIDServer();
  // Frees the released-id list.
  ~jUIDServer() override;
  // A released id (oldest first) or the next fresh one.
  int GetNewID();
  // Gives an id in use back; false (logged) for an id that is not in use.
  bool ReleaseID(int id);
  // True when the id is handed out and not released.
  bool IsInUse(int id) const;

 private:
  int nextID;
  zList releasedIDs;
  std::unordered_set<int> released;
};
