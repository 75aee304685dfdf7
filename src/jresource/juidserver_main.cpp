// The unique-id server: fresh ids, released ids reused oldest first.
#include "jresource/juidserver.h"

#include "kernel/zkernelserver.h"
#include "util/znode.h"

Z_IMPLEMENT_CLASS(jUIDServer, juidserver, "zroot")

jUIDServer::jUIDServer() : nextID(0) {}

jUIDServer::~jUIDServer() {
  while (zNode* n = this->releasedIDs.RemHead()) delete n;
}

// Released ids come back first, in the order they were released. Only after that does nextID grow,
// starting at 0.
int jUIDServer::GetNewID() {
  if (zNode* n = this->releasedIDs.RemHead()) {
    const int id = (int)(intptr_t)n->GetPtr();
    delete n;
    // The id is removed from the set too, so it counts as in use again.
    this->released.erase(id);
    return id;
  }
  return this->nextID++;
}

// An id is in use when it has been issued and not released since.
bool jUIDServer::IsInUse(int id) const {
  return id >= 0 && id < this->nextID && this->released.count(id) == 0;
}

bool jUIDServer::ReleaseID(int id) {
  // Ids never issued or already released are refused, so no id is queued twice.
  if (!this->IsInUse(id)) {
    z_printf("jUIDServer::ReleaseID(): id %d is not in use, release refused\n", id);
    return false;
  }
  this->releasedIDs.AddTail(new zNode((void*)(intptr_t)id));
  this->released.insert(id);
  return true;
}
