#include <gtest/gtest.h>

#include "common/testenv.h"

int main(int argc, char** argv) {
  ztest::TempRoot();  // sets up HOME, XDG folders and drivers
  // Death tests fork after the process has threads; re-executing is safer.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
