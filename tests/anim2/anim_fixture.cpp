/*
 * Builds sample animation descriptions and writes any description both as zanim2 text and as
 * little-endian zax2 bytes, so the same content can be loaded through both readers. The AnimTest
 * fixture starts a kernel with the resource and animation modules, creates both servers, captures
 * the kernel log and makes a temporary folder. Tests write files there with Write and open them
 * with LoadAnim, and TearDown releases the servers before it deletes the kernel.
 */
#include "anim_fixture.h"

#include <cstdint>
#include <cstring>

#include "common/testenv.h"

namespace animtest {

AnimData Ramp(int loop, int startKey) {
  AnimData d;
  GroupData g;
  g.startKey = startKey;
  g.numKeys = 4;
  g.stride = 1;
  g.keyTime = 0.5f;
  g.loop = loop;
  CurveData c;
  c.ipol = zAnimation::Curve::Linear;
  c.firstKey = 0;
  g.curves.push_back(c);
  d.groups.push_back(g);
  for (int k = 0; k < 4; k++) d.keys.push_back({float(k), 10.0f * k, 100.0f * k, 1.0f});
  return d;
}

// Group 0 reads keys firstKey + 3i for i < 3, which is at most 2 + 2 * 3 = 8. Group 1's keyed
// curve reads keys 9 and 10, so the description holds 11 keys.
AnimData TwoGroups() {
  AnimData d;
  GroupData g0;
  g0.startKey = 1;
  g0.numKeys = 3;
  g0.stride = 3;
  g0.keyTime = 0.25f;
  g0.loop = zAnimation::Group::Clamp;
  g0.curves.push_back({zAnimation::Curve::Linear, 0, 0, 0, 0, 0});
  g0.curves.push_back({zAnimation::Curve::Quat, 1, 0, 0, 0, 1});
  g0.curves.push_back({zAnimation::Curve::Step, 2, 1, 1, 1, 0});
  GroupData g1;
  g1.startKey = 0;
  g1.numKeys = 2;
  g1.stride = 1;
  g1.keyTime = 1.5f;
  g1.loop = zAnimation::Group::Repeat;
  g1.curves.push_back({zAnimation::Curve::None, -1, 0.5f, -2.0f, 3.25f, 7.0f});
  g1.curves.push_back({zAnimation::Curve::Linear, 9, 0, 0, 0, 0});
  d.groups = {g0, g1};
  for (int k = 0; k < 11; k++) d.keys.push_back({float(k), -float(k), 0.5f * k, 2.0f});
  return d;
}

namespace {
// Any number other than 0, 1 or 2 is written as linear.
const char* IpolWord(int t) {
  switch (t) {
    case 0: return "none";
    case 1: return "step";
    case 2: return "quat";
    default: return "linear";
  }
}
void PutI32(std::string& s, int32_t v) {
  uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; i++) s.push_back(char((u >> (8 * i)) & 0xff));
}
void PutI16(std::string& s, int16_t v) {
  uint16_t u = uint16_t(v);
  s.push_back(char(u & 0xff));
  s.push_back(char(u >> 8));
}
// Copies the float's bit pattern with memcpy and writes it as a little-endian int32.
void PutF32(std::string& s, float f) {
  uint32_t u;
  memcpy(&u, &f, 4);
  PutI32(s, int32_t(u));
}
}  // namespace

// %.9g prints enough digits for each float to read back unchanged. Curve lines end in \r\n, a
// whitespace-only line comes before the keys, and any loop other than Repeat is written as clamp.
std::string Zanim2Text(const AnimData& d) {
  std::string s = "type zanim2\n";
  char buf[512];
  snprintf(buf, sizeof(buf), "numgroups %d\nnumkeys %d\n", int(d.groups.size()), int(d.keys.size()));
  s += buf;
  for (const GroupData& g : d.groups) {
    snprintf(buf, sizeof(buf), "group %d %d %d %d %.9g %s\n", int(g.curves.size()), g.startKey, g.numKeys, g.stride,
             double(g.keyTime), g.loop == zAnimation::Group::Repeat ? "repeat" : "clamp");
    s += buf;
    for (const CurveData& c : g.curves) {
      snprintf(buf, sizeof(buf), "\tcurve %s %d %.9g %.9g %.9g %.9g\r\n", IpolWord(c.ipol), c.firstKey, double(c.x),
               double(c.y), double(c.z), double(c.w));
      s += buf;
    }
  }
  s += "   \n";
  for (const Key& k : d.keys) {
    snprintf(buf, sizeof(buf), "key %.9g %.9g %.9g %.9g\n", double(k.x), double(k.y), double(k.z), double(k.w));
    s += buf;
  }
  return s;
}

// The layout is: magic, the group and key counts, every group header (24 bytes), every curve
// record (int16 ipol, int32 first key and four floats, 22 bytes), then 16 bytes per key. For
// TwoGroups the curve records start at 12 + 2 * 24 = 60.
std::string Zax2Bytes(const AnimData& d) {
  std::string s = "2XAZ";
  PutI32(s, int32_t(d.groups.size()));
  PutI32(s, int32_t(d.keys.size()));
  for (const GroupData& g : d.groups) {
    PutI32(s, int32_t(g.curves.size()));
    PutI32(s, g.startKey);
    PutI32(s, g.numKeys);
    PutI32(s, g.stride);
    PutF32(s, g.keyTime);
    PutI32(s, g.loop);
  }
  for (const GroupData& g : d.groups) {
    for (const CurveData& c : g.curves) {
      PutI16(s, int16_t(c.ipol));
      PutI32(s, c.firstKey);
      PutF32(s, c.x);
      PutF32(s, c.y);
      PutF32(s, c.z);
      PutF32(s, c.w);
    }
  }
  for (const Key& k : d.keys) {
    PutF32(s, k.x);
    PutF32(s, k.y);
    PutF32(s, k.z);
    PutF32(s, k.w);
  }
  return s;
}

void AnimTest::SetUp() {
  this->ks = new zKernelServer;
  this->ks->SetLogHandler(&this->log);
  Z_ADD_MODULE(this->ks, zresource);
  Z_ADD_MODULE(this->ks, zresourceserver);
  Z_ADD_MODULE(this->ks, zanimation);
  Z_ADD_MODULE(this->ks, zmemoryanimation);
  Z_ADD_MODULE(this->ks, zanimationserver);
  this->rs = static_cast<zResourceServer*>(this->ks->New("zresourceserver", "/sys/servers/resource"));
  ASSERT_NE(nullptr, this->rs);
  this->as = static_cast<zAnimationServer*>(this->ks->New("zanimationserver", "/sys/servers/anim"));
  ASSERT_NE(nullptr, this->as);
  ASSERT_EQ(this->as, zAnimationServer::Instance());
  this->dir = ztest::MakeTempDir("anim");
}

// Each server pointer is checked first, because a test that releases a server itself sets that
// pointer to null.
void AnimTest::TearDown() {
  if (this->as) this->as->Release();
  if (this->rs) this->rs->Release();
  this->ks->SetLogHandler(nullptr);
  delete this->ks;
}

std::string AnimTest::Write(const std::string& name, const std::string& data) {
  const std::string path = this->dir + "/" + name;
  EXPECT_TRUE(ztest::WriteFile(path, data));
  return path;
}

// The server may return an animation that is already shared. Only one that is not yet loaded gets
// the file name and a Load, and ok is true when nothing had to load.
zMemoryAnimation* AnimTest::LoadAnim(const std::string& path, bool* ok) {
  zAnimation* a = this->as->NewMemoryAnimation(path.c_str());
  zMemoryAnimation* m = dynamic_cast<zMemoryAnimation*>(a);
  EXPECT_NE(nullptr, m);
  bool loaded = true;
  if (!m->IsLoaded()) {
    m->SetFilename(path.c_str());
    loaded = m->Load();
  }
  if (ok) *ok = loaded;
  return m;
}

}  // namespace animtest
