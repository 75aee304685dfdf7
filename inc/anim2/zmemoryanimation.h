/*
  zMemoryAnimation: the keyframe animation resource that holds all its keys
  in memory (script class "zmemoryanimation", superclass "zanimation").

  It loads from a zanim2 text file or a zax2 binary file, chosen by the file
  name's extension, and samples its curves from one shared array of vector4
  keys. Users get it by name from the animation server:

      zAnimation* anim = zAnimationServer::Instance()->NewMemoryAnimation("anims:a.zanim2");
      if (!anim->IsLoaded()) {
        anim->SetFilename("anims:a.zanim2");
        if (!anim->Load()) { anim->Release(); ... }
      }

  Files are outside input: every count, size and key index is checked against
  the data, and a malformed file fails the load with a log line, leaving the
  resource Unloaded. A zax2 block inside a larger file (a bundle) loads with
  Load(file, offset, length).
*/
#pragma once

#include "anim2/zanimation.h"

class zFile;

class zMemoryAnimation : public zAnimation {
 public:
  // Unloaded, no keys.
  zMemoryAnimation();
  // Unloads a loaded animation first.
  ~zMemoryAnimation() override;

  // Loads a zax2 block of `length` bytes at `offset` of an open file; true on success (state Valid).
  bool Load(zFile* file, int offset, int length) override;
  using zAnimation::Load;
  // Bytes of the key array (16 per key).
  int GetByteSize() override;
  // Writes the values of the group's curves first .. first + num - 1 at a time; returns num.
  int SampleCurves(float time, int groupIndex, int firstCurveIndex, int numCurves, vector4* keyArray) override;

  // Reads a zanim2 text file into groups and keys; false (logged) when it is missing or malformed.
  bool LoadZanim2(const char* filename);
  // Reads a zax2 binary file into groups and keys; false (logged) when it is missing or malformed.
  bool LoadZax2(const char* filename);

  // Number of keys.
  int GetNumKeys() const { return this->keyArray.Size(); }
  // The key at an index of the key array (asserted bounds).
  const vector4& GetKeyAt(int index) const { return this->keyArray[index]; }

  // Largest count of groups, curves or keys a file may announce.
  static constexpr int MaxCount = 1 << 24;

 protected:
  // Reads the file named by the file name (zanim2 or zax2); sets Valid on success.
  bool LoadResource() override;
  // Frees keys and groups and sets the state Unloaded.
  void UnloadResource() override;

 private:
  // Reads a zax2 image of `length` bytes at the file's position; `name` is for messages.
  bool ReadZax2(zFile* file, int length, const char* name);
  // Checks every curve's keys and interpolation against the key array; logs and returns false on the first bad one.
  bool Validate(const char* name);
  // Drops groups and keys after a failed read.
  void Clear();

  zArray<vector4> keyArray;
};

// Class-init of "zmemoryanimation".
bool zmemoryanimation_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zmemoryanimation".
void* zmemoryanimation_new();
