/*
  zBlendShapeNode: a morph target mesh (script class "zblendshapenode",
  superclass "zmaterialnode"). Up to seven meshes of one topology are bound
  as the vertex streams of one mesh array; the vertex shader blends them
  with one weight per shape (VertexStreams, VertexWeights1, VertexWeights2).

      node->SetShader("blendshape");
      node->SetMeshAt(0, "meshes:face_rest.zvx2");
      node->SetMeshAt(1, "meshes:face_smile.zvx2");
      node->SetWeightAt(0, 0.5f);
      node->SetWeightAt(1, 0.5f);

  Blend shape animators (type 3) listed on the node write the weights while
  it draws. Changing a mesh name or the group index reloads the array at the
  next resource pass. A node whose meshes did not load, whose shape 0 has no
  mesh, or whose group the meshes lack is not drawn.
*/
#pragma once

#include "gfx2/zmesharray.h"
#include "mathlib/bbox3.h"
#include "scene/zmaterialnode.h"
#include "util/zfixedarray.h"
#include "util/zstring.h"

class zBlendShapeNode : public zMaterialNode {
 public:
  // The number of shape slots.
  static const int MaxShapes = 7;

  // No shapes, group 0.
  zBlendShapeNode();
  // Releases the mesh array.
  ~zBlendShapeNode() override;
  // Writes setgroupindex, then per shape setmeshat, setlocalboxat (when not zero) and setweightat.
  bool SaveCmds(zPersistServer* ps) override;
  // Material resources, then the mesh array; true only when both are valid.
  bool LoadResources() override;
  // Releases material resources and the mesh array.
  void UnloadResources() override;
  // True.
  bool HasGeometry() const override;
  // Binds the mesh array and the group's ranges; false when the node cannot be drawn.
  bool ApplyGeometry(zSceneServer* sceneServer) override;
  // Runs the blend shape animators, sets the weights on the current shader and draws.
  bool RenderGeometry(zSceneServer* sceneServer, zRenderContext* renderContext) override;
  // The material's bucket, -1 while the node has nothing to draw.
  int GetShaderBucketIndex() override;
  // WriteOnce | NeedsVertexShader (129).
  virtual int GetMeshUsage() const;

  // Sets a shape's mesh file (null or empty: none); asserts the index.
  void SetMeshAt(int index, const char* name);
  // A shape's mesh file ("" when none).
  const char* GetMeshAt(int index) const { return this->shapes[index].meshName.Get() ? this->shapes[index].meshName.Get() : ""; }
  // One more than the highest shape with a mesh name.
  int GetNumShapes() const { return this->numShapes; }
  // Sets the drawn mesh group; a change reloads the array.
  void SetGroupIndex(int i);
  // The drawn mesh group.
  int GetGroupIndex() const { return this->groupIndex; }
  // Sets a shape's box from centre and extents.
  void SetLocalBoxAt(int index, const bbox3& box) { this->shapes[index].localBox = box; }
  // A shape's box.
  const bbox3& GetLocalBoxAt(int index) const { return this->shapes[index].localBox; }
  // Sets a shape's weight.
  void SetWeightAt(int index, float w) { this->shapes[index].weight = w; }
  // A shape's weight.
  float GetWeightAt(int index) const { return this->shapes[index].weight; }
  // The mesh array, or null.
  zMeshArray* GetMeshArray() const { return this->refMeshArray.getunsafe(); }

 private:
  // True when the array is valid, shape 0's mesh has indices and every loaded mesh has the group.
  bool CanDraw() const;

  struct Shape {
    zString meshName;
    bbox3 localBox;
    float weight = 0.0f;
  };
  int numShapes;
  int groupIndex;
  zFixedArray<Shape> shapes;
  zRef<zMeshArray> refMeshArray;
  bool loggedNoShader;
};

// Class-init of "zblendshapenode".
bool zblendshapenode_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zblendshapenode".
void* zblendshapenode_new();
