// The standard headers precompiled once for every library made with
// zolvan_library (cmake/ZolvanHelpers.cmake, option ZOLVAN_PCH). Only the
// standard library belongs here: the engine's own headers change too often,
// and a third-party header here would reach areas that do not depend on it.
// Sources still include what they use; a build with -DZOLVAN_PCH=OFF checks it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>
