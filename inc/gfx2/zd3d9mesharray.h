/*
  zD3D9MeshArray: the mesh array of the Direct3D 9 graphics server (script
  class "zd3d9mesharray", superclass "zmesharray"), made by
  zD3D9Server::NewMeshArray.

  On top of loading the stream meshes it builds one vertex declaration over
  all streams. Usage indices count per usage over the whole declaration, so
  a base mesh in stream 0 and targets in streams 1 and 2 (each Coord and
  Normal) give POSITION0/NORMAL0, POSITION1/NORMAL1 and POSITION2/NORMAL2;
  texture coordinates get elements in stream 0 only (elsewhere they still
  take their 8 bytes). The graphics server draws with:
      arr->GetVertexDeclaration();                       // asserts one exists
      static_cast<zD3D9Mesh*>(arr->GetMeshAt(i))->GetVertexBuffer();   // per stream
      arr->GetIndexBuffer();                             // stream 0's, or null
*/
#pragma once

#include "gfx2/zmesharray.h"

class zpIndexBuffer;
class zpVertexDeclaration;

class zD3D9MeshArray : public zMeshArray {
 public:
  // No declaration.
  zD3D9MeshArray();
  // Unloads a loaded array.
  ~zD3D9MeshArray() override;

  // The declaration over all streams (asserts that it exists).
  zpVertexDeclaration* GetVertexDeclaration() const;
  // The index buffer of stream 0's mesh, or null when stream 0 has none.
  zpIndexBuffer* GetIndexBuffer() const;

 protected:
  // The zMeshArray load, then the declaration.
  bool LoadResource() override;
  // Releases the declaration, then the zMeshArray unload.
  void UnloadResource() override;
  // Builds the declaration over the streams that hold a mesh.
  void CreateVertexDeclaration();

  zpVertexDeclaration* vertexDeclaration;
};

// Class-init of "zd3d9mesharray".
bool zd3d9mesharray_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zd3d9mesharray".
void* zd3d9mesharray_new();
