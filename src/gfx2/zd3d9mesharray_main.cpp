// zD3D9MeshArray: one vertex declaration over the streams of a mesh array.
#include "gfx2/zd3d9mesharray.h"

#include "gfx2/zd3d9mesh.h"
#include "kernel/zkernelserver.h"
#include "platform/zpdevice.h"

Z_IMPLEMENT_CLASS_NOCMDS(zD3D9MeshArray, zd3d9mesharray, "zmesharray")

zD3D9MeshArray::zD3D9MeshArray() : vertexDeclaration(nullptr) {}

// delete on a null declaration does nothing, so this also holds when Unload already released it.
zD3D9MeshArray::~zD3D9MeshArray() {
  if (this->IsLoaded()) this->Unload();
  delete this->vertexDeclaration;
  this->vertexDeclaration = nullptr;
}

bool zD3D9MeshArray::LoadResource() {
  // SetFilename puts a loaded array back to Unloaded without releasing anything: the
  // declaration of that earlier load is stale now (its streams may change), so it goes.
  delete this->vertexDeclaration;
  this->vertexDeclaration = nullptr;
  z_assert(0 == this->vertexDeclaration);
  // When the base load fails no declaration exists, and GetVertexDeclaration would assert.
  if (!zMeshArray::LoadResource()) return false;
  this->CreateVertexDeclaration();
  return true;
}

// The declaration is released before the base unload, while the stream meshes are still at hand.
void zD3D9MeshArray::UnloadResource() {
  delete this->vertexDeclaration;
  this->vertexDeclaration = nullptr;
  zMeshArray::UnloadResource();
}

void zD3D9MeshArray::CreateVertexDeclaration() {
  z_assert(0 == this->vertexDeclaration);
  // The array caches no server, so the device comes from the current server on each call.
  zpDevice* device = zD3D9Mesh::GetServerDevice();
  z_assert2(device, "gfxServer && gfxServer->d3d9Device");

  // One usage-index counter per usage over the whole declaration.
  int usageCounter[16] = {};
  // Room for every component of every stream; num counts the elements actually filled.
  zpVertexElement elements[MaxStreams * zMesh2::NumVertexComponents];
  int num = 0;
  for (int stream = 0; stream < MaxStreams; stream++) {
    zMesh2* mesh = this->GetMeshAt(stream);
    if (!mesh) continue;
    const int mask = mesh->GetVertexComponents();
    // Offsets restart at 0 in each stream, since each mesh is its own vertex buffer.
    unsigned offset = 0;
    for (int bit = 0; bit < zMesh2::NumVertexComponents - 1; bit++) {  // Coord4 is not streamed
      const int comp = 1 << bit;
      if (0 == (mask & comp)) continue;
      zpDeclType type;
      zpDeclUsage usage;
      int usageIndex = -1;  // -1: next counter of the usage
      unsigned bytes;
      switch (comp) {
        case zMesh2::Coord: type = zpDeclType::Float3; usage = zpDeclUsage::Position; bytes = 12; break;
        case zMesh2::Normal: type = zpDeclType::Float3; usage = zpDeclUsage::Normal; bytes = 12; break;
        case zMesh2::Uv0: type = zpDeclType::Float2; usage = zpDeclUsage::TexCoord; usageIndex = 0; bytes = 8; break;
        case zMesh2::Uv1: type = zpDeclType::Float2; usage = zpDeclUsage::TexCoord; usageIndex = 1; bytes = 8; break;
        case zMesh2::Uv2: type = zpDeclType::Float2; usage = zpDeclUsage::TexCoord; usageIndex = 2; bytes = 8; break;
        case zMesh2::Uv3: type = zpDeclType::Float2; usage = zpDeclUsage::TexCoord; usageIndex = 3; bytes = 8; break;
        case zMesh2::Color: type = zpDeclType::Float4; usage = zpDeclUsage::Color; bytes = 16; break;
        case zMesh2::Tangent: type = zpDeclType::Float3; usage = zpDeclUsage::Tangent; bytes = 12; break;
        case zMesh2::Binormal: type = zpDeclType::Float3; usage = zpDeclUsage::Binormal; bytes = 12; break;
        case zMesh2::Weights: type = zpDeclType::Float4; usage = zpDeclUsage::BlendWeight; bytes = 16; break;
        case zMesh2::JIndices: type = zpDeclType::Float4; usage = zpDeclUsage::BlendIndices; bytes = 16; break;
        default: z_error("Unknown vertex component in vertex component mask");
      }
      // Texture coordinates are fed from stream 0 only; elsewhere they just take their bytes.
      const bool emit = usage != zpDeclUsage::TexCoord || stream == 0;
      if (emit) {
        zpVertexElement& e = elements[num++];
        e.stream = uint16_t(stream);
        e.offset = uint16_t(offset);
        e.type = type;
        e.usage = usage;
        e.usageIndex = uint8_t(usageIndex >= 0 ? usageIndex : usageCounter[int(usage)]++);
      }
      // The offset advances even for a skipped element, so later components of the same stream
      // keep their byte positions.
      offset += bytes;
    }
  }
  this->vertexDeclaration = device->CreateVertexDeclaration(elements, num);
  if (!this->vertexDeclaration) z_printf("CreateVertexDeclaration() failed in zD3D9MeshArray\n");
  z_assert(this->vertexDeclaration);
}

// Valid only after a successful LoadResource.
zpVertexDeclaration* zD3D9MeshArray::GetVertexDeclaration() const {
  z_assert(this->vertexDeclaration);
  return this->vertexDeclaration;
}

// The index buffer comes from the mesh at stream 0. It is null when that slot is empty or not a
// zD3D9Mesh, and that mesh's getter asserts it is loaded.
zpIndexBuffer* zD3D9MeshArray::GetIndexBuffer() const {
  zD3D9Mesh* mesh = dynamic_cast<zD3D9Mesh*>(this->GetMeshAt(0));
  return mesh ? mesh->GetIndexBuffer() : nullptr;
}
