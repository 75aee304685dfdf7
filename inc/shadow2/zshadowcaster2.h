/*
  zShadowCaster2: the base of the resources that turn one group of a shadow
  mesh into a stencil shadow volume on the CPU (script class
  "zshadowcaster2", superclass "zresource"; no script commands).

  A shadow mesh holds every source vertex twice, as four floats: vertex 2v
  with w = 0 (the copy the shadow effect pushes away from the light) and
  2v + 1 with w = 1 (the copy left in place). Its triangle indices and edge
  vertex indices name the w = 0 copies; its edges (face0, face1, vertex0,
  vertex1; 0xffff for a missing face) count faces over the whole mesh.

  The subclasses (zStaticShadowCaster2, zSkinnedShadowCaster2) build that
  mesh in LoadResource, then call InitShadowData; per light the shadow
  server calls SetupShadowVolume and RenderShadowVolume:

      caster->SetMeshGroupIndex(0);
      caster->SetFilename("meshes:box.zvx2");
      caster->Load();
      caster->SetupShadowVolume(light, lightInModelSpace);   // writes the indices, binds the mesh
      caster->RenderShadowVolume();                          // inside the shadow effect's pass

  A face is "lit" when the light is behind its plane (point light:
  normal . (point - light position) > 0; directional: normal . z axis > 0);
  lit faces make the far cap and orient the side quads of their silhouette
  edges. The lit flags are recomputed only when the light type changes or
  its model-space vector moves by more than 0.001 in some component.

  Meshes come from files, so everything a file decides is checked: a group
  outside the mesh, a group whose index count is no multiple of 3 and
  shadow meshes whose doubled vertex indices would not fit 16 bits are
  refused (InitShadowData fails with a log line); edges naming faces outside
  the group are skipped. The index buffer ("<file>_ib", shared by the
  casters of a file) holds 4 indices per mesh index, or 6 per edge plus 1
  per index when open edges need more; a volume that would still outgrow it
  is cut off (logged once).
*/
#pragma once

#include <vector>

#include "gfx2/zlight.h"
#include "gfx2/zmesh2.h"
#include "kernel/zref.h"
#include "mathlib/matrix44.h"
#include "mathlib/vector3.h"
#include "resource/zresource.h"

class zShadowCaster2 : public zResource {
 public:
  // One triangle of the caster's group.
  struct Face {
    vector3 normal;
    vector3 point;
    bool lit = false;
  };

  // Source meshes with more vertices than this cannot be doubled into 16-bit indices.
  static constexpr int MaxSourceVertices = 32768;
  // The light type remembered before the first lit test (no light type).
  static constexpr int NoLightType = 4;

  // Unloaded, group 0, no light remembered.
  zShadowCaster2();
  // Releases the shadow data when still held.
  ~zShadowCaster2() override;

  // Writes the volume's indices for a light (model-space light matrix) and binds the meshes; base nothing.
  virtual void SetupShadowVolume(const zLight& light, const matrix44& lightMatrix);
  // Draws the bound volume inside the shadow effect's pass; base nothing.
  virtual void RenderShadowVolume();

  // Sets the mesh group the caster is built from (before loading).
  void SetMeshGroupIndex(int i) { this->meshGroupIndex = i; }
  // The mesh group the caster is built from.
  int GetMeshGroupIndex() const { return this->meshGroupIndex; }
  // The number of indices the last writing pass wrote.
  int GetNumDrawIndices() const { return this->drawNumIndices; }
  // The number of faces of the group.
  int GetNumFaces() const { return (int)this->faces.size(); }
  // A face of the group (asserted index).
  const Face& GetFaceAt(int i) const;
  // The number of times the lit flags were computed (for tests and statistics).
  int GetNumLitUpdates() const { return this->numLitUpdates; }
  // The dynamic index buffer, or null.
  zMesh2* GetIndexBuffer() const { return this->refIndexBuffer.getunsafe(); }
  // The capacity of the index buffer in indices.
  int GetIndexCapacity() const { return this->indexCapacity; }

  // Checks a shadow mesh and a group index for use as a caster (logged with `who`); true when usable.
  static bool CheckShadowMesh(zMesh2* mesh, int groupIndex, const char* who);

 protected:
  // Sizes the faces, computes them and gets the shared index buffer ("<file>_ib"); false (logged) on a bad mesh.
  bool InitShadowData(zMesh2* mesh);
  // Empties the faces and releases the index buffer.
  void ReleaseShadowData();
  // Recomputes every face's normal and first point from the mesh's current positions.
  void UpdateFaceNormalsAndPoints(zMesh2* mesh);
  // Recomputes the faces from `numVertices` vertices of `width` floats that stand for the mesh's vertices
  // from `firstVertex` on, and the group's triangle indices; a triangle naming another vertex gets zeroes.
  void ComputeFaces(const float* vertices, int width, int firstVertex, int numVertices,
                    const unsigned short* groupIndices);
  // True (and remembers the light) when the lit flags are out of date.
  bool LightChanged(const zLight& light, const matrix44& lightMatrix);
  // Recomputes every face's lit flag; spot lights are treated as point lights (logged once).
  void UpdateFaceLitFlags(const zLight& light, const matrix44& lightMatrix);
  // Starts a writing pass: locks the index buffer and the mesh's indices and edges.
  void BeginWriteIndices(zMesh2* mesh);
  // Starts a writing pass into `target` (room for GetIndexCapacity() indices) instead of the index buffer.
  void BeginWriteIndices(zMesh2* mesh, unsigned short* target);
  // Appends a side quad for every silhouette and open edge of the group.
  void WriteSideIndices();
  // Appends the cap of the unlit faces (true, w = 1 copies) or of the lit faces (false, w = 0 copies).
  void WriteCapIndices(bool unlitCap);
  // Ends the writing pass: unlocks everything and fixes the draw count.
  void EndWriteIndices();
  // Fills the index buffer with `count` indices written before (at most its capacity) and fixes the draw count.
  void PutIndices(const unsigned short* indices, int count);
  // Binds the shadow mesh, the index buffer and the ranges of the last writing pass.
  void BindVolume(zMesh2* mesh);
  // Appends three indices when they fit into the buffer.
  void Append3(unsigned short a, unsigned short b, unsigned short c);

  zRef<zMesh2> refIndexBuffer;
  std::vector<Face> faces;
  int meshGroupIndex;
  int lightType;
  vector3 lightVector;
  unsigned short* indexBufferStart;
  unsigned short* indexBufferCurrent;
  bool writingToMemory;  // the writing pass goes to the caller's memory, not to the locked index buffer
  int indexCapacity;
  int drawNumIndices;
  int numLitUpdates;
  zMesh2* srcMesh;
  unsigned short* srcIndices;
  zMesh2::Edge* srcEdges;
  bool loggedOverflow;
  bool loggedSpot;
  bool loggedBadEdge;
};

// Class-init of "zshadowcaster2".
bool zshadowcaster2_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zshadowcaster2".
void* zshadowcaster2_new();
