// The application's start-up and frame time on the demo world, offscreen.
//
//   jovar_bench [frames] [rounds]     (defaults 300 and 5; run from the build folder)
//
// A round starts the kernel, the packages and the application object in a
// process of its own, opens it on the run folder's data and runs the frame
// loop; a command of the benchmark, called by a Tcl frame hook, records the
// wall clock of every frame and the profilers under /sys/var. The raw
// baseline, in the same process before the application, does what the
// engine's first frame costs at the bottom: an SDL window with an OpenGL
// context, one clear and one swap, finished, then the mean time of
// clear+swap. The application's first frame is finished the same way
// (glFinish on the next frame's hook) before its time is taken. With more
// than one round, each runs in a child process (the first frame is a cold
// start each time) and the figures below are the medians of the rounds.
//
//   RESULT jovar.first_frame_ms <ms>        start of Open to the first frame, drawn to the end
//   RESULT jovar.frame_ms <ms>              mean frame time of the demo world
//   RESULT jovar.frame_p99_ms <ms>          99th percentile of the frame times
//   RESULT jovar.ai_ms <ms>                 mean per frame of the profilers under /sys/var:
//   RESULT jovar.physics_ms <ms>              profEntity_ai (the AI server, the hook's own
//   RESULT jovar.scene_ms <ms>                bookkeeping included), profEntity_physics,
//   RESULT jovar.gui_ms <ms>                  profSceneFrame, and the three profGUI_Draw*
//   RESULT jovar.render_ms <ms>               together; profEntity_render (scene and GUI drawn)
//   RESULT jovar.shadow_ms <ms>               and profSceneRenderShadow (the shadow passes, a part of the scene)
//   RESULT rawgl.first_frame_ms <ms>        window + context + clear + swap, finished
//   RESULT rawgl.frame_ms <ms>              mean clear + swap
//   RESULT jovar.ratio <engine/raw>         frame_ms / rawgl.frame_ms
//   RESULT jovar.ai_share <ai/frame>        ai_ms / frame_ms
//   RESULT jovar.frame_over_render <f/r>    frame_ms / render_ms
//   RESULT jovar.first_frame_ratio <e/raw>  first_frame_ms / rawgl.first_frame_ms
// The last four come twice more: pooled over the rounds (the ratio of the
// rounds' mean figures) as shown, and as `<name>.median`, the median of the
// rounds' own ratios.
#include <SDL.h>
#include <epoxy/gl.h>
#include <tcl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "jovarapp.h"
#include "jovarmain.h"
#include "kernel/zenv.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "script/ztclserver.h"

namespace {

double NowMs() {
  using namespace std::chrono;
  return double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The raw library: first frame (finished) and mean frame of clear + swap.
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

// The profilers recorded each frame.
constexpr int kProfs = 6;

// What the frame hook records: a wall-clock stamp and kProfs profiler values a frame.
struct Sampler {
  zKernelServer* ks = nullptr;
  std::vector<double> stamps;
  std::vector<double> prof;

  double Profiler(const char* name) const {
    auto* env = dynamic_cast<zEnv*>(this->ks->Lookup(name));
    return env && env->GetType() == zArg::Float ? double(env->GetF()) : 0.0;
  }
};

// "benchSample": records the frame; answers the number of frames recorded. The
// second call (the first frame was presented before it) first waits for the
// GL to finish drawing, as the raw side's first frame does.
int BenchSample(ClientData data, Tcl_Interp* interp, int, Tcl_Obj* const*) {
  auto* s = static_cast<Sampler*>(data);
  if (s->stamps.size() == 1) glFinish();
  s->stamps.push_back(NowMs());
  const double gui = s->Profiler("/sys/var/profGUI_DrawBush") + s->Profiler("/sys/var/profGUI_DrawTexture") +
                     s->Profiler("/sys/var/profGUI_DrawText");
  const double values[kProfs] = {s->Profiler("/sys/var/profEntity_ai"),    s->Profiler("/sys/var/profEntity_physics"),
                                 s->Profiler("/sys/var/profSceneFrame"),   gui,
                                 s->Profiler("/sys/var/profEntity_render"), s->Profiler("/sys/var/profSceneRenderShadow")};
  s->prof.insert(s->prof.end(), values, values + kProfs);
  Tcl_SetObjResult(interp, Tcl_NewIntObj(int(s->stamps.size())));
  return TCL_OK;
}

// One round in this process: prints its RESULT lines; false when the application did not run its frames.
bool RunRound(int frames, std::map<std::string, double>& out) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);

  double rawFirst = 0, rawFrame = 0;
  RawGl(frames, rawFirst, rawFrame);

  const std::string script = std::string(ZOLVAN_BENCH_BINARY_DIR) + "/jovar_bench_" + std::to_string(getpid()) + ".tcl";
  FILE* f = std::fopen(script.c_str(), "w");
  if (!f) return false;
  std::fprintf(f,
               "source \"home:bin/startup.tcl\"\n"
               "proc OnWorldFrame {} {\n"
               "  if {[benchSample] >= %d} { exit }\n"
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
  Sampler sampler;
  sampler.ks = ks;
  bool ok = false;
  if (app->Open()) {
    auto* tcl = dynamic_cast<zTclServer*>(ks->Lookup("/sys/servers/script"));
    if (tcl) Tcl_CreateObjCommand(tcl->GetInterp(), "benchSample", BenchSample, &sampler, nullptr);
    app->Run();
    app->Close();
    // The hook of frame 2 runs after frame 1 was presented and finished; "exit"
    // ends the loop at the next frame's script trigger.
    const std::vector<double>& st = sampler.stamps;
    const int n = int(st.size());
    if (n < frames) std::fprintf(stderr, "jovar_bench: %d frame stamps of %d\n", n, frames);
    if (n >= frames) {
      std::vector<double> frameTimes;
      for (int i = 2; i < n; i++) frameTimes.push_back(st[size_t(i)] - st[size_t(i) - 1]);
      // The profilers: frames 3 on (the first frames load and warm up).
      double profMean[kProfs] = {0, 0, 0, 0, 0, 0};
      const size_t profFrames = sampler.prof.size() / kProfs;
      for (size_t i = 3; i < profFrames; i++) {
        for (int k = 0; k < kProfs; k++) profMean[k] += sampler.prof[i * kProfs + size_t(k)];
      }
      for (double& m : profMean) m = profFrames > 3 ? m / double(profFrames - 3) : 0.0;
      const double frameMs = (st[size_t(n) - 1] - st[1]) / double(n - 2);
      std::sort(frameTimes.begin(), frameTimes.end());
      out["jovar.first_frame_ms"] = st[1] - t0;
      out["jovar.frame_ms"] = frameMs;
      out["jovar.frame_p99_ms"] =
          frameTimes.empty() ? 0.0 : frameTimes[std::min(frameTimes.size() - 1, frameTimes.size() * 99 / 100)];
      out["jovar.ai_ms"] = profMean[0];
      out["jovar.physics_ms"] = profMean[1];
      out["jovar.scene_ms"] = profMean[2];
      out["jovar.gui_ms"] = profMean[3];
      out["jovar.render_ms"] = profMean[4];
      out["jovar.shadow_ms"] = profMean[5];
      out["rawgl.first_frame_ms"] = rawFirst;
      out["rawgl.frame_ms"] = rawFrame;
      ok = true;
    }
  }
  delete app;
  delete ks;
  std::remove(script.c_str());
  return ok;
}

// The ratios of one round's figures (or of the rounds' mean figures).
std::map<std::string, double> Ratios(const std::map<std::string, double>& m) {
  auto get = [&](const char* k) {
    auto it = m.find(k);
    return it == m.end() ? 0.0 : it->second;
  };
  auto div = [](double a, double b) { return b > 0.0 ? a / b : 0.0; };
  return {{"jovar.ratio", div(get("jovar.frame_ms"), get("rawgl.frame_ms"))},
          {"jovar.ai_share", div(get("jovar.ai_ms"), get("jovar.frame_ms"))},
          {"jovar.frame_over_render", div(get("jovar.frame_ms"), get("jovar.render_ms"))},
          {"jovar.first_frame_ratio", div(get("jovar.first_frame_ms"), get("rawgl.first_frame_ms"))}};
}

// Runs the rounds in child processes; false when one failed.
bool RunChildren(int frames, int rounds, std::vector<std::map<std::string, double>>& results) {
  char self[4096];
  const ssize_t len = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (len <= 0) return false;
  self[len] = '\0';
  setenv("ZOLVAN_BENCH_ROUND", "1", 1);
  for (int r = 0; r < rounds; r++) {
    const std::string cmd = "'" + std::string(self) + "' " + std::to_string(frames) + " 1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    std::map<std::string, double> round;
    char line[512];
    while (std::fgets(line, sizeof(line), p)) {
      char key[256];
      double v = 0;
      if (std::sscanf(line, "RESULT %255s %lf", key, &v) == 2) round[key] = v;
    }
    if (pclose(p) != 0 || round.empty()) {
      std::fprintf(stderr, "jovar_bench: round %d failed\n", r + 1);
      return false;
    }
    std::printf("# round %d:", r + 1);
    for (const auto& [k, v] : round) std::printf(" %s=%.3f", k.c_str(), v);
    std::printf("\n");
    std::fflush(stdout);
    results.push_back(round);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (frames < 3 || rounds < 1) {
    std::fprintf(stderr, "jovar_bench: at least 3 frames and 1 round\n");
    return 2;
  }
  std::vector<std::map<std::string, double>> results;
  if (rounds == 1 || std::getenv("ZOLVAN_BENCH_ROUND")) {
    std::map<std::string, double> round;
    if (!RunRound(frames, round)) return 1;
    if (std::getenv("ZOLVAN_BENCH_ROUND")) {
      // A child: the measured figures only; the parent derives the rest.
      for (const auto& [k, v] : round) std::printf("RESULT %s %.3f\n", k.c_str(), v);
      return 0;
    }
    results.push_back(round);
  } else if (!RunChildren(frames, rounds, results)) {
    return 1;
  }
  // The measured figures: medians of the rounds.
  std::map<std::string, std::vector<double>> figures;
  std::map<std::string, double> means;
  for (const auto& round : results) {
    for (const auto& [k, v] : round) {
      figures[k].push_back(v);
      means[k] += v / double(results.size());
    }
  }
  for (const auto& [k, v] : figures) std::printf("RESULT %s %.3f\n", k.c_str(), Median(v));
  // The ratios: pooled over the rounds, and the median of each round's own.
  std::map<std::string, std::vector<double>> perRound;
  for (const auto& round : results) {
    for (const auto& [k, v] : Ratios(round)) perRound[k].push_back(v);
  }
  for (const auto& [k, v] : Ratios(means)) {
    std::printf("RESULT %s %.3f\n", k.c_str(), v);
    std::printf("RESULT %s.median %.3f\n", k.c_str(), Median(perRound[k]));
  }
  return 0;
}
