// The sector: its ordered entity list.
#include "entity/jsector.h"

#include "entity/jentity.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(jSector, jsector, "zroot")

jSector::~jSector() {
  // The next link is read before ClearSector, and every entity's sector is cleared, so none of
  // them keeps pointing at this sector.
  jEntity* e = this->firstEntity;
  while (e) {
    jEntity* next = e->GetSectorNext();
    e->ClearSector();
    e = next;
  }
}

void jSector::AddEntity(jEntity* entity) {
  // Appends at the tail: the old tail keeps its own prev link and gains the entity as its next.
  if (this->lastEntity) {
    entity->SetSectorLinks(this->lastEntity, nullptr);
    this->lastEntity->SetSectorLinks(this->lastEntity->GetSectorPrev(), entity);
    this->lastEntity = entity;
  } else {
    entity->SetSectorLinks(nullptr, nullptr);
    this->firstEntity = this->lastEntity = entity;
  }
}

// The neighbours are joined around the entity, and first or last moves when the entity was an end;
// the entity must be in this sector, and its own links are zeroed last.
void jSector::RemEntity(jEntity* entity) {
  jEntity* prev = entity->GetSectorPrev();
  jEntity* next = entity->GetSectorNext();
  if (prev) prev->SetSectorLinks(prev->GetSectorPrev(), next);
  if (next) next->SetSectorLinks(prev, next->GetSectorNext());
  if (this->firstEntity == entity) this->firstEntity = next;
  if (this->lastEntity == entity) this->lastEntity = prev;
  entity->SetSectorLinks(nullptr, nullptr);
}
