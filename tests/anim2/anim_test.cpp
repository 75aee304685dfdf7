// Memory animations: the two file formats, sampling, malformed files, the
// animation server's sharing, and loading a block of an open file.
#include <cmath>
#include <cstring>

#include "anim_fixture.h"
#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"

using namespace animtest;

namespace {

// Compares component by component within 1e-5, and what labels any failure.
void ExpectVec(const vector4& v, float x, float y, float z, float w, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-5f) << what;
  EXPECT_NEAR(v.y, y, 1e-5f) << what;
  EXPECT_NEAR(v.z, z, 1e-5f) << what;
  EXPECT_NEAR(v.w, w, 1e-5f) << what;
}

// Compares what an animation holds with the description it was written from.
void ExpectHolds(zMemoryAnimation* m, const AnimData& d) {
  // The counts are checked with ASSERT, so a mismatch stops the check before either d or m is
  // indexed past its end.
  ASSERT_EQ(int(d.groups.size()), m->GetNumGroups());
  for (int g = 0; g < m->GetNumGroups(); g++) {
    const zAnimation::Group& grp = m->GetGroupAt(g);
    const GroupData& gd = d.groups[g];
    EXPECT_EQ(gd.startKey, grp.GetStartKey());
    EXPECT_EQ(gd.numKeys, grp.GetNumKeys());
    EXPECT_EQ(gd.stride, grp.GetKeyStride());
    EXPECT_FLOAT_EQ(gd.keyTime, grp.GetKeyTime());
    EXPECT_EQ(gd.loop, int(grp.GetLoopType()));
    ASSERT_EQ(int(gd.curves.size()), grp.GetNumCurves());
    for (int c = 0; c < grp.GetNumCurves(); c++) {
      const zAnimation::Curve& cv = grp.GetCurveAt(c);
      const CurveData& cd = gd.curves[c];
      EXPECT_EQ(cd.ipol, cv.GetIpolType());
      EXPECT_EQ(cd.firstKey, cv.GetFirstKeyIndex());
      ExpectVec(cv.GetConstValue(), cd.x, cd.y, cd.z, cd.w, "constValue");
    }
  }
  ASSERT_EQ(int(d.keys.size()), m->GetNumKeys());
  for (int k = 0; k < m->GetNumKeys(); k++) {
    ExpectVec(m->GetKeyAt(k), d.keys[k].x, d.keys[k].y, d.keys[k].z, d.keys[k].w, "key");
  }
}

}  // namespace

// The same TwoGroups description is written in both formats and must load as two distinct
// animations with equal content and equal samples.
TEST_F(AnimTest, TextAndBinaryTwinsLoadTheSameData) {
  const AnimData d = TwoGroups();
  bool ok1 = false, ok2 = false;
  zMemoryAnimation* text = this->LoadAnim(this->Write("a.zanim2", Zanim2Text(d)), &ok1);
  zMemoryAnimation* bin = this->LoadAnim(this->Write("a.zax2", Zax2Bytes(d)), &ok2);
  ASSERT_TRUE(ok1) << this->log.text;
  ASSERT_TRUE(ok2) << this->log.text;
  EXPECT_NE(text, bin);
  EXPECT_TRUE(text->IsValid());
  EXPECT_TRUE(bin->IsValid());
  ExpectHolds(text, d);
  ExpectHolds(bin, d);
  // The expected byte size is 11 keys of 16 bytes each, 176 in all.
  EXPECT_EQ(11 * 16, bin->GetByteSize());
  // Both expected durations equal numKeys * keyTime: group 0 gives 3 * 0.25 = 0.75 and group 1
  // gives 2 * 1.5 = 3.0.
  EXPECT_FLOAT_EQ(0.75f, bin->GetDuration(0));
  EXPECT_FLOAT_EQ(3.0f, text->GetDuration(1));

  // Both sample alike, at a few times across both groups.
  for (float t : {-1.0f, 0.0f, 0.3f, 0.6f, 2.0f}) {
    for (int g = 0; g < 2; g++) {
      // Three slots hold the larger curve count of the two groups.
      vector4 a[3], b[3];
      const int n = text->GetGroupAt(g).GetNumCurves();
      EXPECT_EQ(n, text->SampleCurves(t, g, 0, n, a));
      EXPECT_EQ(n, bin->SampleCurves(t, g, 0, n, b));
      for (int i = 0; i < n; i++) ExpectVec(a[i], b[i].x, b[i].y, b[i].z, b[i].w, "twin sample");
    }
  }
  text->Release();
  bin->Release();
}

// After Unload every count and the byte size are 0. Load without arguments then rebuilds the same
// content from the file name the animation still holds.
TEST_F(AnimTest, UnloadAndReloadRebuildsFromTheFile) {
  const AnimData d = TwoGroups();
  bool ok = false;
  zMemoryAnimation* m = this->LoadAnim(this->Write("r.zax2", Zax2Bytes(d)), &ok);
  ASSERT_TRUE(ok);
  m->Unload();
  EXPECT_TRUE(m->IsUnloaded());
  EXPECT_EQ(0, m->GetNumGroups());
  EXPECT_EQ(0, m->GetNumKeys());
  EXPECT_EQ(0, m->GetByteSize());
  ASSERT_TRUE(m->Load());
  ExpectHolds(m, d);
  m->Release();
}

struct SampleCase {
  int loop;
  int startKey;
  float time;
  float expectX;  // x of the ramp: key k has x = k
};

// Ramp has 4 keys 0.5 seconds apart, so the frame is time / 0.5. The expected x equals the
// interpolated key position, because key k has x = k.
TEST_F(AnimTest, SamplingFollowsLoopAndClampRules) {
  const int R = zAnimation::Group::Repeat, C = zAnimation::Group::Clamp;
  // Repeat wraps key indices modulo 4 and Clamp holds them at 0 and 3. The start key is subtracted
  // from the frame before either rule applies.
  const SampleCase cases[] = {
      {C, 0, 1.75f, 3.0f},   // frame 3.5: key 3 and clamped key 3
      {R, 0, 1.75f, 1.5f},   // key 3 and wrapped key 0, halfway
      {C, 0, -0.25f, 0.0f},  // frame -0.5 truncates to 0, fraction clamped to 0
      {R, 0, 2.25f, 0.5f},   // frame 4.5: keys 0 and 1 (4, 5 modulo 4), halfway
      {C, 0, 2.25f, 3.0f},   // both clamped to 3
      {R, 0, -0.75f, 3.0f},  // frame -1.5: key -1 + 4 = 3, fraction clamped to 0
      {C, 0, -0.75f, 0.0f},  // both clamped to 0
      {C, 2, 1.0f, 0.0f},    // frame 2 minus start key 2: key 0
      {C, 2, 1.25f, 0.5f},   // halfway between keys 0 and 1
      {R, 0, 0.25f, 0.5f},
      {R, 0, 1.0e30f, 0.0f},  // a huge time stays within the keys
  };
  for (const SampleCase& sc : cases) {
    SCOPED_TRACE(testing::Message() << "loop " << sc.loop << " start " << sc.startKey << " time " << sc.time);
    char name[64];
    snprintf(name, sizeof(name), "ramp_%d_%d.zanim2", sc.loop, sc.startKey);
    bool ok = false;
    zMemoryAnimation* m = this->LoadAnim(this->Write(name, Zanim2Text(Ramp(sc.loop, sc.startKey))), &ok);
    ASSERT_TRUE(ok) << this->log.text;
    vector4 out;
    // SampleCurves returns the number of curves it wrote, here one.
    EXPECT_EQ(1, m->SampleCurves(sc.time, 0, 0, 1, &out));
    // Under linear interpolation y and z scale with x as 10x and 100x, and w stays 1.
    ExpectVec(out, sc.expectX, 10.0f * sc.expectX, 100.0f * sc.expectX, 1.0f, "ramp");
    m->Release();
  }
}

// Sampling reads a packed table of each group's curves: every way of changing a curve after a
// sample (setters, assignment, a new curve array) shows in the next sample.
TEST_F(AnimTest, CurveChangesAfterSamplingShowInTheNextSample) {
  bool ok = false;
  zMemoryAnimation* m = this->LoadAnim(this->Write("edit.zanim2", Zanim2Text(Ramp(zAnimation::Group::Clamp))), &ok);
  ASSERT_TRUE(ok) << this->log.text;
  zAnimation::Group& g = m->GetGroupAt(0);
  vector4 out;
  ASSERT_EQ(1, m->SampleCurves(0.25f, 0, 0, 1, &out));
  // Time 0.25 is frame 0.5, halfway between keys 0 and 1.
  ExpectVec(out, 0.5f, 5.0f, 50.0f, 1.0f, "linear between keys 0 and 1");
  g.GetCurveAt(0).SetIpolType(zAnimation::Curve::Step);
  m->SampleCurves(0.25f, 0, 0, 1, &out);
  // Step takes key 0 and ignores the 0.5 fraction.
  ExpectVec(out, 0.0f, 0.0f, 0.0f, 1.0f, "step");
  g.GetCurveAt(0).SetIpolType(zAnimation::Curve::Linear);
  g.GetCurveAt(0).SetFirstKeyIndex(1);
  m->SampleCurves(0.25f, 0, 0, 1, &out);
  // Starting at key 1, frame 0.5 lies halfway between keys 1 and 2, which gives x = 1.5.
  ExpectVec(out, 1.5f, 15.0f, 150.0f, 1.0f, "first key moved to 1");
  zAnimation::Curve constant;
  constant.SetConstValue(vector4(7, 8, 9, 10));
  g.GetCurveAt(0) = constant;
  m->SampleCurves(0.25f, 0, 0, 1, &out);
  // The assigned curve yields its constant value at this time.
  ExpectVec(out, 7.0f, 8.0f, 9.0f, 10.0f, "assigned a constant curve");
  g.SetNumCurves(1);
  m->SampleCurves(0.25f, 0, 0, 1, &out);
  // SetNumCurves leaves a default curve whose sample is all zeros.
  ExpectVec(out, 0.0f, 0.0f, 0.0f, 0.0f, "a new default curve");
  m->Release();
}

TEST_F(AnimTest, TimeToIndexMultipliesByTheStride) {
  zAnimation::Group g;
  g.SetNumKeys(4);
  g.SetKeyStride(3);
  g.SetKeyTime(0.5f);
  g.SetLoopType(zAnimation::Group::Repeat);
  int k0 = -1, k1 = -1;
  float f = -1.0f;
  // 2.25 / 0.5 gives frame 4.5. Repeat wraps keys 4 and 5 to 0 and 1, stride 3 turns these into 0
  // and 3, and the fraction is 0.5.
  g.TimeToIndex(2.25f, k0, k1, f);
  EXPECT_EQ(0, k0);
  EXPECT_EQ(3, k1);
  EXPECT_FLOAT_EQ(0.5f, f);
  // -0.75 / 0.5 gives frame -1.5, which is truncated to key -1 and wraps to key 3 (index 9), with
  // key 0 next. The fraction -0.5 comes back unclamped here, while the sampling cases clamp it to
  // 0.
  g.TimeToIndex(-0.75f, k0, k1, f);
  EXPECT_EQ(9, k0);
  EXPECT_EQ(0, k1);
  EXPECT_FLOAT_EQ(-0.5f, f);
  // A key time of 0 maps every time to frame 0.
  g.SetKeyTime(0.0f);
  g.TimeToIndex(5.0f, k0, k1, f);
  EXPECT_EQ(0, k0);
  // Frame 0 still gives key 1 as the second index, which is entry 3 at stride 3.
  EXPECT_EQ(3, k1);
  EXPECT_FLOAT_EQ(0.0f, f);
}

// The Step curve starts at key 1 with stride 3, so it reads keys 1, 4, 7 and 10. Because key k
// holds x = k, each sample shows which key was read.
TEST_F(AnimTest, StrideStepConstantAndQuatCurves) {
  AnimData d;
  GroupData g;
  g.numKeys = 4;
  g.stride = 3;
  g.keyTime = 0.5f;
  g.loop = zAnimation::Group::Clamp;
  g.curves.push_back({zAnimation::Curve::Step, 1, 0, 0, 0, 0});
  g.curves.push_back({zAnimation::Curve::None, -1, 4, 5, 6, 7});
  g.curves.push_back({zAnimation::Curve::Quat, 0, 0, 0, 0, 0});
  d.groups.push_back(g);
  // The 13 keys reach past the highest index that is read, 1 + 3 * 3 = 10.
  for (int k = 0; k < 13; k++) d.keys.push_back({float(k), 0, 0, 0});
  // Curve 2 reads keys 0 and 3: identity, then a 90 degree turn about z with its sign flipped.
  const float s = std::sqrt(0.5f);
  d.keys[0] = {0, 0, 0, 1};
  d.keys[3] = {0, 0, -s, -s};
  bool ok = false;
  zMemoryAnimation* m = this->LoadAnim(this->Write("q.zax2", Zax2Bytes(d)), &ok);
  ASSERT_TRUE(ok) << this->log.text;

  vector4 out[3];
  // Time 1.0 is frame 2, which reads key 1 + 2 * 3 = 7. The count 2 asks for curves 0 and 1 only.
  ASSERT_EQ(2, m->SampleCurves(1.0f, 0, 0, 2, out));  // frame 2
  ExpectVec(out[0], 7, 0, 0, 0, "stride 3, first key 1, frame 2");
  ExpectVec(out[1], 4, 5, 6, 7, "constant curve");
  // Frame 3 is the group's last key, 1 + 3 * 3 = 10.
  ASSERT_EQ(1, m->SampleCurves(1.5f, 0, 0, 1, out));  // frame 3
  ExpectVec(out[0], 10, 0, 0, 0, "frame 3");
  // Time 1.25 is frame 2.5, and Step still reads frame 2's key 7.
  ASSERT_EQ(1, m->SampleCurves(1.25f, 0, 0, 1, out));  // Step ignores the fraction
  ExpectVec(out[0], 7, 0, 0, 0, "step");
  for (float t : {-3.0f, 0.1f, 99.0f}) {
    // Starting at curve 1 samples only the None curve, whose constant holds before 0 and past the
    // end as well.
    ASSERT_EQ(1, m->SampleCurves(t, 0, 1, 1, out));
    ExpectVec(out[0], 4, 5, 6, 7, "constant at any time");
  }
  // Halfway from key 0 to key 3 along the shorter arc: a 45 degree turn about z.
  ASSERT_EQ(1, m->SampleCurves(0.25f, 0, 2, 1, out));
  // z and w are divided by len, so only the direction is compared with the turn. 0.3926991 rad is
  // half of 45 degrees, because a quaternion holds half the angle. Key 3's sign is flipped, so
  // only magnitudes are compared, and the final check requires z and w to share a sign.
  const float len = std::sqrt(out[0].x * out[0].x + out[0].y * out[0].y + out[0].z * out[0].z + out[0].w * out[0].w);
  EXPECT_NEAR(0.0f, out[0].x, 1e-5f);
  EXPECT_NEAR(0.0f, out[0].y, 1e-5f);
  EXPECT_NEAR(std::sin(0.3926991f), std::fabs(out[0].z) / len, 1e-4f);
  EXPECT_NEAR(std::cos(0.3926991f), std::fabs(out[0].w) / len, 1e-4f);
  EXPECT_GT(out[0].z * out[0].w, 0.0f);
  m->Release();
}

// With 0 keys and keyTime 0 the Linear curve still returns its constant (1, 2, 3, 4), and the key
// value 9 is never read.
TEST_F(AnimTest, GroupWithoutKeysYieldsConstants) {
  AnimData d;
  GroupData g;
  g.numKeys = 0;
  g.keyTime = 0.0f;
  g.curves.push_back({zAnimation::Curve::Linear, 0, 1, 2, 3, 4});
  d.groups.push_back(g);
  d.keys.push_back({9, 9, 9, 9});
  bool ok = false;
  zMemoryAnimation* m = this->LoadAnim(this->Write("nokeys.zanim2", Zanim2Text(d)), &ok);
  ASSERT_TRUE(ok) << this->log.text;
  vector4 out;
  EXPECT_EQ(1, m->SampleCurves(0.7f, 0, 0, 1, &out));
  ExpectVec(out, 1, 2, 3, 4, "no keys");
  m->Release();
}

// The group has 0 keys and one None curve, and numkeys is 0, so the image ends after 12 + 24 + 22
// = 58 bytes before the junk.
TEST_F(AnimTest, Zax2WithoutKeysReadsNoKeyBlock) {
  AnimData d;
  GroupData g;
  g.curves.push_back({zAnimation::Curve::None, -1, 1, 1, 1, 1});
  d.groups.push_back(g);
  bool ok = false;
  // Bytes after the curve records are never read.
  zMemoryAnimation* m = this->LoadAnim(this->Write("k0.zax2", Zax2Bytes(d) + "trailing junk"), &ok);
  ASSERT_TRUE(ok) << this->log.text;
  EXPECT_EQ(0, m->GetNumKeys());
  EXPECT_EQ(1, m->GetGroupAt(0).GetNumCurves());
  m->Release();
}

// Ramp loads first, and only afterwards is the curve set to None, which the loader would refuse.
// Sampling that keyed curve then aborts with a message naming type 0.
TEST_F(AnimTest, KeyedCurveWithoutInterpolationIsFatalWhenSampled) {
  bool ok = false;
  zMemoryAnimation* m = this->LoadAnim(this->Write("n.zanim2", Zanim2Text(Ramp(zAnimation::Group::Clamp))), &ok);
  ASSERT_TRUE(ok);
  m->GetGroupAt(0).GetCurveAt(0).SetIpolType(zAnimation::Curve::None);
  vector4 out;
  EXPECT_DEATH(m->SampleCurves(0.0f, 0, 0, 1, &out), "invalid curveIpolType 0!");
  m->Release();
}

// The word lookup is case-sensitive and unknown words fall back: "Quat" gives Linear and "loop"
// gives Clamp.
TEST_F(AnimTest, WordsConvertToTypes) {
  EXPECT_EQ(zAnimation::Curve::None, zAnimation::Curve::StringToIpolType("none"));
  EXPECT_EQ(zAnimation::Curve::Step, zAnimation::Curve::StringToIpolType("step"));
  EXPECT_EQ(zAnimation::Curve::Quat, zAnimation::Curve::StringToIpolType("quat"));
  EXPECT_EQ(zAnimation::Curve::Linear, zAnimation::Curve::StringToIpolType("Quat"));
  EXPECT_EQ(zAnimation::Group::Repeat, zAnimation::Group::StringToLoopType("repeat"));
  EXPECT_EQ(zAnimation::Group::Clamp, zAnimation::Group::StringToLoopType("loop"));
}

// ---- malformed files ----

struct BadText {
  const char* what;
  const char* text;
};

TEST_F(AnimTest, MalformedZanim2FilesAreRefused) {
  // This valid head declares 1 group and 2 keys, so cases that follow it are checked against these
  // counts as well as on their own.
  const char* head = "type zanim2\nnumgroups 1\nnumkeys 2\n";
  // This key line has 1104 characters before its newline, past the 1023-character limit that the
  // expected message names.
  const std::string longLine = "key " + std::string(1100, '1') + "\n";
  // In the range cases, 2 keys at stride 1 from first key 1 reach index 2 of 2 keys, and stride 5
  // from key 0 reaches index 5 of 4 keys.
  const BadText cases[] = {
      {"negative group count", "numgroups -1\n"},
      {"huge group count", "numgroups 2000000000\n"},
      {"negative key count", "numkeys -5\n"},
      {"huge key count", "numkeys 99999999999\n"},
      {"negative curve count", "numgroups 1\ngroup -1 0 2 1 0.5 repeat\n"},
      {"negative group key count", "numgroups 1\ngroup 1 0 -2 1 0.5 repeat\n"},
      {"curve before group", "numgroups 1\ncurve linear -1 0 0 0 0\n"},
      {"too many groups", "numgroups 1\ngroup 0 0 0 1 0.5 repeat\ngroup 0 0 0 1 0.5 repeat\n"},
      {"too many curves", "numgroups 1\ngroup 1 0 0 1 0.5 repeat\ncurve linear -1 0 0 0 0\ncurve linear -1 0 0 0 0\n"},
      {"too many keys", "numkeys 1\nkey 0 0 0 0\nkey 1 1 1 1\n"},
      {"key beyond numkeys 0", "numkeys 0\nkey 0 0 0 0\n"},
      {"short group line", "numgroups 1\ngroup 1 0 2 1 0.5\n"},
      {"short curve line", "numgroups 1\ngroup 1 0 2 1 0.5 repeat\ncurve linear 0 0 0\n"},
      {"short key line", "numkeys 1\nkey 0 0 0\n"},
      {"first key out of range", "numgroups 1\nnumkeys 2\ngroup 1 0 2 1 0.5 repeat\ncurve linear 1 0 0 0 0\n"},
      {"stride past the keys", "numgroups 1\nnumkeys 4\ngroup 1 0 2 5 0.5 repeat\ncurve linear 0 0 0 0 0\n"},
      {"negative stride", "numgroups 1\nnumkeys 4\ngroup 1 0 2 -1 0.5 repeat\ncurve linear 0 0 0 0 0\n"},
      {"first key below -1", "numgroups 1\nnumkeys 4\ngroup 1 0 2 1 0.5 repeat\ncurve linear -2 0 0 0 0\n"},
      {"keyed curve without interpolation",
       "numgroups 1\nnumkeys 4\ngroup 1 0 2 1 0.5 repeat\ncurve none 0 0 0 0 0\n"},
      {"unknown keyword", "numgroups 1\nbogus 1 2 3\n"},
      {"wrong type", "type zanim3\n"},
      {"type without word", "type\n"},
  };
  // i numbers the files across both loops, so each write gets a new name.
  int i = 0;
  for (const BadText& bc : cases) {
    SCOPED_TRACE(bc.what);
    // The log is cleared once per case, so both loads of a case add to the same text.
    this->log.text.clear();
    // Each case on its own, and once more after a valid head.
    for (int withHead = 0; withHead < 2; withHead++) {
      const std::string text = (withHead ? std::string(head) : std::string()) + bc.text;
      bool ok = true;
      // A refused load must leave the animation unloaded, with no groups or keys, and must log a
      // message naming zMemoryAnimation.
      zMemoryAnimation* m = this->LoadAnim(this->Write("bad" + std::to_string(i++) + ".zanim2", text), &ok);
      EXPECT_FALSE(ok);
      EXPECT_TRUE(m->IsUnloaded());
      EXPECT_EQ(0, m->GetNumGroups());
      EXPECT_EQ(0, m->GetNumKeys());
      EXPECT_NE(std::string::npos, this->log.text.find("zMemoryAnimation")) << this->log.text;
      m->Release();
    }
  }
  {
    SCOPED_TRACE("line longer than the buffer");
    this->log.text.clear();
    bool ok = true;
    zMemoryAnimation* m = this->LoadAnim(this->Write("long.zanim2", std::string(head) + longLine), &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(std::string::npos, this->log.text.find("longer than 1023")) << this->log.text;
    m->Release();
  }
}

TEST_F(AnimTest, Zanim2MessagesNameTheProblem) {
  bool ok = true;
  // numgroups 0 is valid, so only the unknown keyword can make this load fail.
  zMemoryAnimation* m = this->LoadAnim(this->Write("kw.zanim2", "numgroups 0\nfrobnicate\n"), &ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(std::string::npos, this->log.text.find("Unknown keyword frobnicate in zanim2 file")) << this->log.text;
  m->Release();
  this->log.text.clear();
  m = this->LoadAnim(this->Write("ty.zanim2", "type zanimX\n"), &ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(std::string::npos, this->log.text.find("has invalid type zanimX, must be 'zanim2'")) << this->log.text;
  m->Release();
  this->log.text.clear();
  // Nothing is written at this path, so opening the file fails.
  m = this->LoadAnim(this->dir + "/missing.zanim2", &ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(std::string::npos, this->log.text.find("Could not open file")) << this->log.text;
  m->Release();
}

namespace {
// Overwrites 4 bytes of a zax2 image with a little-endian int32.
std::string Patch32(std::string s, size_t at, int32_t v) {
  for (int i = 0; i < 4; i++) s[at + i] = char((uint32_t(v) >> (8 * i)) & 0xff);
  return s;
}
// The 16-bit counterpart of Patch32, used here for the ipol field of a curve record.
std::string Patch16(std::string s, size_t at, int16_t v) {
  s[at] = char(uint16_t(v) & 0xff);
  s[at + 1] = char(uint16_t(v) >> 8);
  return s;
}
}  // namespace

TEST_F(AnimTest, MalformedZax2FilesAreRefused) {
  const AnimData d = TwoGroups();
  const std::string good = Zax2Bytes(d);
  // The group headers follow the 12-byte head of magic and two counts, and the first curve record
  // follows two 24-byte group headers, at 60.
  const size_t groups = 12, curves = 12 + 2 * 24;  // group headers, first curve record
  struct BadBytes {
    const char* what;
    std::string bytes;
  };
  // groups + 8 is the first group's key count and groups + 12 its stride. curves + 2 is the first
  // curve's first key, after its 2-byte ipol. A key count of 12 against 11 written keys leaves the
  // file 16 bytes short.
  const BadBytes cases[] = {
      {"empty file", ""},
      {"short header", good.substr(0, 7)},
      {"wrong magic", Patch32(good, 0, 0x5A415833)},
      {"negative group count", Patch32(good, 4, -1)},
      {"huge group count", Patch32(good, 4, 0x7fffffff)},
      {"negative key count", Patch32(good, 8, -3)},
      {"huge key count", Patch32(good, 8, 0x40000000)},
      {"key count beyond the data", Patch32(good, 8, 12)},
      {"negative curve count", Patch32(good, groups, -1)},
      {"huge curve count", Patch32(good, groups, 0x10000000)},
      {"negative group key count", Patch32(good, groups + 8, -1)},
      {"truncated in group headers", good.substr(0, groups + 30)},
      {"truncated in curves", good.substr(0, curves + 30)},
      {"truncated in keys", good.substr(0, good.size() - 1)},
      {"first key out of range", Patch32(good, curves + 2, 11)},
      {"first key below -1", Patch32(good, curves + 2, -7)},
      {"stride past the keys", Patch32(good, groups + 12, 1000000)},
      {"keyed curve with interpolation 7", Patch16(good, curves, 7)},
      {"keyed curve with interpolation -1", Patch16(good, curves, -1)},
      {"keyed curve without interpolation", Patch16(good, curves, 0)},
  };
  int i = 0;
  for (const BadBytes& bc : cases) {
    SCOPED_TRACE(bc.what);
    this->log.text.clear();
    bool ok = true;
    zMemoryAnimation* m = this->LoadAnim(this->Write("bad" + std::to_string(i++) + ".zax2", bc.bytes), &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(m->IsUnloaded());
    EXPECT_EQ(0, m->GetNumGroups());
    EXPECT_EQ(0, m->GetNumKeys());
    EXPECT_NE(std::string::npos, this->log.text.find("zMemoryAnimation")) << this->log.text;
    m->Release();
  }
  this->log.text.clear();
  bool ok = true;
  // A magic of 1 checks the exact message for a wrong magic.
  zMemoryAnimation* m = this->LoadAnim(this->Write("magic.zax2", Patch32(good, 0, 1)), &ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(std::string::npos, this->log.text.find("is not a ZAX2 file!")) << this->log.text;
  m->Release();
}

// A valid zax2 image under a name ending in neither .zanim2 nor .zax2 fails to load and logs
// nothing.
TEST_F(AnimTest, OtherExtensionsFailSilently) {
  this->log.text.clear();
  bool ok = true;
  zMemoryAnimation* m = this->LoadAnim(this->Write("a.anim", Zax2Bytes(TwoGroups())), &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(m->IsUnloaded());
  EXPECT_EQ("", this->log.text);
  m->Release();
}

// ---- the animation server ----

TEST_F(AnimTest, ServerSharesAnimationsByName) {
  const std::string path = this->Write("shared.zax2", Zax2Bytes(TwoGroups()));
  bool ok = false;
  zMemoryAnimation* first = this->LoadAnim(path, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(0, remove(path.c_str()));  // the second user must not read the file again
  zAnimation* second = this->as->NewMemoryAnimation(path.c_str());
  EXPECT_EQ(first, second);
  EXPECT_TRUE(second->IsValid());
  // Two users share one object, which has a reference count of 2, and the resource server holds a
  // single Animation entry for the path.
  EXPECT_EQ(2, first->GetRefCount());
  EXPECT_EQ(1, this->rs->GetNumResources(zResource::Animation));
  EXPECT_EQ(first, this->rs->FindResource(path.c_str(), zResource::Animation));

  // A name without a file still yields a new zmemoryanimation, left unloaded, so
  // NewMemoryAnimation itself does not load it.
  zAnimation* other = this->as->NewMemoryAnimation("anims:other.zax2");
  EXPECT_NE(first, other);
  EXPECT_TRUE(other->IsUnloaded());
  EXPECT_TRUE(other->IsA(this->ks->FindClass("zmemoryanimation")));
  other->Release();
  second->Release();
  first->Release();
  // Releasing all three references empties the resource pool of animations.
  EXPECT_EQ(0, this->rs->GetNumResources(zResource::Animation));
}

TEST_F(AnimTest, ServerUnloadsAnimationsWhenItGoes) {
  bool ok = false;
  zMemoryAnimation* m = this->LoadAnim(this->Write("u.zanim2", Zanim2Text(TwoGroups())), &ok);
  ASSERT_TRUE(ok);
  // Releasing the server clears its singleton and unloads the animation the test still holds. The
  // test then drops its own reference.
  this->as->Release();
  this->as = nullptr;
  EXPECT_EQ(nullptr, zAnimationServer::Instance());
  EXPECT_TRUE(m->IsUnloaded());
  EXPECT_EQ(0, m->GetNumGroups());
  m->Release();
}

TEST_F(AnimTest, StreamingAnimationsAreNotAvailable) {
  // Instead of an object, the call returns null and logs a message naming zstreaminganimation.
  EXPECT_EQ(nullptr, this->as->NewStreamingAnimation());
  EXPECT_NE(std::string::npos, this->log.text.find("zstreaminganimation")) << this->log.text;
}

TEST_F(AnimTest, ServerAssertions) {
  // Creating a second server while one exists dies on the singleton assert. The pattern allows any
  // text between the banner and the condition.
  EXPECT_DEATH(this->ks->New("zanimationserver", "/sys/servers/anim2"),
               std::string(kAssertBanner) + "(.|\n)*0 == Singleton");
  EXPECT_DEATH(this->as->NewMemoryAnimation(nullptr), std::string(kAssertBanner) + "(.|\n)*rsrcName");
  // Sampling a group without keys directly is a programmer error.
  zAnimation::Group g;
  int k0, k1;
  float f;
  // A default group has no keys, so it fails the key index range assert.
  EXPECT_DEATH(g.TimeToIndex(0.0f, k0, k1, f),
               std::string(kAssertBanner) + "(.|\n)*keyIndex0 >= 0\\) && \\(keyIndex0 < this->numKeys");
}

// ---- a block of an open file ----

TEST_F(AnimTest, LoadsAZax2BlockOfAnOpenFile) {
  const AnimData d = TwoGroups();
  const std::string block = Zax2Bytes(d);
  // The zax2 block starts at byte 37 and is followed by 20 padding bytes, so Load must respect
  // both the offset and the length.
  const std::string path = this->Write("bundle.bin", std::string(37, 'x') + block + std::string(20, 'y'));
  zFile* file = zFileServer2::Instance()->NewFileObject();
  ASSERT_TRUE(file->Open(path.c_str(), "rb"));

  zMemoryAnimation* m = static_cast<zMemoryAnimation*>(this->as->NewMemoryAnimation("bundle:walk"));
  // Loads the block from the file that is already open, under a name that has no file of its own.
  EXPECT_TRUE(m->Load(file, 37, int(block.size())));
  EXPECT_TRUE(m->IsValid());
  ExpectHolds(m, d);
  m->Unload();

  // A block cut short, or one reaching past the file, is refused.
  EXPECT_FALSE(m->Load(file, 37, int(block.size()) - 1));
  EXPECT_TRUE(m->IsUnloaded());
  EXPECT_FALSE(m->Load(file, 37, int(block.size()) + 100));
  // A negative offset is refused too, and after each failed load the animation holds no groups.
  EXPECT_FALSE(m->Load(file, -1, 10));
  EXPECT_TRUE(m->IsUnloaded());
  EXPECT_EQ(0, m->GetNumGroups());
  file->Close();
  file->Release();
  m->Release();
}

TEST_F(AnimTest, ServerOutlivingTheResourceServerGoesQuietly) {
  bool ok = false;
  zMemoryAnimation* m = this->LoadAnim(this->Write("late.zax2", Zax2Bytes(TwoGroups())), &ok);
  ASSERT_TRUE(ok);
  m->Release();  // the last user: the animation unloads and leaves the pool
  this->rs->Release();
  this->rs = nullptr;
  this->as->Release();  // nothing left to unload, no resource server to ask
  this->as = nullptr;
  // The singleton is cleared even though the resource server was released first.
  EXPECT_EQ(nullptr, zAnimationServer::Instance());
}
