// zD3D9Mesh: vertex and index buffers on the graphics device (or in memory
// for ReadOnly usage), their locks, the vertex declaration and device loss.
#include "gfx2/zd3d9mesh.h"

#include <new>

#include "gfx2/zd3d9server.h"
#include "kernel/zkernelserver.h"
#include "platform/zpdevice.h"

Z_IMPLEMENT_CLASS_NOCMDS(zD3D9Mesh, zd3d9mesh, "zmesh2")

zD3D9Mesh::zD3D9Mesh()
    : vertexLockFlags(0),
      indexLockFlags(0),
      vertexBuffer(nullptr),
      indexBuffer(nullptr),
      vertexDeclaration(nullptr),
      privVertexBuffer(nullptr),
      privIndexBuffer(nullptr),
      gfxServer(nullptr) {}

// Runs the same release as the unload path, so a mesh that never reached Loaded still gives up
// whatever buffers it holds.
zD3D9Mesh::~zD3D9Mesh() {
  // Unload here, while this class's UnloadResource still runs.
  if (this->IsLoaded()) this->Unload();
  // Every pointer is set to null after its delete, so running after UnloadResource, which already
  // called DestroyBuffers, deletes nothing twice.
  this->DestroyBuffers();
}

// Looks the server up on every call and does not use the cached gfxServer, so zD3D9MeshArray can
// call it without a mesh. It yields null when there is no server or the server is not a
// zD3D9Server.
zpDevice* zD3D9Mesh::GetServerDevice() {
  zD3D9Server* gfxServer = dynamic_cast<zD3D9Server*>(zGfxServer2::Singleton);
  return gfxServer ? gfxServer->GetDevice() : nullptr;
}

// Uses the server that LoadResource cached, so it yields null before the first load or when no
// zD3D9Server existed at that load.
zpDevice* zD3D9Mesh::LoadDevice() const { return this->gfxServer ? this->gfxServer->GetDevice() : nullptr; }

// Only when both usages are ReadOnly do the buffers live in plain memory, and CreateVertexBuffer
// and CreateIndexBuffer return before touching any device.
bool zD3D9Mesh::CanLoadAsync() const {
  return 0 != (this->vertexUsage & ReadOnly) && 0 != (this->indexUsage & ReadOnly);
}

// Estimates bytes as 4 per vertex float, 2 per 16-bit index and 8 per edge. For example, 100
// vertices of 8 floats plus 300 indices give 3200 + 600 = 3800. A mesh that is not valid reports
// 0.
int zD3D9Mesh::GetByteSize() {
  if (this->IsValid()) {
    return this->numVertices * this->vertexWidth * int(sizeof(float)) + this->numIndices * 2 + this->numEdges * 8;
  }
  return 0;
}

bool zD3D9Mesh::MustDropShaderComponents() {
  // Without a device (a ReadOnly mesh loaded early) nothing is emulated.
  if (!this->LoadDevice()) return false;
  return this->gfxServer->AreVertexShadersEmulated();
}

// WriteOnly picks a dynamic write-only buffer in the default pool, and anything else a write-only
// managed one. SystemDynamic then replaces both choices with dynamic in system memory. With
// emulated vertex shaders and NeedsVertexShader in vertexUsage, write-only is dropped for software
// processing in system memory. For example, WriteOnly|PointSprite under emulation gives
// Dynamic|Points|SoftwareProcessing.
unsigned zD3D9Mesh::ComputeDeviceUsage(int meshUsage, int vertexUsage, bool emulatedVS, int& pool) {
  unsigned d3dUsage;
  if (meshUsage & WriteOnly) {
    d3dUsage = D3DUsageDynamic | D3DUsageWriteOnly;
    pool = PoolDefault;
  } else {
    d3dUsage = D3DUsageWriteOnly;
    pool = PoolManaged;
  }
  if (meshUsage & SystemDynamic) {
    d3dUsage = D3DUsageDynamic;
    pool = PoolSystemMem;
  }
  if (meshUsage & RTPatch) d3dUsage |= D3DUsageRTPatches;
  if (meshUsage & PointSprite) d3dUsage |= D3DUsagePoints;
  if (emulatedVS && (vertexUsage & NeedsVertexShader)) {
    d3dUsage &= ~unsigned(D3DUsageWriteOnly);
    d3dUsage |= D3DUsageSoftwareProcessing;
    pool = PoolSystemMem;
  }
  return d3dUsage;
}

// Requires a positive size and no buffer of either kind yet, so it runs once per load.
void zD3D9Mesh::CreateVertexBuffer() {
  z_assert(this->vertexBufferByteSize > 0);
  z_assert(0 == this->privVertexBuffer);
  z_assert(0 == this->vertexBuffer);

  // A ReadOnly mesh gets a zero-filled array from the nothrow new; on allocation failure the
  // pointer stays null and only the assert reports it.
  if (this->vertexUsage & ReadOnly) {
    this->privVertexBuffer = new (std::nothrow) unsigned char[size_t(this->vertexBufferByteSize)]();
    z_assert(this->privVertexBuffer);
    return;
  }
  zD3D9Server* gfxServer = this->gfxServer;
  z_assert(gfxServer && gfxServer->GetDevice());
  int pool = PoolManaged;
  const unsigned usage =
      ComputeDeviceUsage(this->vertexUsage, this->vertexUsage, gfxServer->AreVertexShadersEmulated(), pool);
  this->vertexBuffer = gfxServer->GetDevice()->CreateVertexBuffer(unsigned(this->vertexBufferByteSize), usage);
  if (!this->vertexBuffer) z_printf("CreateVertexBuffer() failed in zD3D9Mesh\n");
  z_assert(this->vertexBuffer);
  // Vertex locks get no default flag; discard is added only while a load fills the buffer, in
  // LockVertices.
  this->vertexLockFlags = 0;
}

// The index buffer always holds 16-bit indices, matching the 2 bytes per index used by GetByteSize
// and LockIndexRange.
void zD3D9Mesh::CreateIndexBuffer() {
  z_assert(this->indexBufferByteSize > 0);
  z_assert(0 == this->indexBuffer);
  z_assert(0 == this->privIndexBuffer);

  if (this->indexUsage & ReadOnly) {
    this->privIndexBuffer = new (std::nothrow) unsigned char[size_t(this->indexBufferByteSize)]();
    z_assert(this->privIndexBuffer);
    return;
  }
  zD3D9Server* gfxServer = this->gfxServer;
  z_assert(gfxServer && gfxServer->GetDevice());
  int pool = PoolManaged;
  const unsigned usage =
      ComputeDeviceUsage(this->indexUsage, this->vertexUsage, gfxServer->AreVertexShadersEmulated(), pool);
  this->indexBuffer =
      gfxServer->GetDevice()->CreateIndexBuffer(unsigned(this->indexBufferByteSize), usage, zpFormat::Index16);
  if (!this->indexBuffer) z_printf("CreateIndexBuffer failed in zD3D9Mesh\n");
  z_assert(this->indexBuffer);
  // A WriteOnly index buffer discards its contents on every full lock, so each LockIndices must
  // rewrite all indices.
  this->indexLockFlags = (this->indexUsage & WriteOnly) ? unsigned(zpLockDiscard) : 0u;
}

// Frees device buffers, the declaration and the memory copies alike.
void zD3D9Mesh::DestroyBuffers() {
  delete this->vertexBuffer;
  this->vertexBuffer = nullptr;
  delete this->indexBuffer;
  this->indexBuffer = nullptr;
  delete this->vertexDeclaration;
  this->vertexDeclaration = nullptr;
  delete[] this->privVertexBuffer;
  this->privVertexBuffer = nullptr;
  delete[] this->privIndexBuffer;
  this->privIndexBuffer = nullptr;
}

// A device buffer is locked whole, since offset 0 and size 0 cover everything. The mutex guards
// only the lock call itself, not the time until UnlockVertices.
float* zD3D9Mesh::LockVertices() {
  this->LockMutex();
  z_assert(this->vertexBuffer || this->privVertexBuffer);
  float* ptr;
  if (this->vertexBuffer) {
    // The first fill of a load writes every byte: nothing is read or cleared before.
    const unsigned flags = this->vertexLockFlags | (this->fillingBuffers ? unsigned(zpLockDiscard) : 0u);
    void* p = this->vertexBuffer->Lock(0, 0, flags);
    if (!p) z_printf("Lock() on vertex buffer failed in zD3D9Mesh()\n");
    z_assert(p);
    ptr = static_cast<float*>(p);
  } else {
    // The memory copy needs no lock and is handed out as it is.
    ptr = reinterpret_cast<float*>(this->privVertexBuffer);
  }
  this->UnlockMutex();
  return ptr;
}

// This is a no-op for a memory copy. A buffer that is not locked is reported and still gets its
// Unlock call.
void zD3D9Mesh::UnlockVertices() {
  this->LockMutex();
  if (this->vertexBuffer) {
    if (!this->vertexBuffer->IsLocked()) z_printf("Unlock() on vertex buffer failed in zD3D9Mesh\n");
    this->vertexBuffer->Unlock();
  }
  this->UnlockMutex();
}

unsigned short* zD3D9Mesh::LockIndices() {
  this->LockMutex();
  z_assert(this->indexBuffer || this->privIndexBuffer);
  unsigned short* ptr;
  if (this->indexBuffer) {
    // Same rule as the vertex side: indexLockFlags plus discard during the first fill.
    const unsigned flags = this->indexLockFlags | (this->fillingBuffers ? unsigned(zpLockDiscard) : 0u);
    void* p = this->indexBuffer->Lock(0, 0, flags);
    if (!p) z_printf("Lock on index buffer failed in zD3D9Mesh\n");
    z_assert(p);
    ptr = static_cast<unsigned short*>(p);
  } else {
    ptr = reinterpret_cast<unsigned short*>(this->privIndexBuffer);
  }
  this->UnlockMutex();
  return ptr;
}

void zD3D9Mesh::UnlockIndices() {
  this->LockMutex();
  if (this->indexBuffer) {
    if (!this->indexBuffer->IsLocked()) z_printf("Unlock() on index buffer failed in zD3D9Mesh\n");
    this->indexBuffer->Unlock();
  }
  this->UnlockMutex();
}

float* zD3D9Mesh::LockVertexRange(int first, int count) {
  // The test first > numVertices - count keeps first + count from being formed. With 100 vertices,
  // first 90 and count 10 pass, since 90 > 90 is false, while count 11 returns null.
  if (first < 0 || count <= 0 || first > this->numVertices - count) return nullptr;
  // Memory copies and meshes without a device buffer take the base class range lock.
  if (!this->vertexBuffer) return zMesh2::LockVertexRange(first, count);
  const unsigned stride = unsigned(this->vertexWidth) * 4u;
  this->LockMutex();
  // Offset and size are bytes, the vertex width in floats times 4. Flags are 0 because only part
  // of the buffer is rewritten, so discarding would lose the rest.
  void* p = this->vertexBuffer->Lock(unsigned(first) * stride, unsigned(count) * stride, 0);
  if (!p) z_printf("Lock() of vertices %d..%d failed in zD3D9Mesh\n", first, first + count - 1);
  this->UnlockMutex();
  return static_cast<float*>(p);
}

unsigned short* zD3D9Mesh::LockIndexRange(int first, int count) {
  if (first < 0 || count <= 0 || first > this->numIndices - count) return nullptr;
  if (!this->indexBuffer) return zMesh2::LockIndexRange(first, count);
  this->LockMutex();
  // Each index is 2 bytes; for example, indices 10..19 lock bytes 20..39.
  void* p = this->indexBuffer->Lock(unsigned(first) * 2u, unsigned(count) * 2u, 0);
  if (!p) z_printf("Lock() of indices %d..%d failed in zD3D9Mesh\n", first, first + count - 1);
  this->UnlockMutex();
  return static_cast<unsigned short*>(p);
}

// Offsets add up in ascending bit order of the component mask, so the vertex data must be packed
// in that order. Three components of 12, 12 and 8 bytes land at 0, 12 and 24, in a 32-byte vertex.
void zD3D9Mesh::CreateVertexDeclaration() {
  z_assert(0 == this->vertexDeclaration);
  zpDevice* device = this->LoadDevice();
  z_assert2(device, "gfxServer->d3d9Device");

  // Sized for one element per component bit; num counts those actually set.
  zpVertexElement elements[NumVertexComponents];
  int num = 0;
  unsigned offset = 0;
  for (int bit = 0; bit < NumVertexComponents; bit++) {
    const int comp = 1 << bit;
    if (0 == (this->vertexComponentMask & comp)) continue;
    zpVertexElement& e = elements[num++];
    e.stream = 0;
    e.offset = uint16_t(offset);
    e.usageIndex = 0;
    switch (comp) {
      case Coord: e.type = zpDeclType::Float3; e.usage = zpDeclUsage::Position; offset += 12; break;
      case Normal: e.type = zpDeclType::Float3; e.usage = zpDeclUsage::Normal; offset += 12; break;
      case Uv0: e.type = zpDeclType::Float2; e.usage = zpDeclUsage::TexCoord; offset += 8; break;
      case Uv1: e.type = zpDeclType::Float2; e.usage = zpDeclUsage::TexCoord; e.usageIndex = 1; offset += 8; break;
      case Uv2: e.type = zpDeclType::Float2; e.usage = zpDeclUsage::TexCoord; e.usageIndex = 2; offset += 8; break;
      case Uv3: e.type = zpDeclType::Float2; e.usage = zpDeclUsage::TexCoord; e.usageIndex = 3; offset += 8; break;
      case Color: e.type = zpDeclType::Float4; e.usage = zpDeclUsage::Color; offset += 16; break;
      case Tangent: e.type = zpDeclType::Float3; e.usage = zpDeclUsage::Tangent; offset += 12; break;
      case Binormal: e.type = zpDeclType::Float3; e.usage = zpDeclUsage::Binormal; offset += 12; break;
      case Weights: e.type = zpDeclType::Float4; e.usage = zpDeclUsage::BlendWeight; offset += 16; break;
      case JIndices: e.type = zpDeclType::Float4; e.usage = zpDeclUsage::BlendIndices; offset += 16; break;
      case Coord4: e.type = zpDeclType::Float4; e.usage = zpDeclUsage::Position; offset += 16; break;
      default: z_error("Unknown vertex component in vertex component mask");
    }
  }
  this->vertexDeclaration = device->CreateVertexDeclaration(elements, num);
  if (!this->vertexDeclaration) z_printf("CreateVertexDeclaration() failed in zD3D9Mesh\n");
  z_assert(this->vertexDeclaration);
}

// Must start unloaded and without device buffers; on failure everything the base load created goes
// again.
bool zD3D9Mesh::LoadResource() {
  z_assert(!this->IsLoaded());
  z_assert(0 == this->vertexBuffer);
  z_assert(0 == this->indexBuffer);
  // The server is looked up once a load; its device makes the buffers and the declaration.
  this->gfxServer = dynamic_cast<zD3D9Server*>(zGfxServer2::Singleton);
  const bool success = zMesh2::LoadResource();
  if (success) {
    // A mesh in memory alone loads without a device and has no declaration then;
    // one without components has nothing to declare.
    if (this->vertexComponentMask != 0 && (this->vertexBuffer || this->indexBuffer || this->LoadDevice())) {
      this->CreateVertexDeclaration();
    }
  } else {
    this->DestroyBuffers();
  }
  return success;
}

// The base unload runs first, then the buffers and the declaration are released, and the state
// ends at Unloaded.
void zD3D9Mesh::UnloadResource() {
  z_assert(this->IsLoaded());
  zMesh2::UnloadResource();
  this->DestroyBuffers();
  this->SetState(Unloaded);
}

// Only meshes with WriteOnly vertex usage are dropped when the device is lost; the others keep
// their buffers and their state.
void zD3D9Mesh::OnLost() {
  if (this->vertexUsage & WriteOnly) {
    this->UnloadResource();
    this->SetState(Lost);
  }
}

void zD3D9Mesh::OnRestored() {
  if (this->vertexUsage & WriteOnly) {
    // Unloaded comes first because LoadResource asserts the mesh is not loaded.
    this->SetState(Unloaded);
    // A mesh refilled from its file, block or resource loader is whole again and drawn; one
    // without contents comes back Empty for its owner to fill.
    const bool filled = this->LoadResource() && Valid == this->GetState();
    if (!filled) this->SetState(Empty);
  }
}

// The getters require a loaded mesh. A ReadOnly mesh has no device buffers, so null is a legal
// result.
zpVertexBuffer* zD3D9Mesh::GetVertexBuffer() const {
  z_assert(this->IsLoaded());
  return this->vertexBuffer;
}

zpIndexBuffer* zD3D9Mesh::GetIndexBuffer() const {
  z_assert(this->IsLoaded());
  return this->indexBuffer;
}

zpVertexDeclaration* zD3D9Mesh::GetVertexDeclaration() const {
  z_assert(this->IsLoaded());
  return this->vertexDeclaration;
}
