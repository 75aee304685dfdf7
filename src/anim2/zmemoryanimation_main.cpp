// zMemoryAnimation: the zanim2 and zax2 readers, the check of the read data
// and the sampling of curves from the in-memory key array.
#include "anim2/zmemoryanimation.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "mathlib/quaternion.h"

// Reads an animation fully into memory and samples it from there. LoadResource picks the text
// (zanim2) or binary (zax2) reader by file extension, and Load reads a zax2 block at an offset of
// an already open file. Both readers fill the groups, their curves and one shared key array, then
// Validate checks that every keyed curve's keys lie within that array; any failure clears
// everything. SampleCurves later turns a time into two key indices per group and interpolates each
// curve between its two keys, or yields its constant value.
Z_IMPLEMENT_CLASS_NOCMDS(zMemoryAnimation, zmemoryanimation, "zanimation")

namespace {

// The magic number of a zax2 file ("ZAX2" as a four-character code).
const int kZax2Magic = 0x5A415832;
// Bytes of the zax2 header, a group header, a curve record and a key.
const int64_t kZax2HeaderSize = 12;
// A group header holds six 32-bit fields: curve count, start key, key count, key stride, key time
// (a float) and loop type.
const int64_t kZax2GroupSize = 24;
// A curve record holds a 16-bit interpolation type, a 32-bit first key index and four floats of
// constant value: 2 + 4 + 16 = 22 bytes.
const int64_t kZax2CurveSize = 22;
// A key is four floats, read straight into one vector4.
const int64_t kZax2KeySize = 16;

// The leading integer of a token, 0 when there is none; values beyond the int range are bounded to it.
int ParseInt(const char* str) {
  // strtoll itself clamps to the long long range; the bounds here keep e.g. 3000000000 from
  // wrapping into a negative int.
  long long v = strtoll(str, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return int(v);
}

// The leading number of a token, 0 when there is none.
float ParseFloat(const char* str) { return float(strtod(str, nullptr)); }

// Little-endian values at a byte pointer.
int32_t ReadI32(const unsigned char* p) {
  // Assembled byte by byte, so the result is little-endian on any host and needs no alignment;
  // e.g. bytes 01 02 00 00 give 0x201 = 513.
  uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  return int32_t(v);
}
int16_t ReadI16(const unsigned char* p) { return int16_t(uint16_t(p[0]) | (uint16_t(p[1]) << 8)); }
float ReadF32(const unsigned char* p) {
  uint32_t v = uint32_t(ReadI32(p));
  float f;
  // The 32 bits are reinterpreted as a float through memcpy rather than through a pointer cast.
  memcpy(&f, &v, sizeof(f));
  return f;
}

// Opens a file of the file server; null (logged by the caller) when it cannot be opened.
zFile* OpenFile(const char* filename, const char* mode) {
  zFileServer2* fs = zFileServer2::Instance();
  if (!fs) return nullptr;
  zFile* file = fs->NewFileObject();
  if (!file) return nullptr;
  // The file object is released when Open fails, so callers only ever close files they were given.
  if (!file->Open(filename, mode)) {
    file->Release();
    return nullptr;
  }
  return file;
}

// Closes and releases a file.
void CloseFile(zFile* file) {
  if (file->IsOpen()) file->Close();
  file->Release();
}

}  // namespace

zMemoryAnimation::zMemoryAnimation() : keyArray(0, 0) {}

zMemoryAnimation::~zMemoryAnimation() {
  if (this->IsLoaded()) this->Unload();
}

// Counts only the keys; with 16-byte keys, e.g. 100 keys give 1600 bytes.
int zMemoryAnimation::GetByteSize() { return this->keyArray.Size() * int(sizeof(vector4)); }

void zMemoryAnimation::Clear() {
  // Leaves the object empty, with no groups and no keys: the state both readers start from and
  // fall back to on failure.
  this->SetNumGroups(0);
  this->keyArray = zArray<vector4>(0, 0);
}

bool zMemoryAnimation::LoadResource() {
  z_assert(this->IsUnloaded());
  const char* ext = this->filename.GetExtension();
  bool success = false;
  // Any other or missing extension fails without touching the state.
  if (ext && 0 == strcmp(ext, "zanim2")) {
    success = this->LoadZanim2(this->filename.Get());
  } else if (ext && 0 == strcmp(ext, "zax2")) {
    success = this->LoadZax2(this->filename.Get());
  } else {
    return false;
  }
  // Only success moves the resource to Valid; a failed read leaves it unloaded and cleared.
  if (success) this->SetState(Valid);
  return success;
}

void zMemoryAnimation::UnloadResource() {
  // A second unload returns here and does nothing.
  if (this->IsUnloaded()) return;
  this->Clear();
  zAnimation::UnloadResource();
  this->SetState(Unloaded);
}

bool zMemoryAnimation::Load(zFile* file, int offset, int length) {
  z_assert(file);
  // An animation that is already loaded reports success without reading the block.
  if (!this->IsUnloaded()) return true;
  // The mutex is held across the read and the state change; every path below reaches the unlock.
  this->LockMutex();
  bool success = false;
  const char* name = this->filename.IsEmpty() ? this->GetName() : this->filename.Get();
  // Widened to 64 bits so that offset + length cannot overflow; e.g. offset 100 and length 50 need
  // a file of at least 150 bytes.
  if (!file->IsOpen() || offset < 0 || length < 0 || int64_t(offset) + int64_t(length) > int64_t(file->GetSize())) {
    z_printf("zMemoryAnimation::Load(): block at %d, %d bytes, lies outside the file of '%s'!\n", offset, length,
             name);
  } else if (!file->Seek(offset, zFile::START)) {
    z_printf("zMemoryAnimation::Load(): could not seek to %d in the file of '%s'!\n", offset, name);
  } else {
    success = this->ReadZax2(file, length, name);
  }
  if (success) this->SetState(Valid);
  this->UnlockMutex();
  return success;
}

bool zMemoryAnimation::LoadZanim2(const char* filename) {
  z_assert(filename);
  this->Clear();
  // Opened in text mode ("r"), unlike the binary zax2 reader.
  zFile* file = OpenFile(filename, "r");
  if (!file) {
    z_printf("zMemoryAnimation::LoadZanim2(): Could not open file %s\n", filename);
    return false;
  }
  // Nothing in an honest file announces more entries than it has bytes.
  const int64_t fileSize = file->GetSize();
  // Every count is capped at the smaller of the file size and MaxCount, so a count alone cannot
  // force a large allocation.
  const int64_t maxCount = fileSize < MaxCount ? fileSize : MaxCount;

  char line[1024];
  int groupIndex = 0;
  int curveIndex = 0;
  int keyIndex = 0;
  Group* curGroup = nullptr;
  bool ok = true;
  const char* error = nullptr;
  for (;;) {
    // Reset before each read, because the check after a failed GetS looks at the first character.
    line[0] = 0;
    if (!file->GetS(line, sizeof(line))) {
      // An empty text means the end of the file; a cut line is longer than the buffer.
      if (line[0]) error = "line longer than 1023 characters";
      break;
    }
    const char* tokens[8];
    int numTokens = 0;
    char* save = nullptr;
    // Splits on blanks, tabs and line ends; tokens past the eighth are dropped, and strtok_r keeps
    // its state local to this loop.
    for (char* tok = strtok_r(line, " \r\n\t", &save); tok && numTokens < 8; tok = strtok_r(nullptr, " \r\n\t", &save)) {
      tokens[numTokens++] = tok;
    }
    if (0 == numTokens) continue;
    const char* keyword = tokens[0];
    const int numArgs = numTokens - 1;

    if (0 == strcmp(keyword, "type")) {
      if (numArgs < 1) {
        error = "'type' without a word";
        break;
      }
      if (0 != strcmp(tokens[1], "zanim2")) {
        z_printf("zMemoryAnimation::LoadZanim2(): File %s has invalid type %s, must be 'zanim2'\n", filename,
                 tokens[1]);
        ok = false;
        break;
      }
    } else if (0 == strcmp(keyword, "numgroups")) {
      if (numArgs < 1) {
        error = "'numgroups' without a count";
        break;
      }
      const int n = ParseInt(tokens[1]);
      if (n < 0 || n > maxCount) {
        error = "group count out of range";
        break;
      }
      // A further numgroups line replaces the groups; curGroup is cleared so that a 'curve' line
      // needs a new 'group' line first.
      this->SetNumGroups(n);
      curGroup = nullptr;
    } else if (0 == strcmp(keyword, "numkeys")) {
      if (numArgs < 1) {
        error = "'numkeys' without a count";
        break;
      }
      const int n = ParseInt(tokens[1]);
      if (n < 0 || n > maxCount) {
        error = "key count out of range";
        break;
      }
      // Replaces any earlier key array with n zeroed keys; later 'key' lines fill it in order.
      this->keyArray = (n > 0) ? zArray<vector4>(n, 0, vector4()) : zArray<vector4>(0, 0);
    } else if (0 == strcmp(keyword, "group")) {
      if (numArgs < 6) {
        error = "'group' needs 6 values";
        break;
      }
      // Groups fill in file order, and numgroups must come first, since until then there are no
      // groups to fill.
      if (groupIndex >= this->GetNumGroups()) {
        error = "more groups than 'numgroups' announced";
        break;
      }
      const int numCurves = ParseInt(tokens[1]);
      const int numKeys = ParseInt(tokens[3]);
      if (numCurves < 0 || numCurves > maxCount) {
        error = "curve count out of range";
        break;
      }
      // The group's key count is only checked for sign here; Validate bounds the keys each curve
      // reaches.
      if (numKeys < 0) {
        error = "negative key count of a group";
        break;
      }
      // Token order is curve count, start key, key count, stride, key time and loop type; start
      // key, stride and time are taken as given.
      curGroup = &this->GetGroupAt(groupIndex++);
      curGroup->SetNumCurves(numCurves);
      curGroup->SetStartKey(ParseInt(tokens[2]));
      curGroup->SetNumKeys(numKeys);
      curGroup->SetKeyStride(ParseInt(tokens[4]));
      curGroup->SetKeyTime(ParseFloat(tokens[5]));
      curGroup->SetLoopType(Group::StringToLoopType(tokens[6]));
      curveIndex = 0;
    } else if (0 == strcmp(keyword, "curve")) {
      if (numArgs < 6) {
        error = "'curve' needs 6 values";
        break;
      }
      if (!curGroup) {
        error = "'curve' before any 'group'";
        break;
      }
      // Curves fill the most recent group in order, up to the count its 'group' line gave.
      if (curveIndex >= curGroup->GetNumCurves()) {
        error = "more curves than the group announced";
        break;
      }
      Curve& curve = curGroup->GetCurveAt(curveIndex++);
      // The type is stored as parsed; Validate rejects keyed curves whose type lies outside Step
      // to Linear.
      curve.SetIpolType(Curve::StringToIpolType(tokens[1]));
      curve.SetFirstKeyIndex(ParseInt(tokens[2]));
      curve.SetConstValue(
          vector4(ParseFloat(tokens[3]), ParseFloat(tokens[4]), ParseFloat(tokens[5]), ParseFloat(tokens[6])));
    } else if (0 == strcmp(keyword, "key")) {
      if (numArgs < 4) {
        error = "'key' needs 4 values";
        break;
      }
      // Keys fill the array in order, and numkeys must come before them, since the array is empty
      // until then.
      if (keyIndex >= this->keyArray.Size()) {
        error = "more keys than 'numkeys' announced";
        break;
      }
      this->keyArray[keyIndex++] =
          vector4(ParseFloat(tokens[1]), ParseFloat(tokens[2]), ParseFloat(tokens[3]), ParseFloat(tokens[4]));
    } else {
      // An unknown keyword stops the read and fails the load.
      z_printf("zMemoryAnimation::LoadZanim2(): Unknown keyword %s in zanim2 file %s\n", keyword, filename);
      ok = false;
      break;
    }
  }
  // Taken before the file is closed, for the error message below.
  const int lineNumber = file->GetLineNumber();
  CloseFile(file);

  if (error) {
    z_printf("zMemoryAnimation::LoadZanim2(): File %s is malformed near line %d: %s\n", filename, lineNumber, error);
    ok = false;
  }
  // Validate runs only on a read that finished cleanly; any failure leaves the animation cleared.
  if (ok) ok = this->Validate(filename);
  if (!ok) this->Clear();
  return ok;
}

bool zMemoryAnimation::LoadZax2(const char* filename) {
  z_assert(filename);
  this->Clear();
  zFile* file = OpenFile(filename, "rb");
  if (!file) {
    z_printf("zMemoryAnimation::LoadZax2(): Could not open file %s!\n", filename);
    return false;
  }
  // The whole file is treated as the zax2 block.
  const bool ok = this->ReadZax2(file, file->GetSize(), filename);
  CloseFile(file);
  return ok;
}

bool zMemoryAnimation::ReadZax2(zFile* file, int length, const char* name) {
  // Cleared first, so that a failure below leaves no data from an earlier load.
  this->Clear();
  // left counts the bytes of the block not yet read; each size is compared with it before reading.
  int64_t left = length;
  const char* error = nullptr;

  unsigned char header[kZax2HeaderSize];
  if (left < kZax2HeaderSize || file->Read(header, int(kZax2HeaderSize)) != int(kZax2HeaderSize)) {
    z_printf("zMemoryAnimation::LoadZax2(): File %s is not a ZAX2 file!\n", name);
    return false;
  }
  left -= kZax2HeaderSize;
  if (ReadI32(header) != kZax2Magic) {
    z_printf("zMemoryAnimation::LoadZax2(): File %s is not a ZAX2 file!\n", name);
    return false;
  }
  // After the magic, the header holds the group count at byte 4 and the key count at byte 8.
  const int numGroups = ReadI32(header + 4);
  const int numKeys = ReadI32(header + 8);

  // Every size is checked against the bytes that remain before anything is allocated.
  zArray<unsigned char> buf(0, 0);
  int64_t numCurvesTotal = 0;
  if (numGroups < 0 || numGroups > MaxCount || numKeys < 0 || numKeys > MaxCount) {
    error = "negative or huge group or key count";
  } else if (int64_t(numGroups) * kZax2GroupSize > left) {
    error = "file ends inside the group headers";
  }
  if (!error && numGroups > 0) {
    // The group headers are read in one piece and parsed twice: first to check counts and sum the
    // curves, then to fill the groups.
    const int groupBytes = int(int64_t(numGroups) * kZax2GroupSize);
    buf = zArray<unsigned char>(groupBytes, 0, 0);
    if (file->Read(&buf[0], groupBytes) != groupBytes) {
      error = "file ends inside the group headers";
    } else {
      left -= groupBytes;
      for (int g = 0; g < numGroups && !error; g++) {
        const unsigned char* p = &buf[0] + int64_t(g) * kZax2GroupSize;
        const int numCurves = ReadI32(p);
        if (numCurves < 0 || numCurves > MaxCount) error = "negative or huge curve count";
        if (ReadI32(p + 8) < 0) error = "negative key count of a group";
        numCurvesTotal += numCurves;
      }
    }
  }
  // e.g. 5 curves and 10 keys need 5*22 + 10*16 = 270 more bytes, with the sums kept in 64 bits.
  if (!error && numCurvesTotal * kZax2CurveSize + int64_t(numKeys) * kZax2KeySize > left) {
    error = "file ends before the curves and keys it announces";
  }
  if (!error) {
    this->SetNumGroups(numGroups);
    for (int g = 0; g < numGroups; g++) {
      const unsigned char* p = &buf[0] + int64_t(g) * kZax2GroupSize;
      Group& group = this->GetGroupAt(g);
      group.SetNumCurves(ReadI32(p));
      group.SetStartKey(ReadI32(p + 4));
      group.SetNumKeys(ReadI32(p + 8));
      group.SetKeyStride(ReadI32(p + 12));
      group.SetKeyTime(ReadF32(p + 16));
      // Any loop type other than Repeat becomes Clamp.
      group.SetLoopType(ReadI32(p + 20) == Group::Repeat ? Group::Repeat : Group::Clamp);
    }
    // Curve records follow the group headers in group order, with each group's curves together.
    for (int g = 0; g < numGroups && !error; g++) {
      Group& group = this->GetGroupAt(g);
      for (int c = 0; c < group.GetNumCurves(); c++) {
        unsigned char rec[kZax2CurveSize];
        if (file->Read(rec, int(kZax2CurveSize)) != int(kZax2CurveSize)) {
          error = "file ends inside the curve records";
          break;
        }
        Curve& curve = group.GetCurveAt(c);
        // The 16-bit interpolation type is stored unchecked; Validate rejects bad types on keyed
        // curves.
        curve.SetIpolType(ReadI16(rec));
        curve.SetFirstKeyIndex(ReadI32(rec + 2));
        curve.SetConstValue(vector4(ReadF32(rec + 6), ReadF32(rec + 10), ReadF32(rec + 14), ReadF32(rec + 18)));
      }
    }
  }
  if (!error && numKeys > 0) {
    this->keyArray = zArray<vector4>(numKeys, 0, vector4());
    // The key floats are copied raw, unlike the fields above, so they are taken in host byte
    // order.
    static_assert(sizeof(vector4) == kZax2KeySize, "keys are read straight into the key array");
    const int keyBytes = int(int64_t(numKeys) * kZax2KeySize);
    if (file->Read(&this->keyArray[0], keyBytes) != keyBytes) error = "file ends inside the keys";
  }
  if (error) {
    z_printf("zMemoryAnimation::LoadZax2(): File %s is malformed: %s\n", name, error);
    this->Clear();
    return false;
  }
  // Validate runs only once all data is read; on failure the partial animation is cleared as well.
  if (!this->Validate(name)) {
    this->Clear();
    return false;
  }
  return true;
}

bool zMemoryAnimation::Validate(const char* name) {
  const int64_t numKeys = this->keyArray.Size();
  for (int g = 0; g < this->GetNumGroups(); g++) {
    const Group& group = this->GetGroupAt(g);
    for (int c = 0; c < group.GetNumCurves(); c++) {
      const Curve& curve = group.GetCurveAt(c);
      // Constant curves use no keys and are not checked.
      if (curve.IsConstant()) continue;
      const int64_t first = curve.GetFirstKeyIndex();
      const int ipol = curve.GetIpolType();
      // A keyed curve must carry an interpolation type from Step to Linear.
      if (ipol < Curve::Step || ipol > Curve::Linear) {
        z_printf("zMemoryAnimation: File %s: curve %d of group %d has keys but interpolation type %d!\n", name, c, g,
                 ipol);
        return false;
      }
      if (group.GetNumKeys() <= 0) continue;  // never sampled from keys
      // The last key a curve reaches. e.g. first key 10, 5 keys and stride 3 give 10 + 4*3 = 22,
      // so the array needs at least 23 keys; a negative stride can make last negative, and that is
      // caught below.
      const int64_t last = first + int64_t(group.GetNumKeys() - 1) * int64_t(group.GetKeyStride());
      if (first < 0 || first >= numKeys || last < 0 || last >= numKeys) {
        z_printf("zMemoryAnimation: File %s: keys of curve %d of group %d lie outside the %d keys!\n", name, c, g,
                 int(numKeys));
        return false;
      }
    }
  }
  return true;
}

int zMemoryAnimation::SampleCurves(float time, int groupIndex, int firstCurveIndex, int numCurves,
                                   vector4* keys) {
  z_assert(keys);
  const Group& group = this->GetGroupAt(groupIndex);
  // A zero or negative count writes nothing and is returned as it is.
  if (numCurves <= 0) return numCurves;
  z_assert((firstCurveIndex >= 0) && (firstCurveIndex + numCurves <= group.GetNumCurves()));
  // A group without keys has only constant values: every curve yields its constant.
  const bool keyed = group.CanSample();
  int keyIndex0 = 0;
  int keyIndex1 = 0;
  float inbetween = 0.0f;
  if (keyed) {
    group.TimeToIndex(time, keyIndex0, keyIndex1, inbetween);
    // The blend factor is clamped to 0..1 whatever TimeToIndex yields.
    if (inbetween < 0.0f) inbetween = 0.0f;
    if (inbetween > 1.0f) inbetween = 1.0f;
  }
  // The curves (their sample table) and keys are walked through plain pointers: the curve range is
  // checked above, each curve's two keys below.
  const Curve* curves = &group.GetCurveAt(firstCurveIndex);
  const Group::SampleEntry* table = group.GetSampleTable() + firstCurveIndex;
  const int numKeys = this->keyArray.Size();
  const vector4* keyData = numKeys > 0 ? &this->keyArray[0] : nullptr;
  for (int i = 0; i < numCurves; i++) {
    const int firstKey = table[i].firstKeyIndex;
    // A first key index of -1 in the sample table marks a curve with no keys.
    if (-1 == firstKey || !keyed) {
      keys[i] = curves[i].GetConstValue();
      continue;
    }
    const int i0 = firstKey + keyIndex0;
    const int i1 = firstKey + keyIndex1;
    // Both within the keys (negative indices wrap to large unsigned ones; no keys: nothing is within).
    z_assert((unsigned(i0) < unsigned(numKeys)) && (unsigned(i1) < unsigned(numKeys)));
    const vector4& k0 = keyData[i0];
    const vector4& k1 = keyData[i1];
    switch (table[i].ipolType) {
      case Curve::Step:
        keys[i] = k0;
        break;
      case Curve::Quat: {
        quaternion q;
        q.Slerp(quaternion(k0.x, k0.y, k0.z, k0.w), quaternion(k1.x, k1.y, k1.z, k1.w), inbetween);
        keys[i] = vector4(q.x, q.y, q.z, q.w);
        break;
      }
      case Curve::Linear:
        // e.g. keys 2 and 6 at inbetween 0.25 give 2 + 4*0.25 = 3.
        keys[i] = k0 + (k1 - k0) * inbetween;
        break;
      default:
        z_error("zMemoryAnimation::SampleCurves(): invalid curveIpolType %d!", table[i].ipolType);
    }
  }
  return numCurves;
}
