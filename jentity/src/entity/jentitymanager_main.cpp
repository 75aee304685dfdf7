// The entity manager: its tree, the frame step, entities, sectors, servers,
// components, globals and spatial queries.
#include "entity/jentitymanager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "entity/jcomponent.h"
#include "entity/jentity.h"
#include "entity/jentityserver.h"
#include "entity/jsector.h"
#include "jresource/juidserver.h"
#include "kernel/zclass.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zscriptserver.h"
#include "octree/zoctree.h"
#include "variable/zvariableserver.h"

// Registers jEntityManager with the kernel under the class name jentitymanager, with zroot as its
// superclass.
Z_IMPLEMENT_CLASS(jEntityManager, jentitymanager, "zroot")

jEntityManager::jEntityManager()
    : firstVisible(nullptr),
      refScriptServer("/sys/servers/script"),
      refGfxServer("/sys/servers/gfx"),
      refSceneServer("/sys/servers/scene"),
      refInputServer("/sys/servers/input"),
      refGuiServer("/sys/servers/gui"),
      refConServer("/sys/servers/console"),
      refVariableServer("/sys/servers/variable"),
      refVideoServer("/sys/servers/video"),
      refCaptureServer("/sys/servers/capture"),
      refParticleServer("/sys/servers/particle"),
      refAudioServer("/sys/servers/audio"),
      refFileServer("/sys/servers/file2"),
      collectArraySize(0),
      collectArray(nullptr),
      walkCounter(0) {
  // With the manager as the current working object, the relative paths below create the uid
  // server, the octree and the four containers as children of the manager. PopCwd restores the
  // previous one.
  zKernelServer* ks = zKernelServer::Instance();
  ks->PushCwd(this);
  this->entityUIDServer.set(static_cast<jUIDServer*>(ks->New("juidserver", "utilities/entityuidserver")));
  this->entityOctree.set(static_cast<zOctree*>(ks->New("zoctree", "utilities/entityoctree")));
  z_assert(this->entityUIDServer.isvalid());
  z_assert(this->entityOctree.isvalid());
  this->sectors.set(ks->New("zroot", "sectors"));
  this->entities.set(ks->New("zroot", "entities"));
  this->servers.set(ks->New("zroot", "servers"));
  this->components.set(ks->New("zroot", "components"));
  ks->PopCwd();
  z_assert(this->entityUIDServer.isvalid());
  z_assert(this->entityOctree.isvalid());
}

jEntityManager::~jEntityManager() {
  // Entities first: they detach their components and leave the octree.
  if (this->entities.isvalid()) {
    // The head is taken again on every pass, because Remove unlinks the child just handled.
    // Children that are not entities are removed and released too, just without UnlinkEntity.
    while (zRoot* child = this->entities->GetHead()) {
      jEntity* e = dynamic_cast<jEntity*>(child);
      if (e) this->UnlinkEntity(e);
      child->Remove();
      child->Release();
    }
  }
  // Both lists are copied before anything is released, so that Shutdown, Close and Release cannot
  // change a list while it is being walked. Every component is shut down before any server closes,
  // and every server is closed before anything is released.
  std::vector<zRoot*> comps, servs;
  if (this->components.isvalid()) {
    for (zRoot* c = this->components->GetHead(); c; c = c->GetSucc()) comps.push_back(c);
  }
  if (this->servers.isvalid()) {
    for (zRoot* s = this->servers->GetHead(); s; s = s->GetSucc()) servs.push_back(s);
  }
  for (zRoot* c : comps) {
    if (jComponent* comp = dynamic_cast<jComponent*>(c)) comp->Shutdown();
  }
  for (zRoot* s : servs) {
    if (jEntityServer* serv = dynamic_cast<jEntityServer*>(s)) serv->Close();
  }
  for (zRoot* c : comps) c->Release();
  for (zRoot* s : servs) s->Release();
  if (this->entityUIDServer.isvalid()) this->entityUIDServer->Release();
  if (this->entityOctree.isvalid()) this->entityOctree->Release();
  delete[] this->collectArray;
}

zProfiler* jEntityManager::GetServerProfiler(zRoot* server) {
  // A linear search. Entries whose server has died are pruned only when a new profiler has to be
  // made.
  for (const auto& p : this->serverProfilers) {
    if (p->server.isvalid() && p->server.get() == server) return &p->profiler;
  }
  this->serverProfilers.erase(std::remove_if(this->serverProfilers.begin(), this->serverProfilers.end(),
                                             [](const std::unique_ptr<ServerProfiler>& p) { return !p->server.isvalid(); }),
                              this->serverProfilers.end());
  auto p = std::make_unique<ServerProfiler>();
  p->server.set(server);
  zString name;
  // For a server named "ai", the profiler is named "profEntity_ai".
  name.Format("profEntity_%s", server->GetName());
  p->profiler.Initialize(name.Get());
  this->serverProfilers.push_back(std::move(p));
  return &this->serverProfilers.back()->profiler;
}

void jEntityManager::Trigger(float dt) {
  // Only large steps are capped at MaxFrameTime; zero and negative dt pass through unchanged.
  if (dt > MaxFrameTime) dt = MaxFrameTime;
  if (!this->servers.isvalid()) return;
  // A server may delete itself or a later one from a script: hold each while it
  // runs, and its successor by a reference that clears when it dies.
  zRoot* s = this->servers->GetHead();
  while (s) {
    // The extra reference keeps s alive even if its own Trigger deletes it from a script.
    s->AddRef();
    zRef<zRoot> next;
    next.set(s->GetSucc());
    if (jEntityServer* serv = dynamic_cast<jEntityServer*>(s)) {
      zProfiler* prof = this->GetServerProfiler(s);
      prof->Start();
      serv->Trigger(dt);
      prof->Stop();
    }
    zRoot* after = nullptr;
    // If s is still under servers, the walk goes on from its current successor, which also reaches
    // servers inserted after it. Otherwise it falls back to the remembered next, if that is still
    // there. If both s and next are gone, the walk ends and the servers after them are skipped for
    // this frame.
    if (s->GetParent() == this->servers.getunsafe()) {
      after = s->GetSucc();
    } else if (next.isvalid() && next->GetParent() == this->servers.getunsafe()) {
      after = next.get();
    }
    // Released only after the successor has been read, since this may free s.
    s->Release();
    s = after;
  }
}

void jEntityManager::SendServerMsg(jServerMsg* msg) {
  if (!this->servers.isvalid()) return;
  std::vector<zRef<zRoot>*> refs;
  // A snapshot of references taken before any server runs. A server deleted by an earlier server's
  // HandleMsg shows up as an invalid reference and is skipped, and servers added meanwhile are not
  // reached.
  for (zRoot* s = this->servers->GetHead(); s; s = s->GetSucc()) refs.push_back(new zRef<zRoot>(s));
  for (zRef<zRoot>* r : refs) {
    if (r->isvalid()) {
      if (jEntityServer* serv = dynamic_cast<jEntityServer*>(r->get())) serv->HandleMsg(msg);
    }
    delete r;
  }
}

// ---- entities ----

jEntity* jEntityManager::NewEntity(const char* name, jSector* sector, const vector3& position, const vector3& extents) {
  z_assert(name);
  z_assert(sector);
  // The guard logs and returns null instead of asserting, unlike the name and sector checks above.
  if (!this->entities.isvalid() || !this->entityUIDServer.isvalid() || !this->entityOctree.isvalid()) {
    z_printf("jEntityManager::NewEntity(): the manager's containers are gone, no entity made\n");
    return nullptr;
  }
  int uid = this->entityUIDServer->GetNewID();
  char path[64];
  // The id becomes the decimal child name; for example, uid 42 gives "42", which FindEntity later
  // formats the same way.
  std::snprintf(path, sizeof(path), "%d", uid);
  // An id whose name something else took under "entities" stays used up.
  while (this->entities->Find(path)) {
    z_printf("jEntityManager::NewEntity(): '%s' under entities is taken by another object, id skipped\n", path);
    uid = this->entityUIDServer->GetNewID();
    std::snprintf(path, sizeof(path), "%d", uid);
  }
  zKernelServer* ks = zKernelServer::Instance();
  ks->PushCwd(this->entities.get());
  // The static_cast relies on New having made a jentity at the free path found above.
  jEntity* e = static_cast<jEntity*>(ks->New("jentity", path));
  ks->PopCwd();
  e->SetUID(uid);
  e->SetEntityName(name);
  e->SetManager(this);
  e->SetSector(sector);
  e->SetPosition(position);
  e->SetExtents(extents);
  this->entityOctree->AddElement(e->GetOctElement());
  // Inserted, then immediately placed using the position and the radius, which is read after
  // SetExtents has run.
  this->entityOctree->UpdateElement(e->GetOctElement(), position, e->GetRadius());
  return e;
}

// True when the container is there; logs otherwise.
static bool HasContainer(const zRef<zRoot>& c, const char* what) {
  if (c.isvalid()) return true;
  z_printf("jEntityManager: the container '%s' is gone\n", what);
  return false;
}

jEntity* jEntityManager::FindEntity(int uid) {
  if (!this->entities.isvalid()) return nullptr;
  char name[64];
  std::snprintf(name, sizeof(name), "%d", uid);
  // The dynamic_cast yields null when the name belongs to something under entities that is not an
  // entity.
  return dynamic_cast<jEntity*>(this->entities->Find(name));
}

void jEntityManager::RemoveVisible(jEntity* e) {
  // The visible list is singly linked: the head is unlinked directly, and any other entry is
  // unlinked by finding its predecessor. An entity not on the list is left where it is, but its
  // link and flag are still reset.
  if (this->firstVisible == e) {
    this->firstVisible = e->GetNextVisible();
  } else {
    for (jEntity* v = this->firstVisible; v; v = v->GetNextVisible()) {
      if (v->GetNextVisible() == e) {
        v->SetNextVisible(e->GetNextVisible());
        break;
      }
    }
  }
  e->SetNextVisible(nullptr);
  e->SetVisible(false);
}

void jEntityManager::UnlinkEntity(jEntity* e) {
  // The element is removed only while it sits in an octree node, so unlinking twice does not
  // remove it twice.
  if (e->GetOctElement()->octnode && this->entityOctree.isvalid()) this->entityOctree->RemElement(e->GetOctElement());
  if (e->GetSector()) {
    e->GetSector()->RemEntity(e);
    e->ClearSector();
  }
  this->RemoveVisible(e);
  if (this->servers.isvalid()) {
    for (zRoot* s = this->servers->GetHead(); s; s = s->GetSucc()) {
      // Every server in the list is told about the deletion, after the octree, the sector and the
      // visible list have let go of the entity.
      if (jEntityServer* serv = dynamic_cast<jEntityServer*>(s)) serv->EntityDeleted(e);
    }
  }
}

bool jEntityManager::DelEntity(int uid) {
  jEntity* e = this->FindEntity(uid);
  if (!e) return false;
  // The id is released before the entity is unlinked and taken off entities, so it can be handed
  // out again straight away.
  this->entityUIDServer->ReleaseID(uid);
  this->UnlinkEntity(e);
  // Off "entities" before the release, so that the reused id names a new object
  // even while another reference keeps this one alive.
  e->Remove();
  e->SetManager(nullptr);
  e->Release();
  return true;
}

jEntity* jEntityManager::GetFirstEntity() {
  // The static_cast assumes every child of entities is a jEntity.
  return this->entities.isvalid() ? static_cast<jEntity*>(this->entities->GetHead()) : nullptr;
}

jEntity* jEntityManager::GetNextEntity(jEntity* e) { return static_cast<jEntity*>(e->GetSucc()); }

jEntity* jEntityManager::NextInWalk(jEntity* e, uint32_t stamp) {
  // When `e` was deleted during the walk its place is gone: start again from
  // the head and skip what this walk already reached.
  jEntity* n = (e->GetParent() == this->entities.getunsafe()) ? this->GetNextEntity(e) : this->GetFirstEntity();
  while (n && n->walkStamp == stamp) n = this->GetNextEntity(n);
  return n;
}

// ---- sectors ----

jSector* jEntityManager::NewSector(const char* name) {
  if (!HasContainer(this->sectors, "sectors")) return nullptr;
  zKernelServer* ks = zKernelServer::Instance();
  ks->PushCwd(this->sectors.get());
  jSector* s = static_cast<jSector*>(ks->New("jsector", name));
  ks->PopCwd();
  // The sector's own name is set to the same string as its object name.
  s->SetSectorName(name);
  return s;
}

bool jEntityManager::DelSector(const char* name) {
  if (!HasContainer(this->sectors, "sectors")) return false;
  jSector* s = dynamic_cast<jSector*>(this->sectors->Find(name));
  if (!s) return false;
  // A sector that still holds entities is kept, and false is returned, rather than leaving those
  // entities pointing at it.
  if (s->GetFirstEntity()) {
    z_printf("jEntityManager::DelSector(): sector '%s' still holds entities, not deleted\n", name);
    return false;
  }
  s->Release();
  return true;
}

// ---- servers ----

jEntityServer* jEntityManager::NewServer(const char* className, const char* path) {
  if (!HasContainer(this->servers, "servers")) return nullptr;
  zKernelServer* ks = zKernelServer::Instance();
  zClass* cl = ks->FindClass(className);
  // The class is checked before anything is created, so a class that is not an entity server never
  // gets an object under servers.
  if (!cl || !cl->IsA("jentityserver")) {
    z_printf("jEntityManager::NewServer(): Error - Requested class '%s' is not an jentityserver-derivative.  Call failed.\n", className);
    return nullptr;
  }
  ks->PushCwd(this->servers.get());
  zRoot* obj = ks->New(className, path);
  ks->PopCwd();
  jEntityServer* server = dynamic_cast<jEntityServer*>(obj);
  z_assert(obj);
  // New's result is checked again, because the object it returns at that path may still not be an
  // entity server.
  if (!server) {
    z_printf("jEntityManager::NewServer(): Error - '%s' names an object that is not an entity server.  Call failed.\n", path);
    return nullptr;
  }
  server->SetManager(this);
  // The manager is set before Open, so Open can already reach it.
  server->Open();
  return server;
}

bool jEntityManager::DelServer(const char* name) {
  if (!HasContainer(this->servers, "servers")) return false;
  jEntityServer* s = dynamic_cast<jEntityServer*>(this->servers->Find(name));
  if (!s) return false;
  s->Close();
  // Release returning true means the object was freed; otherwise the closed server stays in the
  // list.
  if (s->Release()) return true;
  z_printf("Error: jEntityManager::DelServer() was unable to free the server as was requested - something else maintains a reference to it - server remains attached to jEntityManager until this other reference is released as well\n");
  return false;
}

jEntityServer* jEntityManager::FindServer(const char* className) {
  if (!this->servers.isvalid()) return nullptr;
  for (zRoot* s = this->servers->GetHead(); s; s = s->GetSucc()) {
    // The match is on the exact class name, not IsA, so a subclass is not found under its
    // superclass's name. The first match in list order wins.
    if (0 == std::strcmp(s->GetClass()->GetName(), className)) return dynamic_cast<jEntityServer*>(s);
  }
  return nullptr;
}

// ---- components ----

jComponent* jEntityManager::NewComponent(const char* className, const char* path) {
  // The base class is refused by name before its class is even looked up.
  if (0 == std::strcmp(className, "jcomponent")) {
    z_printf("jEntityManager::NewComponent(): Error - you can not create a base jcomponent.  You must create a derivative thereof.  Call failed.\n");
    return nullptr;
  }
  if (!HasContainer(this->components, "components")) return nullptr;
  zKernelServer* ks = zKernelServer::Instance();
  zClass* cl = ks->FindClass(className);
  if (!cl || !cl->IsA("jcomponent")) {
    z_printf("jEntityManager::NewComponent(): Error - Requested class '%s' is not an jcomponent-derviative.  Call failed.\n", className);
    return nullptr;
  }
  ks->PushCwd(this->components.get());
  zRoot* obj = ks->New(className, path);
  ks->PopCwd();
  z_assert(obj);
  jComponent* comp = dynamic_cast<jComponent*>(obj);
  if (!comp) {
    z_printf("jEntityManager::NewComponent(): Error - '%s' names an object that is not a component.  Call failed.\n", path);
    return nullptr;
  }
  comp->SetManager(this);
  std::vector<int> handles;
  // The walk runs from the component's own class up the superclass chain and stops before
  // jcomponent. For a class C derived from B derived from jcomponent, it gives the handles for "C"
  // and then "B".
  for (zClass* c = comp->GetClass(); c && 0 != std::strcmp(c->GetName(), "jcomponent"); c = c->GetSuperClass()) {
    handles.push_back(this->GetVarHandleByName(c->GetName()));
  }
  comp->SetClassHandles(handles.data(), (int)handles.size());
  // Init runs last, after the manager and the class handles are in place.
  comp->Init();
  return comp;
}

bool jEntityManager::DelComponent(const char* name) {
  if (!HasContainer(this->components, "components")) return false;
  jComponent* c = dynamic_cast<jComponent*>(this->components->Find(name));
  if (!c) return false;
  c->Shutdown();
  if (c->Release()) return true;
  z_printf("Error: jEntityManager::DelComponent() was unable to free the component as was requested - something else maintains a reference to it - component remains attached to jEntityManager until this other reference is released as well\n");
  return false;
}

// ---- globals ----

int jEntityManager::GetVarHandleByName(const char* name) {
  // This and the global accessors below dereference refVariableServer without a check, so they
  // assume the variable server exists.
  return this->refVariableServer->GetVariableHandleByName(name);
}

void jEntityManager::SetGlobalFloat(int h, float v) { this->refVariableServer->SetFloatVariable(h, v); }
float jEntityManager::GetGlobalFloat(int h) { return this->refVariableServer->GetFloatVariable(h); }
void jEntityManager::SetGlobalInt(int h, int v) { this->refVariableServer->SetIntVariable(h, v); }
int jEntityManager::GetGlobalInt(int h) { return this->refVariableServer->GetIntVariable(h); }
void jEntityManager::SetGlobalString(int h, const char* v) { this->refVariableServer->SetStringVariable(h, v); }
const char* jEntityManager::GetGlobalString(int h) { return this->refVariableServer->GetStringVariable(h); }
void jEntityManager::SetGlobalVector(int h, const vector4& v) { this->refVariableServer->SetVectorVariable(h, v); }
vector4 jEntityManager::GetGlobalVector(int h) { return this->refVariableServer->GetVectorVariable(h); }
bool jEntityManager::GlobalVectorHolds(int h, const vector4& v, float tolerance) {
  const zVariable* var = this->refVariableServer->FindGlobalVariable(h);
  // A global that does not exist counts as holding. Both Vector4 and Float4 globals are compared
  // component by component; for example, with a tolerance of 0.01, a stored x of 1.005 against 1.0
  // holds.
  if (!var) return true;
  if (var->GetType() != zVariable::Vector4 && var->GetType() != zVariable::Float4) return false;
  const vector4 cur(var->GetRawFloat4());
  return std::fabs(cur.x - v.x) <= tolerance && std::fabs(cur.y - v.y) <= tolerance &&
         std::fabs(cur.z - v.z) <= tolerance && std::fabs(cur.w - v.w) <= tolerance;
}

// ---- spatial queries ----

void jEntityManager::SetCollectArraySize(int n) {
  delete[] this->collectArray;
  this->collectArray = nullptr;
  // A zero or negative n leaves no array, so CollectInSphere then returns 0.
  this->collectArraySize = n > 0 ? n : 0;
  if (this->collectArraySize > 0) this->collectArray = new zOctElement*[(size_t)this->collectArraySize];
}

int jEntityManager::CollectInSphere(const vector3& centre, float radius) {
  if (0 == this->collectArraySize) return 0;
  zOctSphere* visitor = static_cast<zOctSphere*>(zKernelServer::Instance()->NewUnnamed("zoctsphere"));
  visitor->SetSphere(sphere(centre, radius));
  // Collect fills at most collectArraySize slots and returns how many it filled.
  const int n = this->entityOctree->Collect(visitor, this->collectArray, this->collectArraySize);
  visitor->Release();
  return n;
}

void jEntityManager::SendMsgInSphere(jEntityMsg* msg, int typeMask, int mode, const vector3& centre, float radius) {
  const int n = this->CollectInSphere(centre, radius);
  // Hold the receivers by reference: a component may delete entities while handling.
  std::vector<zRef<jEntity>*> receivers;
  for (int i = 0; i < n; i++) {
    jEntity* e = static_cast<jEntity*>(this->collectArray[i]->GetPtr());
    const int mask = e->GetTypeMask();
    // Mode 0 needs any common bit, mode 1 needs every bit of typeMask, and any other mode matches
    // nothing. With mask 6 and typeMask 10, mode 0 matches (6 & 10 is 2) but mode 1 does not.
    const bool match = (0 == mode) ? 0 != (mask & typeMask) : (1 == mode) ? (mask & typeMask) == typeMask : false;
    if (match) receivers.push_back(new zRef<jEntity>(e));
  }
  for (zRef<jEntity>* r : receivers) {
    // A receiver still alive but already taken off entities by DelEntity is skipped.
    if (r->isvalid() && r->get()->GetParent() == this->entities.getunsafe()) r->get()->HandleMsg(msg);
    delete r;
  }
}

void jEntityManager::UpdateOctree() {
  for (jEntity* e = this->GetFirstEntity(); e; e = this->GetNextEntity(e)) {
    // Every entity is repositioned from its current position and radius before the tree is
    // rebalanced once.
    this->entityOctree->UpdateElement(e->GetOctElement(), e->GetPosition(), e->GetRadius());
  }
  this->entityOctree->BalanceTree();
}
