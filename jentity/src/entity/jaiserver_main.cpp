// The AI server: priority passes over the entities' AI components.
#include "entity/jaiserver.h"

#include "entity/jcomponent.h"
#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(jAIServer, jaiserver, "jentityserver")

void jAIServer::Open() {
  jEntityServer::Open();
  // Looked up once; Trigger writes the elapsed time into it on every AI entity.
  this->timeHandle = this->parentManager->GetVarHandleByName("time");
}

bool jAIServer::HandleMsg(jServerMsg* msg) { return jEntityServer::HandleMsg(msg); }

void jAIServer::Trigger(float dt) {
  jEntityServer::Trigger(dt);
  jEntityManager* em = this->parentManager;
  // Passes go upward from 0 and stop after the highest priority in use. For example, components at
  // priorities 0 and 2 give passes 0, 1 and 2, and lastNumPasses becomes 3.
  bool later = true;
  unsigned int pass = 0;
  bool warned = false;
  for (; later && pass <= MaxPriority; pass++) {
    later = false;
    // Each pass starts a new walk; entities already stamped with it are skipped at the start, and
    // each visited entity is stamped.
    const uint32_t stamp = em->BeginWalk();
    jEntity* e = em->GetFirstEntity();
    while (e && e->walkStamp == stamp) e = em->GetNextEntity(e);
    while (e) {
      e->walkStamp = stamp;
      // Held while its states run: a state may delete it.
      e->AddRef();
      if (e->GetTypeMask() & 8) {
        e->SetF(this->timeHandle, (float)this->elapsedTime);
        // Component indices start at 1. The count is taken before the loop, so the loop also stops
        // when a lookup returns null.
        const int n = e->CountComponentsByType(8);
        for (int j = 1; j <= n; j++) {
          jComponent* comp = e->GetComponentByType(8, j);
          if (!comp) break;  // a state detached components from the entity
          const unsigned int p = comp->GetPriority();
          if (p == pass) {
            comp->AddRef();
            zRef<jEntity> old;
            // The component's previous target is held by reference and restored after Process, so
            // a shared component runs on each entity in turn.
            old.set(comp->GetTargetEntity());
            if (comp->SetTargetEntity(e, true)) comp->Process(dt, 8);
            comp->SetTargetEntity(old.getunsafe(), true);
            comp->Release();
            if (e->GetManager() != em) break;  // deleted by one of its states: nothing more runs on it
          } else if (p > pass) {
            // Priorities above MaxPriority never run, and only one warning is logged per Trigger.
            if (p <= MaxPriority) later = true;
            else if (!warned) {
              warned = true;
              z_printf("jAIServer::Trigger(): a component of priority %u is above %u and is skipped\n", p, MaxPriority);
            }
          }
        }
      }
      // The next entity is fetched while e is still held, because releasing e may free it.
      jEntity* next = em->NextInWalk(e, stamp);
      e->Release();
      e = next;
    }
  }
  this->lastNumPasses = (int)pass;
}
