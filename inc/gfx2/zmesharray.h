/*
  zMeshArray: up to 16 meshes bound as the vertex streams of one draw
  (script class "zmesharray", superclass "zresource"). The blend shape node
  draws a base mesh and its target shapes this way.

      zMeshArray* arr = gfx->NewMeshArray(nullptr);
      arr->SetFilename(0, "meshes:base.zvx2");
      arr->SetUsage(0, zMesh2::WriteOnce);
      arr->SetFilename(1, "meshes:target.zvx2");
      arr->SetUsage(1, zMesh2::WriteOnce);
      if (!arr->Load()) ...       // a stream failed: logged, the array stays Unloaded
      zMesh2* base = arr->GetMeshAt(0);
      ...
      arr->Release();

  The array fetches each stream's mesh from the graphics server by file name
  (so meshes are shared with other users of the same file) and holds one
  count on each. The device class (zD3D9MeshArray) builds one vertex
  declaration over all streams.
*/
#pragma once

#include "gfx2/zmesh2.h"
#include "kernel/zref.h"
#include "resource/zresource.h"
#include "util/zfixedarray.h"
#include "util/zstring.h"

class zMeshArray : public zResource {
 public:
  // The number of streams.
  static const int MaxStreams = 16;

  // 16 empty streams.
  zMeshArray();
  // Unloads a loaded array and releases the meshes it still holds.
  ~zMeshArray() override;

  // Sets a stream's file name (empty: no mesh) and puts the array into state Unloaded.
  virtual void SetFilename(int index, const zString& filename);
  // Sets the usage of a stream's mesh.
  void SetUsage(int index, int usage);
  // The usage of a stream's mesh.
  int GetUsage(int index) const;
  // The file name of a stream.
  const zString& GetFilename(int index) const;
  // The mesh of a stream, or null.
  zMesh2* GetMeshAt(int index) const;

 protected:
  // Fetches and loads every named stream's mesh; Valid only when all of them loaded.
  bool LoadResource() override;
  // Clears the server's current array and releases every mesh; state Unloaded.
  void UnloadResource() override;
  // Releases every mesh the array holds.
  void ReleaseMeshes();

  struct Element {
    int usage = 0;
    zString filename;
    zRef<zMesh2> mesh;
  };
  zFixedArray<Element> elements;
};

// Class-init of "zmesharray".
bool zmesharray_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zmesharray".
void* zmesharray_new();
