/*
  zNodeList: the viewer's list of loaded graphics objects (a plain singleton,
  not a kernel class, no script commands).

  Each object file is loaded below its own transform node, a numbered child
  of "/usr/scene" ("chair.1", "chair.2", ...), and gets a render context of
  its own whose variables carry "time", "one", "wind" and a copy of the
  variable server's globals. A light stage file can be loaded into
  "/usr/scene/default" (node 0).

      zNodeList* nl = new zNodeList;            // the singleton
      nl->SetLightStage("home:bin/stdlight.tcl");
      nl->Open();                               // Clear + LoadStage
      nl->LoadObject("proj:export/gfxlib/shapes/cube.n2");
      ... every frame (the render server does this while it is open):
      nl->Trigger(time, frameId);
      for (int i = 0; i < nl->GetNumNodes(); i++) scene->Attach(nl->GetRenderContextAt(i));
      ...
      nl->Close();
      delete nl;

  The graphics browser window creates and opens the singleton on its first
  "Load" or "Append"; the GUI server's Close closes and deletes it.
*/
#pragma once

#include <memory>
#include <vector>

#include "kernel/zautoref.h"
#include "kernel/zref.h"
#include "kernel/zscriptserver.h"
#include "scene/zrendercontext.h"
#include "scene/ztransformnode.h"
#include "util/zstring.h"
#include "variable/zvariable.h"

class zNodeList {
 public:
  // Registers the singleton (fatal assertion "zNodeList::Singleton == 0").
  zNodeList();
  // Closes when open and clears the singleton.
  ~zNodeList();
  zNodeList(const zNodeList&) = delete;
  zNodeList& operator=(const zNodeList&) = delete;

  // The singleton (fatal assertion "0 != zNodeList::Singleton").
  static zNodeList* Instance();
  // The singleton, or null.
  static zNodeList* InstanceOrNull() { return Singleton; }

  // Once: fetches the "time" handle, Clear, LoadStage; a second Open does nothing.
  void Open();
  // Clear, releases "/usr/scene"; not open afterwards (asserts it was open).
  void Close();
  // True between Open and Close.
  bool IsOpen() const { return this->isOpen; }
  // Unloads every node and starts a fresh, empty "/usr/scene".
  void Clear();
  // Adds the node "default" and loads the light stage into it.
  void LoadStage();
  // Loads an object file below a new node "<file>.<count>"; resets the time.
  void LoadObject(const char* path);
  // Per frame: "time" and the frame id of every context, then the globals copied in.
  void Trigger(double time, int frameId);

  // The light stage file (empty: none) and whether LoadStage loads it.
  void SetLightStage(const char* file) { this->lightStage = file ? file : ""; }
  const char* GetLightStage() const { return this->lightStage.Get(); }
  void SetStage(bool b) { this->stage = b; }
  bool GetStage() const { return this->stage; }

  // The loaded nodes, their render contexts (same order) and "/usr/scene".
  int GetNumNodes() const { return this->numNodes; }
  zRenderContext* GetRenderContextAt(int i) const;
  zTransformNode* GetNodeAt(int i) const;
  zTransformNode* GetUsrScene() const { return this->refUsrScene.getunsafe(); }

 private:
  // Adds a transform node "/usr/scene/<name>" with a fresh render context; null when it cannot be made.
  zTransformNode* AddNode(const char* name);

  static zNodeList* Singleton;

  int numNodes;
  std::vector<std::unique_ptr<zRenderContext>> renderContexts;
  std::vector<std::unique_ptr<zRef<zTransformNode>>> refNodes;
  zAutoRef<zScriptServer> refScriptServer;
  zRef<zTransformNode> refUsrScene;
  bool isOpen;
  zVariable::Handle timeHandle;
  bool stage;
  zString lightStage;
};
