/*
  jSector: a region of the world holding the entities in it, in insertion
  order (script class "jsector", no commands). The list is linked through
  the entities' sector links; jEntity::SetSector moves an entity between
  sectors, the manager's DelEntity takes it out.

      for (jEntity* e = sector->GetFirstEntity(); e; e = e->GetSectorNext()) ...

  A dying sector unlinks the entities still in it and clears their sector.
*/
#pragma once

#include "kernel/zroot.h"
#include "util/zstring.h"

class jEntity;

class jSector : public zRoot {
 public:
  jSector() : firstEntity(nullptr), lastEntity(nullptr) {}
  // Unlinks every entity still in the sector.
  ~jSector() override;
  // Stores a copy of the sector's name.
  void SetSectorName(const char* n) { this->sectorName = n; }
  // The sector's name.
  const char* GetSectorName() const { return this->sectorName.Get(); }
  // The first entity, or null.
  jEntity* GetFirstEntity() const { return this->firstEntity; }
  // The last entity, or null.
  jEntity* GetLastEntity() const { return this->lastEntity; }
  // Appends an entity at the tail.
  void AddEntity(jEntity* entity);
  // Unlinks an entity.
  void RemEntity(jEntity* entity);

 private:
  zString sectorName;
  jEntity* firstEntity;
  jEntity* lastEntity;
};
