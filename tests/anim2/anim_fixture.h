// Writers of small zanim2 and zax2 files from one description, and a kernel
// with the resource server and the animation server.
#pragma once

#include "common/assertbanner.h"
#include "common/capturelog.h"
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "anim2/zanimationserver.h"
#include "anim2/zmemoryanimation.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "resource/zresourceserver.h"

namespace animtest {

using ztest::kAssertBanner;

struct CurveData {
  int ipol = zAnimation::Curve::Linear;
  int firstKey = -1;
  float x = 0, y = 0, z = 0, w = 0;
};

struct GroupData {
  int startKey = 0;
  int numKeys = 0;
  int stride = 1;
  float keyTime = 0.5f;
  int loop = zAnimation::Group::Repeat;
  std::vector<CurveData> curves;
};

struct Key {
  float x, y, z, w;
};

// The content of an animation file, written in either format.
struct AnimData {
  std::vector<GroupData> groups;
  std::vector<Key> keys;
};

// One group of 4 keys, keyTime 0.5, a Linear curve over keys k = (k, 10k, 100k, 1).
AnimData Ramp(int loop, int startKey = 0);
// Two groups: three interleaved curves (Linear, Quat, Step) and a constant plus a stride-1 curve.
AnimData TwoGroups();
// The text of a zanim2 file.
std::string Zanim2Text(const AnimData& d);
// The bytes of a zax2 file.
std::string Zax2Bytes(const AnimData& d);

using CaptureLog = ztest::CaptureLog;

// The kernel with the resource server and the animation server at "/sys/servers/anim".
class AnimTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file into the test folder; returns its path.
  std::string Write(const std::string& name, const std::string& data);
  // A new shared memory animation of that file, loaded; the test owns one reference.
  zMemoryAnimation* LoadAnim(const std::string& path, bool* ok = nullptr);

  zKernelServer* ks = nullptr;
  zResourceServer* rs = nullptr;
  zAnimationServer* as = nullptr;
  CaptureLog log;
  std::string dir;
};

}  // namespace animtest
