/*
  jEntityServer: the base of every entity server (script class
  "jentityserver"). The entity manager creates servers under its "servers"
  (NewServer, which sets the manager and calls Open) and triggers them once
  per frame in creation order with the clamped frame time. Subclasses call
  the base Trigger first, so GetElapsedTime is the time the server has been
  triggered for.

      class jMyServer : public jEntityServer {
        void Trigger(float dt) override { jEntityServer::Trigger(dt); ... }
      };

  Servers that keep an entity (a camera, say) drop it in EntityDeleted,
  which the manager calls on every server when an entity is deleted.
*/
#pragma once

#include "entity/jentitymsg.h"
#include "kernel/zroot.h"

class jEntity;
class jEntityManager;

class jEntityServer : public zRoot {
 public:
  jEntityServer() : parentManager(nullptr), elapsedTime(0.0) {}
  // Called once by NewServer after the manager is set (asserts it).
  virtual void Open();
  // Called by DelServer and by the manager's destruction.
  virtual void Close();
  // The frame step: adds dt to the elapsed time.
  virtual void Trigger(float dt);
  // Handles a server message; false here.
  virtual bool HandleMsg(jServerMsg* msg);
  // Called by the manager when `entity` is deleted; servers drop what they keep of it.
  virtual void EntityDeleted(jEntity* entity);

  // Sets the owning manager.
  void SetManager(jEntityManager* m) { this->parentManager = m; }
  // The owning manager.
  jEntityManager* GetManager() const { return this->parentManager; }
  // Sum of the frame times this server was triggered with.
  double GetElapsedTime() const { return this->elapsedTime; }

 protected:
  jEntityManager* parentManager;
  double elapsedTime;
};
