// Headers precompiled once for every test executable made with zolvan_test
// (cmake/ZolvanHelpers.cmake): GoogleTest and the standard headers most tests
// use. Only headers that rarely change belong here; the engine's own headers
// stay out, so editing them does not rebuild the precompiled header. Tests
// still include what they use: a build with -DZOLVAN_PCH=OFF checks that.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
