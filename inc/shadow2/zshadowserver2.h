/*
  zShadowServer2: the server that renders stencil shadow volumes (script
  class "zshadowserver2", superclass "zroot"; the singleton at
  "/sys/servers/shadow2").

  The scene server opens and closes it with itself. Opening loads the
  effect "shaders:shadow.fx"; when that effect cannot be loaded the server
  logs it, opens anyway and switches shadows off. Two switches persist
  across opening and closing:

      shadow->SetEnableShadows(false);     // master switch
      shadow->SetUseZFail(true);           // z-fail volumes with caps

  Shadow casters and the per-pass shadow protocol are not part of this
  class yet.
*/
#pragma once

#include "gfx2/zlight.h"
#include "gfx2/zshader2.h"
#include "kernel/zref.h"
#include "kernel/zroot.h"


class zShadowServer2 : public zRoot {
 public:
  // Closed, shadows on, z-fail on (asserts a single instance).
  zShadowServer2();
  // Closes when open and clears the singleton.
  ~zShadowServer2() override;
  // The singleton (asserted).
  static zShadowServer2* Instance();
  // True while a shadow server exists.
  static bool HasInstance() { return nullptr != Singleton; }

  // Loads "shaders:shadow.fx" (asserts closed); a missing effect is logged and switches shadows off.
  virtual bool Open();
  // Releases the effect (asserts open).
  virtual void Close();
  // True between Open and Close.
  bool IsOpen() const { return this->isOpen; }
  // Sets the master switch.
  void SetEnableShadows(bool b) { this->enableShadows = b; }
  // The master switch.
  bool GetEnableShadows() const { return this->enableShadows; }
  // Sets whether volumes use z-fail.
  void SetUseZFail(bool b) { this->useZFail = b; }
  // True when volumes use z-fail.
  bool GetUseZFail() const { return this->useZFail; }
  // The shadow effect while open, or null.
  zShader2* GetShader() const { return this->refShader.getunsafe(); }

  static zShadowServer2* Singleton;

 protected:
  zRef<zShader2> refShader;
  bool isOpen;
  bool inBeginScene;
  bool inBeginLight;
  bool useZFail;
  bool enableShadows;
  zLight currentLight;
  int numPasses;
};

// Class-init of "zshadowserver2".
bool zshadowserver2_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zshadowserver2".
void* zshadowserver2_new();
