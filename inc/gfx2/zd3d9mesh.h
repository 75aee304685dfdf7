/*
  zD3D9Mesh: the mesh of the Direct3D 9 graphics server (script class
  "zd3d9mesh", superclass "zmesh2"), made by zD3D9Server::NewMesh.

  It places the vertex and index buffers on the graphics device
  (platform/zpdevice.h; write-once buffers live on the device alone), or in
  plain memory for ReadOnly usage: such a mesh needs no device at all, so it
  loads before the display opens (and cannot be drawn). It also builds the
  vertex declaration of its components in stream 0, whose elements feed the
  shader attributes of zpAttribLocation.

  The graphics server draws with:
      mesh->GetVertexBuffer();        // zpVertexBuffer*, stride GetVertexWidth() * 4 bytes
      mesh->GetIndexBuffer();         // zpIndexBuffer* of 16-bit indices
      mesh->GetVertexDeclaration();   // zpVertexDeclaration*
  (each asserts a loaded mesh and answers null for ReadOnly buffers).

  Only WriteOnly meshes (dynamic, default-pool buffers) react to device
  loss: they unload on OnLost and load again on OnRestored; a mesh that its
  file or resource loader filled again is Valid, any other comes back Empty.
*/
#pragma once

#include "gfx2/zmesh2.h"

class zpDevice;
class zpIndexBuffer;
class zpVertexBuffer;
class zpVertexDeclaration;

class zD3D9Mesh : public zMesh2 {
 public:
  // Direct3D 9 usage bits the buffers are created with.
  enum DeviceUsage : unsigned {
    D3DUsageSoftwareProcessing = 0x10,
    D3DUsageWriteOnly = 0x8,
    D3DUsagePoints = 0x40,
    D3DUsageRTPatches = 0x80,
    D3DUsageDynamic = 0x200,
  };
  // Direct3D 9 memory pools (kept for the log; the device layer has one kind of buffer).
  enum DevicePool : int { PoolDefault = 0, PoolManaged = 1, PoolSystemMem = 2 };

  // No buffers.
  zD3D9Mesh();
  // Unloads a loaded mesh.
  ~zD3D9Mesh() override;

  // True only for a mesh that lives in memory alone: device buffers are made on the device's thread.
  bool CanLoadAsync() const override;
  // Valid mesh: vertices x width x 4 + indices x 2 + edges x 8; else 0.
  int GetByteSize() override;

  // Locks the whole vertex buffer (device or memory).
  float* LockVertices() override;
  // Unlocks the vertex buffer.
  void UnlockVertices() override;
  // Locks the whole index buffer (device or memory).
  unsigned short* LockIndices() override;
  // Unlocks the index buffer.
  void UnlockIndices() override;
  // Locks a range of the vertex buffer without discarding the rest; null for a range outside it.
  float* LockVertexRange(int first, int count) override;
  // Locks a range of the index buffer without discarding the rest; null for a range outside it.
  unsigned short* LockIndexRange(int first, int count) override;
  // Creates the vertex buffer on the device, or in memory for ReadOnly usage.
  void CreateVertexBuffer() override;
  // Creates the 16-bit index buffer on the device, or in memory for ReadOnly usage.
  void CreateIndexBuffer() override;
  // Releases the vertex and index buffers after a failed load.
  void DestroyBuffers() override;

  // The device vertex buffer (asserts a loaded mesh; null for ReadOnly).
  zpVertexBuffer* GetVertexBuffer() const;
  // The device index buffer (asserts a loaded mesh; null for ReadOnly).
  zpIndexBuffer* GetIndexBuffer() const;
  // The vertex declaration (asserts a loaded mesh; null when made without a device).
  zpVertexDeclaration* GetVertexDeclaration() const;
  // The lock flags of the vertex buffer (0).
  unsigned GetVertexLockFlags() const { return this->vertexLockFlags; }
  // The lock flags of the index buffer (0, or discard for WriteOnly).
  unsigned GetIndexLockFlags() const { return this->indexLockFlags; }
  // Device usage and pool of a buffer with `meshUsage`; software processing when `emulatedVS` and vertexUsage needs shaders.
  static unsigned ComputeDeviceUsage(int meshUsage, int vertexUsage, bool emulatedVS, int& pool);
  // The device of the graphics server, or null (no Direct3D 9 server, or its display closed).
  static zpDevice* GetServerDevice();

 protected:
  // The zMesh2 load, then the vertex declaration.
  bool LoadResource() override;
  // The zMesh2 unload, then releases the buffers and the declaration.
  void UnloadResource() override;
  // WriteOnly meshes unload and become Lost.
  void OnLost() override;
  // WriteOnly meshes load again: Valid when their file or loader refilled them, else Empty.
  void OnRestored() override;
  // True when the server emulates vertex shaders.
  bool MustDropShaderComponents() override;
  // Builds the stream 0 declaration of the vertex components.
  void CreateVertexDeclaration();
  // The device of the server the current load looked up, or null.
  zpDevice* LoadDevice() const;

  unsigned vertexLockFlags;
  unsigned indexLockFlags;
  zpVertexBuffer* vertexBuffer;
  zpIndexBuffer* indexBuffer;
  zpVertexDeclaration* vertexDeclaration;
  unsigned char* privVertexBuffer;
  unsigned char* privIndexBuffer;
  class zD3D9Server* gfxServer;  // the graphics server, looked up at the start of each load
};

// Class-init of "zd3d9mesh".
bool zd3d9mesh_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zd3d9mesh".
void* zd3d9mesh_new();
