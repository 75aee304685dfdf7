/*
  zInstanceStream: per-instance shader parameters for drawing one mesh many
  times (script class "zinstancestream", superclass "zresource"; a resource
  of type Other made by the graphics server's NewInstanceStream).

  Every instance is a record of floats laid out by a declaration that names
  shader parameters. The declaration is usually built by the shader
  (zShader2::CreateInstanceStreamDeclaration appends the parameters the
  effect marks with the "Instance" annotation):

      zInstanceStream* s = gfx->NewInstanceStream("trees");
      zInstanceStream::Declaration decl;
      shader->CreateInstanceStreamDeclaration(decl);
      s->SetDeclaration(decl);
      s->Load();                                   // offsets and stride
      s->Lock(zInstanceStream::Write);
      s->WriteMatrix44(m); s->WriteFloat4(color);  // one record per instance
      s->Unlock();
      gfx->SetInstanceStream(s);                   // the server draws once per record

  The graphics server reads it inside a draw: Lock(Read), for each of
  GetCount records and each component in declaration order ReadFloat,
  ReadFloat4 or ReadMatrix44, then Unlock. One user locks it at a time.
*/
#pragma once

#include <cstdint>

#include "gfx2/zshaderstate.h"
#include "mathlib/float4.h"
#include "mathlib/matrix44.h"
#include "resource/zresource.h"
#include "util/zarray.h"

class zInstanceStream : public zResource {
 public:
  // Lock flags.
  enum LockFlags : int { Read = 1, Write = 2, Append = 4 };

  // One declared parameter of an instance record.
  struct Component {
    // Float, Float4 or Matrix44.
    zShaderState::Type type = zShaderState::Float;
    // The parameter it sets.
    zShaderState::Param param = zShaderState::InvalidParameter;
    // Position in the record, in floats (computed at load).
    uint16_t offset = 0;
    // Component of `t` for `p`, offset 0.
    Component() {}
    Component(zShaderState::Type t, zShaderState::Param p) : type(t), param(p), offset(0) {}
  };
  // The components of a record, in order.
  typedef zArray<Component> Declaration;

  // Empty, unloaded stream.
  zInstanceStream();
  // Unloads a loaded stream.
  ~zInstanceStream() override;

  // Sets the declaration (only while unloaded; false otherwise).
  bool SetDeclaration(const Declaration& decl);
  // The declaration.
  const Declaration& GetDeclaration() const { return this->streamDecl; }
  // Floats per record (0 until loaded).
  int GetStride() const { return this->streamStride; }
  // Locks with Read, Write or Append flags; the reading cursor (null unless Read).
  float* Lock(int flags);
  // Ends the lock.
  void Unlock();
  // True while locked.
  bool IsLocked() const { return 0 != (this->lockFlags & 0xffff); }
  // Reads one float and advances the cursor.
  float ReadFloat();
  // Reads four floats and advances the cursor.
  const float4& ReadFloat4();
  // Reads sixteen floats and advances the cursor.
  const matrix44& ReadMatrix44();
  // Appends one float (inside a Write or Append lock).
  void WriteFloat(float f);
  // Appends four floats (inside a Write or Append lock).
  void WriteFloat4(const float4& v);
  // Appends sixteen floats (inside a Write or Append lock).
  void WriteMatrix44(const matrix44& m);
  // Number of records: floats held divided by the stride (0 while unloaded).
  int GetCount() const;
  // Bytes of the record storage of a valid stream, else 0.
  int GetByteSize() override;

 protected:
  // Computes offsets and stride; Valid.
  bool LoadResource() override;
  // Empties the records; the server's current stream is cleared when it is this one.
  void UnloadResource() override;

  // Appends `n` floats inside a writing lock.
  void WriteFloats(const float* f, int n);

  Declaration streamDecl;
  int lockFlags;
  int streamStride;
  float* readPtr;
  zArray<float> streamArray;
};

// Class-init of "zinstancestream" (proper name "zInstanceStream", superclass "zresource").
bool zinstancestream_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zinstancestream".
void* zinstancestream_new();
