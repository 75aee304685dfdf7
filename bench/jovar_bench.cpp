// The application's start-up and frame time on the demo world, offscreen.
//
//   jovar_bench [frames]     (default 300; run from the build folder)
//
// Starts the kernel, the packages and the application object in this
// process, opens it on the run folder's data and runs the frame loop; a Tcl
// frame hook records the wall clock of every frame. The raw baseline does
// what the engine's first frame costs at the bottom: an SDL window with an
// OpenGL context, one clear and one swap, then the mean time of clear+swap.
//
//   RESULT jovar.first_frame_ms <ms>        start of Open to the first presented frame
//   RESULT jovar.frame_ms <ms>              mean frame time of the demo world
//   RESULT jovar.frame_p99_ms <ms>          99th percentile of the frame times
//   RESULT jovar.ai_ms <ms>                 mean per frame of the profilers under /sys/var:
//   RESULT jovar.physics_ms <ms>              profEntity_ai (the AI server, the hook's own
//   RESULT jovar.scene_ms <ms>                bookkeeping included), profEntity_physics,
//   RESULT jovar.gui_ms <ms>                  profSceneFrame, and the three profGUI_Draw*
//   RESULT jovar.render_ms <ms>               together; profEntity_render (scene and GUI drawn)
//   RESULT jovar.shadow_ms <ms>               and profSceneRenderShadow (the shadow passes, a part of the scene)
//   RESULT rawgl.first_frame_ms <ms>        window + context + clear + swap
//   RESULT rawgl.frame_ms <ms>              mean clear + swap
//   RESULT jovar.frame_ratio <engine/raw>
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jovarapp.h"
#include "jovarmain.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zscriptserver.h"

namespace {

double NowMs() {
  using namespace std::chrono;
  return double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
}

// The raw library: first frame and mean frame of clear + swap.
void RawGl(int frames, double& firstMs, double& frameMs) {
  const double t0 = NowMs();
  SDL_Init(SDL_INIT_VIDEO);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_Window* w = SDL_CreateWindow("raw", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext ctx = w ? SDL_GL_CreateContext(w) : nullptr;
  if (!ctx) {
    firstMs = frameMs = -1;
    return;
  }
  glClearColor(0.1f, 0.1f, 0.3f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SDL_GL_SwapWindow(w);
  glFinish();
  firstMs = NowMs() - t0;
  const double t1 = NowMs();
  for (int i = 0; i < frames; i++) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(w);
  }
  glFinish();
  frameMs = (NowMs() - t1) / frames;
  SDL_GL_DeleteContext(ctx);
  SDL_DestroyWindow(w);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
  if (frames < 3) {
    std::fprintf(stderr, "jovar_bench: at least 3 frames\n");
    return 2;
  }
  setenv("ALSOFT_DRIVERS", "null", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);

  double rawFirst = 0, rawFrame = 0;
  RawGl(frames, rawFirst, rawFrame);

  const std::string script = std::string(ZOLVAN_BENCH_BINARY_DIR) + "/jovar_bench.tcl";
  FILE* f = std::fopen(script.c_str(), "w");
  if (!f) return 1;
  std::fprintf(f,
               "source \"home:bin/startup.tcl\"\n"
               "set ::frame 0\n"
               "set ::stamps {}\n"
               "set ::prof {}\n"
               "proc profValue {name} {\n"
               "  if {[exists /sys/var/$name]} { return [/sys/var/$name.getf] }\n"
               "  return 0\n"
               "}\n"
               "proc OnWorldFrame {} {\n"
               "  incr ::frame\n"
               "  lappend ::stamps [clock microseconds]\n"
               "  set gui [expr {[profValue profGUI_DrawBush] + [profValue profGUI_DrawTexture] + [profValue profGUI_DrawText]}]\n"
               "  lappend ::prof [profValue profEntity_ai] [profValue profEntity_physics] [profValue profSceneFrame] $gui [profValue profEntity_render]"
               " [profValue profSceneRenderShadow]\n"
               "  if {$::frame >= %d} { exit }\n"
               "}\n",
               frames);
  std::fclose(f);

  const double t0 = NowMs();
  auto* ks = new zKernelServer;
  // The program's data: the build's run folder.
  ks->GetFileServer()->SetAssign("home", ZOLVAN_JOVAR_RUN_DIR);
  jovar_add_packages(ks);
  auto* app = new JovarApp(ks);
  app->SetDisplayMode(zDisplayMode2("Jovar", zDisplayMode2::Windowed, 0, 0, 640, 480, false, true, "Icon"));
  app->SetScriptServerClass("ztclserver");
  app->SetStartupScript(script.c_str());
  app->SetInputScript("home:bin/stdinput.tcl");
  int rc = 1;
  if (app->Open()) {
    app->Run();
    zString stamps;
    auto* tcl = static_cast<zScriptServer*>(ks->Lookup("/sys/servers/script"));
    tcl->Run("join $::stamps \" \"", stamps);
    // The hook of frame 2 runs after frame 1 was presented; "exit" ends the
    // loop at the next frame's script trigger, so one more stamp may follow.
    double first = 0, second = 0, last = 0, prev = 0;
    int n = 0;
    std::vector<double> frameTimes;
    for (const char* p = stamps.Get(); p && *p;) {
      char* end = nullptr;
      const double ms = std::strtod(p, &end) / 1000.0;
      if (end == p) break;
      if (n == 1) second = ms;
      if (n == 0) first = ms;
      if (n >= 2) frameTimes.push_back(ms - prev);
      prev = ms;
      last = ms;
      n++;
      p = end;
    }
    // The profilers, kProfs values a frame; frames 3 on (the first frames load and warm up).
    zString profText;
    tcl->Run("join $::prof \" \"", profText);
    std::vector<double> prof;
    for (const char* p = profText.Get(); p && *p;) {
      char* end = nullptr;
      const double v = std::strtod(p, &end);
      if (end == p) break;
      prof.push_back(v);
      p = end;
    }
    constexpr int kProfs = 6;
    double profMean[kProfs] = {0, 0, 0, 0, 0, 0};
    const size_t profFrames = prof.size() / kProfs;
    for (size_t i = 3; i < profFrames; i++) {
      for (int k = 0; k < kProfs; k++) profMean[k] += prof[i * kProfs + size_t(k)];
    }
    for (double& m : profMean) m = profFrames > 3 ? m / double(profFrames - 3) : 0.0;
    app->Close();
    if (n < frames) std::fprintf(stderr, "jovar_bench: %d frame stamps of %d: %s\n", n, frames, stamps.Get() ? stamps.Get() : "");
    if (n >= frames) {
      const double frameMs = (last - second) / double(n - 2);
      std::printf("RESULT jovar.first_frame_ms %.1f\n", second - t0);
      std::printf("RESULT jovar.frame_ms %.3f\n", frameMs);
      std::sort(frameTimes.begin(), frameTimes.end());
      const double p99 = frameTimes.empty() ? 0.0 : frameTimes[std::min(frameTimes.size() - 1, frameTimes.size() * 99 / 100)];
      std::printf("RESULT jovar.frame_p99_ms %.3f\n", p99);
      std::printf("RESULT jovar.ai_ms %.3f\n", profMean[0]);
      std::printf("RESULT jovar.physics_ms %.3f\n", profMean[1]);
      std::printf("RESULT jovar.scene_ms %.3f\n", profMean[2]);
      std::printf("RESULT jovar.gui_ms %.3f\n", profMean[3]);
      std::printf("RESULT jovar.render_ms %.3f\n", profMean[4]);
      std::printf("RESULT jovar.shadow_ms %.3f\n", profMean[5]);
      std::printf("RESULT rawgl.first_frame_ms %.1f\n", rawFirst);
      std::printf("RESULT rawgl.frame_ms %.3f\n", rawFrame);
      std::printf("RESULT jovar.frame_ratio %.1f\n", rawFrame > 0 ? frameMs / rawFrame : 0.0);
      (void)first;
      rc = 0;
    }
  }
  delete app;
  delete ks;
  return rc;
}
