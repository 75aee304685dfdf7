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

  It makes the shadow casters of the shadow nodes and draws their volumes
  for the scene server's shadow pass, one light after another:

      zShadowCaster2* c = shadow->NewShadowCaster(zShadowServer2::Static, nullptr);
      if (shadow->BeginScene()) {              // false: shadows off, no stencil
        shadow->BeginLight(light);             // the shadow effect, its pass
        shadow->RenderShadowCaster(c, modelMatrix);
        shadow->EndLight();
        shadow->EndScene();
      }

  The effect counts volume faces in the stencil buffer: z-pass (front
  faces passing the depth test increment, back faces decrement) or z-fail
  (back faces failing increment, front faces failing decrement, with caps).
  The stencil operations reach the effect as the Direct3D values 1 keep,
  7 increment with wrap and 8 decrement with wrap, which the device turns
  into GL_KEEP, GL_INCR_WRAP and GL_DECR_WRAP for glStencilOpSeparate.
  Volumes reach infinity (the effect moves the w = 0 copies away from the
  light as directions), so the effect turns on depth clamping
  (GL_DEPTH_CLAMP): far caps past the far plane are drawn at the far depth
  instead of being clipped away. No infinite far plane is used.
*/
#pragma once

#include "gfx2/zlight.h"
#include "gfx2/zshader2.h"
#include "mathlib/matrix44.h"
#include "kernel/zref.h"
#include "kernel/zroot.h"


class zShadowCaster2;

class zShadowServer2 : public zRoot {
 public:
  // Caster types of NewShadowCaster.
  enum CasterType : int {
    Static = 0,
    Skinned = 1,
  };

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
  // A new, unloaded caster resource of a type ("zstaticshadowcaster2", "zskinnedshadowcaster2"); null name: unique.
  zShadowCaster2* NewShadowCaster(CasterType type, const char* rsrcName);
  // Starts a shadow pass: false when shadows are off, there is no stencil or no effect; sets the stencil ops.
  bool BeginScene();
  // Sets the light's type and range on the effect and begins it (and its pass 0 when it has one pass).
  void BeginLight(const zLight& light);
  // Builds a caster's volume for the current light at a model matrix and draws it.
  void RenderShadowCaster(zShadowCaster2* caster, const matrix44& modelMatrix);
  // Ends the current light's effect.
  void EndLight();
  // Ends the shadow pass.
  void EndScene();
  // True between a successful BeginScene and EndScene.
  bool IsInBeginScene() const { return this->inBeginScene; }
  // True between BeginLight and EndLight.
  bool IsInBeginLight() const { return this->inBeginLight; }
  // The light given to the last BeginLight.
  const zLight& GetCurrentLight() const { return this->currentLight; }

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
