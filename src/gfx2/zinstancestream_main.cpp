// zInstanceStream: per-instance shader parameter records.
#include "gfx2/zinstancestream.h"

#include "gfx2/zgfxserver2.h"
#include "kernel/zkernelserver.h"

// Every read and write below treats a float4 as four packed floats and a matrix44 as sixteen, so
// these checks stop the build if either type has padding.
Z_IMPLEMENT_CLASS_NOCMDS(zInstanceStream, zinstancestream, "zresource")

static_assert(sizeof(float4) == 4 * sizeof(float), "float4 must be four packed floats");
static_assert(sizeof(matrix44) == 16 * sizeof(float), "matrix44 must be sixteen packed floats");

zInstanceStream::zInstanceStream()
    : streamDecl(0, 4), lockFlags(0), streamStride(0), readPtr(nullptr), streamArray(0, 128) {
  this->streamArray.SetFlags(zArray<float>::DoubleGrowSize);
}

zInstanceStream::~zInstanceStream() {
  if (this->IsLoaded()) this->Unload();
}

// Component offsets and the record stride are worked out from the declaration in LoadResource, so
// the declaration can only be replaced while the stream is unloaded.
bool zInstanceStream::SetDeclaration(const Declaration& decl) {
  if (!this->IsUnloaded()) {
    z_printf("zInstanceStream: the declaration of a loaded stream cannot change\n");
    return false;
  }
  this->streamDecl.Clear();
  for (const Component& c : decl) this->streamDecl.Append(c);
  return true;
}

bool zInstanceStream::LoadResource() {
  z_assert(this->IsUnloaded());
  z_assert(this->streamDecl.Size() > 0);
  z_assert(!this->IsLocked());
  z_assert(0 == this->readPtr);
  z_assert(this->streamArray.Empty());
  int stride = 0;
  for (int i = 0; i < this->streamDecl.Size(); i++) {
    Component& c = this->streamDecl[i];
    // Offsets and the stride count floats, not bytes. For example, the declaration Float4,
    // Matrix44, Float gives offsets 0, 4 and 20 and a stride of 21.
    c.offset = uint16_t(stride);
    switch (c.type) {
      case zShaderState::Float: stride += 1; break;
      case zShaderState::Float4: stride += 4; break;
      case zShaderState::Matrix44: stride += 16; break;
      default: z_error("zInstanceStream: Invalid data type in stream declaration!");
    }
  }
  this->streamStride = stride;
  this->SetState(Valid);
  return true;
}

void zInstanceStream::UnloadResource() {
  z_assert(!this->IsUnloaded());
  z_assert(!this->IsLocked());
  z_assert(0 == this->readPtr);
  zGfxServer2* gfx = dynamic_cast<zGfxServer2*>(kernelServer->Lookup("/sys/servers/gfx"));
  // If the graphics server still has this stream set as its current one, it is cleared before the
  // data is freed.
  if (gfx && gfx->GetInstanceStream() == this) gfx->SetInstanceStream(nullptr);
  this->streamArray.Reset();
  this->streamStride = 0;
  this->SetState(Unloaded);
}

float* zInstanceStream::Lock(int flags) {
  z_assert(!this->IsLocked());
  z_assert(0 != flags);
  z_assert(0 == this->readPtr);
  z_assert(this->IsValid());
  // Write wins when both Write and Read are set: the stream is emptied and a null pointer is
  // returned. Only a Read lock sets the read cursor.
  if (flags & Write) {
    this->streamArray.Reset();
  } else if (flags & Read) {
    z_assert(0 == (flags & Append));
    this->readPtr = this->streamArray.Begin();
  }
  this->lockFlags = flags;
  return this->readPtr;
}

void zInstanceStream::Unlock() {
  z_assert(this->IsLocked());
  // A reader may stop early, but the cursor must never have moved past the end of the stored
  // floats.
  if (this->lockFlags & Read) z_assert(this->readPtr <= this->streamArray.End());
  this->readPtr = nullptr;
  this->lockFlags = 0;
}

float zInstanceStream::ReadFloat() {
  z_assert(this->readPtr && this->readPtr + 1 <= this->streamArray.End());
  return *this->readPtr++;
}

const float4& zInstanceStream::ReadFloat4() {
  z_assert(this->readPtr && this->readPtr + 4 <= this->streamArray.End());
  // The returned reference points into the stream's own storage, so it is valid only until the
  // array is next reset or grown.
  const float4* v = reinterpret_cast<const float4*>(this->readPtr);
  this->readPtr += 4;
  return *v;
}

const matrix44& zInstanceStream::ReadMatrix44() {
  z_assert(this->readPtr && this->readPtr + 16 <= this->streamArray.End());
  const matrix44* m = reinterpret_cast<const matrix44*>(this->readPtr);
  this->readPtr += 16;
  return *m;
}

void zInstanceStream::WriteFloats(const float* f, int n) {
  z_assert(this->IsLocked() && (this->lockFlags & (Write | Append)));
  // Floats are always appended, so a Write lock starts from an empty stream (Lock resets it),
  // while an Append lock adds to what is already stored.
  for (int i = 0; i < n; i++) this->streamArray.Append(f[i]);
}

void zInstanceStream::WriteFloat(float f) { this->WriteFloats(&f, 1); }

void zInstanceStream::WriteFloat4(const float4& v) { this->WriteFloats(&v.x, 4); }

void zInstanceStream::WriteMatrix44(const matrix44& m) { this->WriteFloats(&m.m[0][0], 16); }

int zInstanceStream::GetCount() const {
  if (this->streamStride <= 0) return 0;
  // A trailing partial record is not counted. For example, 45 floats with a stride of 21 give a
  // count of 2.
  return this->streamArray.Size() / this->streamStride;
}

int zInstanceStream::GetByteSize() {
  if (!this->IsValid()) return 0;
  // The size reported is the allocated capacity in bytes, four per float, not the number of floats
  // in use.
  return this->streamArray.AllocSize() * 4;
}
