/*
  jHeightmapMeshComponent: the renderable component that draws terrain
  (script class "jheightmapmeshcomponent").

  It owns one shape node, "rootnode", whose mesh is named "<heightmap>|<splat>"
  and is built by the level-of-detail heightmap loader at
  "/sys/loaders/lodheightmaploader" (jresource/jheightmaploader.h), which a
  script creates and configures (LOD on, five levels, windows and scales).
  Every frame the component hands its grid and height scale to the loader,
  centres levels 0 to 4 on the camera position relative to the terrain
  entity, lets the loader rewrite what moved, and attaches the entity's
  render context with the fog parameters on the node. The mesh is named and
  loaded in the first frame that draws the entity, before the windows move,
  so that first frame already shows them around the camera:

      set c [/sys/servers/entity.newcomponent jheightmapmeshcomponent terrain]
      $c.setheightmapfile "textures:terrain/height.tga"
      $c.setsplatfile "textures:terrain/splat.tga"
      $c.setmaterial1 "textures:terrain/sand.tga"      ;# ... setmaterial4
      $c.setgridscale 2 ; $c.setheightscale 0.25
      $e.addcomponent terrain

  Without the loader or without a camera entity of the render server the
  terrain is not drawn (said once until both are back); without the global
  "fogColor" (written by the sky component at attach) the fog colour is
  (0, 0, 0, 1) (said once).
*/
#pragma once

#include "entity/jrenderablecomponent.h"
#include "kernel/zautoref.h"
#include "kernel/zref.h"
#include "scene/zshapenode.h"
#include "util/zstring.h"

class jHeightmapLoader;
class jRenderServer;

class jHeightmapMeshComponent : public jRenderableComponent {
 public:
  // The loader the component moves.
  static constexpr const char* LoaderPath = "/sys/loaders/lodheightmaploader";

  // Creates "rootnode" (terrain shader, the loader as its mesh loader).
  jHeightmapMeshComponent();
  // Releases the root node.
  ~jHeightmapMeshComponent() override;
  // The base Init, then the mesh usage from the feature set.
  void Init() override;
  // The base attach, the root node on the entity's render context, the "fogColor" handle.
  bool AttachToEntity(jEntity* entity) override;
  // The base detach.
  void DetachFromEntity(jEntity* entity) override;
  // Nothing handled.
  bool HandleMsg(jEntityMsg* msg) override;
  // Names and loads the mesh once, moves and updates the loader, sets the fog and attaches the target.
  void Process(float dt, int pass) override;

  // Sets the heightmap file name.
  void SetHeightmapFile(const char* name) { this->heightmapFile = name; }
  const char* GetHeightmapFile() const { return this->heightmapFile.Get(); }
  // Sets the splat (layer weight) file name.
  void SetSplatFile(const char* name) { this->splatFile = name; }
  const char* GetSplatFile() const { return this->splatFile.Get(); }
  // Sets texture layer `i` (1 to 4) of the node, "DiffMap0" to "DiffMap3".
  void SetMaterial(int i, const char* name);
  // Sets the world units between neighbouring pixels (passed to the loader every frame).
  void SetGridScale(float s) { this->gridScale = s; }
  float GetGridScale() const { return this->gridScale; }
  // Sets the world units per height step (passed to the loader every frame).
  void SetHeightScale(float s) { this->heightScale = s; }
  float GetHeightScale() const { return this->heightScale; }
  // The root node.
  zShapeNode* GetRootNode() const { return this->refRootNode.getunsafe(); }

 private:
  // The camera entity of the first render server, or null.
  jEntity* FindCamera();

  zRef<zShapeNode> refRootNode;
  // The render server FindCamera asks, looked up again only once it is gone.
  zRef<jRenderServer> refRenderServer;
  zAutoRef<jHeightmapLoader> refLoader;
  zString heightmapFile;
  zString splatFile;
  float gridScale;
  float heightScale;
  int fogColorHandle;
  bool loggedNoLoader;
  bool loggedNoCamera;
  bool loggedNoFog;
};
