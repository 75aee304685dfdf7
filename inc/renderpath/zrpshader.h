/*
  zRpShader: a render path shader, a named alias for an effect file. The
  position of the entry in the render path's shader list is its bucket
  index: the scene server sorts the shapes that use the shader into that
  bucket, and the sequences that name the alias draw it.

      zRpShader s;
      s.SetName("static");
      s.SetFilename("shaders:static.fx");
      renderPath.AddShader(s);           // loads the effect, sets the bucket index
      zShader2* shd = renderPath.GetShader(0).GetShader();

  A copy shares the loaded shader and holds its own reference to it.
*/
#pragma once

#include "gfx2/zshader2.h"
#include "kernel/zref.h"
#include "util/zstring.h"

class zRpShader {
 public:
  // No name, no file, bucket -1, no shader.
  zRpShader();
  // Shares the source's shader (one more reference).
  zRpShader(const zRpShader& rhs);
  // Releases the shader.
  ~zRpShader();
  // Copies the fields and shares the source's shader.
  zRpShader& operator=(const zRpShader& rhs);

  // Sets the alias.
  void SetName(const char* n) { this->name = n; }
  // The alias.
  const zString& GetName() const { return this->name; }
  // Sets the effect file.
  void SetFilename(const char* n) { this->filename = n; }
  // The effect file.
  const zString& GetFilename() const { return this->filename; }
  // Sets the bucket index (the render path does this when adding the entry).
  void SetBucketIndex(int i) { this->bucketIndex = i; }
  // The bucket index, -1 before the entry was added to a path.
  int GetBucketIndex() const { return this->bucketIndex; }
  // Loads the effect through the graphics server; false (logged) when it cannot be loaded.
  bool Validate();
  // Why the last Validate failed, naming the effect file ("" when it did not fail).
  const zString& GetError() const { return this->error; }
  // The loaded shader, or null.
  zShader2* GetShader() const { return this->refShader.getunsafe(); }

 private:
  // Drops the shader reference.
  void ReleaseShader();

  zString name;
  zString filename;
  zString error;
  int bucketIndex;
  zRef<zShader2> refShader;
};
