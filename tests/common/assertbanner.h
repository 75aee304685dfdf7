// The banner a fatal assertion prints, as a death-test pattern. Death tests
// match it followed by the failing expression:
//
//     EXPECT_DEATH(list.Pop(), std::string(ztest::kAssertBanner) + ".*!this->IsEmpty\\(\\)");
//     EXPECT_DEATH(f(), ZTEST_ASSERT_BANNER "\nexpression: x > 0\n");   // literal form
#pragma once

#define ZTEST_ASSERT_BANNER "\\*\\*\\* ZOLVAN ASSERTION \\*\\*\\*"

namespace ztest {
inline constexpr const char* kAssertBanner = ZTEST_ASSERT_BANNER;
}  // namespace ztest
