/*
  jEntityManager: the root of the game layer (script class
  "jentitymanager"), one at "/sys/servers/entity". It owns the sectors,
  entities, shared components and entity servers, hands out entity ids,
  keeps every entity in its octree, broadcasts server messages, offers the
  variable server's globals to scripts and triggers the servers each frame
  in creation order with the frame time clamped to 0.048 s. Each server's
  Trigger is timed by the profiler "profEntity_<server name>" under /sys/var
  (milliseconds of the last frame), made on the server's first frame.

      jEntityManager* em = (jEntityManager*)ks->New("jentitymanager", "/sys/servers/entity");
      jSector* s = em->NewSector("outside");
      jEntity* e = em->NewEntity("tree", s, vector3(0, 0, 0), vector3(2, 2, 2));
      em->NewComponent("jaicomponent", "brain");
      e->AddComponent("brain");
      em->NewServer("jaiserver", "ai");
      em->Trigger(frameTime);

  Tree: utilities/entityuidserver, utilities/entityoctree, sectors,
  entities (named by uid), servers, components.
*/
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "entity/jentitymsg.h"
#include "kernel/zautoref.h"
#include "kernel/zref.h"
#include "kernel/zroot.h"
#include "gfx2/zprofiler.h"
#include "jresource/juidserver.h"
#include "mathlib/vector.h"
#include "octree/zoctree.h"

class jComponent;
class jEntity;
class jEntityServer;
class jSector;
class zAudioServer3;
class zConServer;
class zFileServer2;
class zGfxServer2;
class zGuiServer;
class zInputServer;
class zSceneServer;
class zScriptServer;
class zVariableServer;

class jEntityManager : public zRoot {
 public:
  // Largest frame time handed to the servers.
  static constexpr float MaxFrameTime = 0.048f;

  // Creates the uid server, the octree and the four containers.
  jEntityManager();
  // Releases entities, shuts components down, closes servers, releases everything.
  ~jEntityManager() override;

  // The frame step: triggers every server with min(dt, 0.048).
  void Trigger(float dt);
  // Offers the message to every server in child order.
  void SendServerMsg(jServerMsg* msg);

  // A new entity in `sector` at `position` with the full size `extents`.
  jEntity* NewEntity(const char* name, jSector* sector, const vector3& position, const vector3& extents);
  // Deletes the entity of that uid; false when there is none.
  bool DelEntity(int uid);
  // The first child of "entities", or null.
  jEntity* GetFirstEntity();
  // The entity after `e` under "entities", or null.
  jEntity* GetNextEntity(jEntity* e);
  // The entity of that uid, or null.
  jEntity* FindEntity(int uid);
  // A new walk stamp for walks that must survive entities deleted under them.
  uint32_t BeginWalk() { return ++this->walkCounter; }
  // The next entity of a walk with `stamp` after `e` (which may have been deleted meanwhile), or null.
  jEntity* NextInWalk(jEntity* e, uint32_t stamp);

  jSector* NewSector(const char* name);
  bool DelSector(const char* name);
  // A new (or the existing) server; null, logged, for a class that is no entity server.
  jEntityServer* NewServer(const char* className, const char* path);
  bool DelServer(const char* name);
  // The first server whose class's script name is `className`, or null.
  jEntityServer* FindServer(const char* className);
  // A new (or the existing) component; null, logged, for a class that is no component derivative.
  jComponent* NewComponent(const char* className, const char* path);
  bool DelComponent(const char* name);

  int GetVarHandleByName(const char* name);
  void SetGlobalFloat(int h, float v);
  float GetGlobalFloat(int h);
  void SetGlobalInt(int h, int v);
  int GetGlobalInt(int h);
  void SetGlobalString(int h, const char* v);
  const char* GetGlobalString(int h);
  void SetGlobalVector(int h, const vector4& v);
  vector4 GetGlobalVector(int h);
  // True when the global h does not exist or holds a vector within `tolerance` of `v` in every component
  // (servers that keep a global up to date leave it alone once someone else wrote another value there).
  bool GlobalVectorHolds(int h, const vector4& v, float tolerance = 0.0f);

  void SetCollectArraySize(int n);
  int GetCollectArraySize() const { return this->collectArraySize; }
  int CollectInSphere(const vector3& centre, float radius);
  // The element i of the last collection.
  zOctElement* GetCollected(int i) const { return this->collectArray[i]; }
  void SendMsgInSphere(jEntityMsg* msg, int typeMask, int mode, const vector3& centre, float radius);
  void UpdateOctree();

  // The containers.
  zRoot* GetEntities() const { return this->entities.getunsafe(); }
  zRoot* GetServers() const { return this->servers.getunsafe(); }
  zRoot* GetComponents() const { return this->components.getunsafe(); }
  zRoot* GetSectors() const { return this->sectors.getunsafe(); }
  zOctree* GetOctree() const { return this->entityOctree.getunsafe(); }
  jUIDServer* GetUIDServer() const { return this->entityUIDServer.getunsafe(); }
  // Takes `e` off the visible list.
  void RemoveVisible(jEntity* e);

  jEntity* firstVisible;
  zAutoRef<zScriptServer> refScriptServer;
  zAutoRef<zGfxServer2> refGfxServer;
  zAutoRef<zSceneServer> refSceneServer;
  zAutoRef<zInputServer> refInputServer;
  zAutoRef<zGuiServer> refGuiServer;
  zAutoRef<zConServer> refConServer;
  zAutoRef<zVariableServer> refVariableServer;
  zAutoRef<zRoot> refVideoServer;
  zAutoRef<zRoot> refCaptureServer;
  zAutoRef<zRoot> refParticleServer;
  zAutoRef<zAudioServer3> refAudioServer;
  zAutoRef<zFileServer2> refFileServer;

 private:
  // Takes a deleted entity out of the octree, its sector, the visible list and the servers' keeping.
  void UnlinkEntity(jEntity* e);
  friend class jEntity;

  // The Trigger profiler of one entity server.
  struct ServerProfiler {
    zRef<zRoot> server;
    zProfiler profiler;
  };
  // The profiler of that server, made on its first frame (profilers of dead servers are dropped then).
  zProfiler* GetServerProfiler(zRoot* server);
  std::vector<std::unique_ptr<ServerProfiler>> serverProfilers;
  zRef<zOctree> entityOctree;
  zRef<jUIDServer> entityUIDServer;
  zRef<zRoot> sectors;
  zRef<zRoot> entities;
  zRef<zRoot> servers;
  zRef<zRoot> components;
  int collectArraySize;
  zOctElement** collectArray;
  uint32_t walkCounter;
};
