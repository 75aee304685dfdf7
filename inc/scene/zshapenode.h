/*
  zShapeNode: the basic drawable, one group of one mesh file drawn as an
  indexed triangle list with its material (script class "zshapenode",
  superclass "zmaterialnode").

      shape->SetShader("static");
      shape->SetMesh("meshes:cube.zvx2");
      shape->SetGroupIndex(0);

  The mesh is shared through the resource server under "<file>_<usage>".
  ApplyGeometry binds it once per run of groups, RenderGeometry draws once
  per instance. A shape whose mesh did not load is not drawn.
*/
#pragma once

#include "gfx2/zmesh2.h"
#include "kernel/zautoref.h"
#include "scene/zmaterialnode.h"

class zShapeNode : public zMaterialNode {
 public:
  zShapeNode();
  ~zShapeNode() override;
  // Writes the mesh commands after the material node's.
  bool SaveCmds(zPersistServer* ps) override;
  // Material resources, then the mesh (whose failure is logged); false only when the material fails.
  bool LoadResources() override;
  // Releases material resources and mesh.
  void UnloadResources() override;
  // True.
  bool HasGeometry() const override;
  // Binds the mesh and the group's ranges; false without a valid mesh.
  bool ApplyGeometry(zSceneServer* sceneServer) override;
  // Draws the group; false without a valid mesh.
  bool RenderGeometry(zSceneServer* sceneServer, zRenderContext* renderContext) override;
  // The material's bucket, -1 while the node has no drawable mesh.
  int GetShaderBucketIndex() override;
  // A plain draw for a shape node itself (not a subclass) with a valid mesh and group, a shader and no
  // animators.
  bool GetPlainDraw(PlainDraw& draw) const override;
  // The usage flags the mesh loads with.
  virtual int GetMeshUsage() const;

  // Releases the mesh and sets the file name (asserts a name).
  void SetMesh(const char* name);
  // The mesh file, null when empty.
  const char* GetMesh() const;
  // Sets the drawn mesh group.
  void SetGroupIndex(int i) { this->groupIndex = i; }
  // The drawn mesh group.
  int GetGroupIndex() const { return this->groupIndex; }
  // Sets the usage flags.
  void SetMeshUsage(int usage) { this->meshUsage = usage; }
  // Sets the path of a resource loader object that loads the mesh.
  void SetMeshResourceLoader(const char* path);
  // The loader path when an object exists there, else null.
  const char* GetMeshResourceLoader();
  // The loaded mesh, or null.
  zMesh2* GetMeshResource() const { return this->refMesh.getunsafe(); }

 protected:
  // Finds or loads the shared mesh; false (logged) when it cannot.
  bool LoadMesh();
  // Releases the mesh.
  void UnloadMesh();

  // The mesh and group first: read at every draw, next to the material node's shader.
  zRef<zMesh2> refMesh;
  int groupIndex;
  int meshUsage;
  zString meshName;
  zDynAutoRef<zRoot> refMeshResourceLoader;
};

// Class-init of "zshapenode".
bool zshapenode_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zshapenode".
void* zshapenode_new();
