// A test program that opens windows on SDL's offscreen driver keeps SDL's video and its OpenGL library loaded
// for the whole test process: add this file to its sources.
#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// OpenGL drivers keep a few allocations of their own until the process
// ends; unloading them with the last window would hide where those come
// from.
class KeepGlLoaded : public ::testing::Environment {
 public:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) SDL_GL_LoadLibrary(nullptr);
  }
};

[[maybe_unused]] ::testing::Environment* const keepGlLoaded = ::testing::AddGlobalTestEnvironment(new KeepGlLoaded);

}  // namespace
