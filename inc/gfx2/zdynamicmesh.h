/*
  zDynamicMesh: streams geometry rebuilt every frame through one large
  write-only mesh.

  The user asks for a write pointer, fills vertices (and indices), and when
  the buffer is full swaps it, which draws what was written and hands out
  the buffer again; the end operation draws the rest. Meshes of the same
  configuration are shared through the resource server under a name made
  of the configuration ("dyn_abf": Coord, Normal, Uv0, non-indexed), so
  that every user of a configuration draws through the same buffer. The
  mesh holds 49,152 vertices and, when indexed, 16,384 16-bit indices.

      zDynamicMesh dyn;
      dyn.Initialize(zGfxServer2::TriangleList, zMesh2::Coord | zMesh2::Uv0, 0, false, true);
      gfx->SetShader(shader);            // shader and transforms first
      float* v; int maxVerts;
      dyn.BeginNonIndexed(v, maxVerts);
      ... write; when full: dyn.SwapNonIndexed(numWritten, v);
      dyn.EndNonIndexed(numWritten);

  Drawing goes through the graphics server's DrawNS/DrawIndexedNS inside
  the shader pass the caller began; the current shader is not touched.
  Callers swap before the buffer is full: the written counts are trusted.
*/
#pragma once

#include "gfx2/zgfxserver2.h"
#include "gfx2/zmesh2.h"
#include "kernel/zref.h"
#include "util/zstring.h"

class zDynamicMesh {
 public:
  enum {
    NumVertices = 0xC000,  // vertices of the shared buffer
    NumIndices = 0x4000,   // 16-bit indices of an indexed buffer
  };

  // Indexed, TriangleList, no mesh.
  zDynamicMesh();
  // Releases the mesh.
  ~zDynamicMesh();
  zDynamicMesh(const zDynamicMesh&) = delete;
  zDynamicMesh& operator=(const zDynamicMesh&) = delete;

  // Takes (shared: by configuration name) and loads the mesh; always true.
  bool Initialize(zGfxServer2::PrimitiveType primType, int vertexComponents, int usageFlags, bool indexedRendering,
                  bool shared);
  // True when a mesh is held and loaded.
  bool IsValid() const;
  // The held mesh, or null.
  zMesh2* GetMesh() const { return this->refMesh.getunsafe(); }
  // The primitive type used for drawing.
  zGfxServer2::PrimitiveType GetPrimitiveType() const { return this->primitiveType; }
  // True for indexed rendering.
  bool IsIndexed() const { return this->indexedRendering; }

  // Binds the mesh and locks vertices and indices (asserts indexed rendering).
  void BeginIndexed(float*& vertexPointer, unsigned short*& indexPointer, int& maxNumVertices, int& maxNumIndices);
  // Draws what was written and locks the buffers again.
  void SwapIndexed(int numVertices, int numIndices, float*& vertexPointer, unsigned short*& indexPointer);
  // Draws what was written (also nothing) and unbinds the mesh.
  void EndIndexed(int numVertices, int numIndices);
  // Binds the mesh and locks its vertices (asserts non-indexed rendering).
  void BeginNonIndexed(float*& vertexPointer, int& maxNumVertices);
  // Draws what was written and locks the vertices again.
  void SwapNonIndexed(int numVertices, float*& vertexPointer);
  // Draws what was written, when anything was, and unbinds the mesh.
  void EndNonIndexed(int numVertices);

  // The shared mesh name of a configuration ("dyn_" and one letter per property).
  static zString MakeSharedName(int vertexComponents, int usageFlags, bool indexedRendering);

 private:
  // Asserts that the counts handed to Swap or End fit the mesh.
  void CheckCounts(int numVertices, int numIndices) const;
  bool indexedRendering;
  zRef<zMesh2> refMesh;
  zGfxServer2::PrimitiveType primitiveType;
};
