// Cost of calling an engine command from Tcl ("/usr/bench.add 1": the first
// call goes through the engine's "unknown", which makes the resolved word a
// command of its own; later calls fill the input, dispatch and convert the
// output) against a plain
// Tcl object command that does the same work. Both run in the same process
// on the same interpreter; the summary prints both times and their ratio.
#include <benchmark/benchmark.h>
#include <tcl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "kernel/zroot.h"
#include "kernel/zscriptserver.h"
#include "script/ztclserver.h"

namespace {

// The object both paths work on: a running sum.
class zBenchObj : public zRoot {
 public:
  int sum = 0;
};

// The work itself, shared by both paths.
int AddTo(zBenchObj* obj, int n) {
  obj->sum += n;
  return obj->sum;
}

// i_add_i: adds the input to the sum and returns the sum.
void n_add(zObject* o, zCmd* cmd) {
  const int n = cmd->In()->GetI();
  cmd->Out()->SetI(AddTo(static_cast<zBenchObj*>(o), n));
}

// The plain Tcl command "benchadd n" doing the same.
int BenchAddCmd(ClientData clientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  int n = 0;
  if (objc != 2 || Tcl_GetIntFromObj(interp, objv[1], &n) != TCL_OK) return TCL_ERROR;
  Tcl_SetObjResult(interp, Tcl_NewIntObj(AddTo(static_cast<zBenchObj*>(clientData), n)));
  return TCL_OK;
}

}  // namespace

Z_IMPLEMENT_CLASS(zBenchObj, zbenchobj, "zroot")

void zbenchobj_initcmds(zClass* cl) {
  cl->BeginCmds();
  cl->AddCmd("i_add_i", Z_FOURCC('B', 'A', 'D', 'D'), n_add);
  cl->EndCmds();
}

namespace {

// The kernel, the Tcl server and the bench object, built once for all runs.
struct BenchWorld {
  zKernelServer* ks = nullptr;
  zTclServer* server = nullptr;
  zBenchObj* obj = nullptr;
  zLogHandler quietLog;  // the engine's log output is dropped

  BenchWorld() {
    ks = new zKernelServer;
    ks->SetLogHandler(&quietLog);
    ks->AddModule("zscriptserver", zscriptserver_init, zscriptserver_new);
    ks->AddModule("ztclserver", ztclserver_init, ztclserver_new);
    ks->AddModule("zbenchobj", zbenchobj_init, zbenchobj_new);
    server = static_cast<zTclServer*>(ks->New("ztclserver", "/sys/servers/script"));
    obj = static_cast<zBenchObj*>(ks->New("zbenchobj", "/usr/bench"));
    Tcl_CreateObjCommand(server->GetInterp(), "benchadd", BenchAddCmd, obj, nullptr);
  }
  ~BenchWorld() {
    Tcl_DeleteCommand(server->GetInterp(), "benchadd");
    obj->Release();
    server->Release();
    ks->SetLogHandler(nullptr);
    delete ks;
  }
};

BenchWorld* world = nullptr;

// Evaluates one prepared script per iteration; the script object keeps its
// compiled form between iterations, as a procedure body would.
void RunScript(benchmark::State& state, const char* text) {
  Tcl_Interp* interp = world->server->GetInterp();
  Tcl_Obj* script = Tcl_NewStringObj(text, -1);
  Tcl_IncrRefCount(script);
  if (Tcl_EvalObjEx(interp, script, 0) != TCL_OK) {
    state.SkipWithError(Tcl_GetStringResult(interp));
  }
  for (auto _ : state) {
    Tcl_EvalObjEx(interp, script, 0);
    benchmark::DoNotOptimize(Tcl_GetObjResult(interp));
  }
  Tcl_DecrRefCount(script);
  state.SetItemsProcessed(state.iterations());
}

void BM_EngineCommandThroughTcl(benchmark::State& state) {
  RunScript(state, "/usr/bench.add 1");
}
BENCHMARK(BM_EngineCommandThroughTcl);

void BM_PlainTclCommand(benchmark::State& state) {
  RunScript(state, "benchadd 1");
}
BENCHMARK(BM_PlainTclCommand);

// Keeps each benchmark's time per iteration for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (!r.error_occurred) nsPerCall[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> nsPerCall;
};

}  // namespace

// Evaluates `text` n times (the first evaluation before them): what instruction counters measure
// (valgrind --tool=callgrind --toggle-collect='*CountedRun*' ... --count=N gives instructions per call).
__attribute__((noinline)) void CountedRun(Tcl_Interp* interp, Tcl_Obj* script, long n) {
  for (long k = 0; k < n; k++) Tcl_EvalObjEx(interp, script, 0);
}

void CountOnly(const char* text, long n) {
  Tcl_Interp* interp = world->server->GetInterp();
  Tcl_Obj* script = Tcl_NewStringObj(text, -1);
  Tcl_IncrRefCount(script);
  Tcl_EvalObjEx(interp, script, 0);
  CountedRun(interp, script, n);
  Tcl_DecrRefCount(script);
}

int main(int argc, char** argv) {
  // --count=N --script=engine|plain: only evaluates that script N times (for instruction counts).
  if (argc == 3 && strncmp(argv[1], "--count=", 8) == 0 && strncmp(argv[2], "--script=", 9) == 0) {
    world = new BenchWorld;
    CountOnly(strcmp(argv[2] + 9, "plain") == 0 ? "benchadd 1" : "/usr/bench.add 1", atol(argv[1] + 8));
    delete world;
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  world = new BenchWorld;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto engine = reporter.nsPerCall.find("BM_EngineCommandThroughTcl");
  const auto plain = reporter.nsPerCall.find("BM_PlainTclCommand");
  if (engine != reporter.nsPerCall.end() && plain != reporter.nsPerCall.end() && plain->second > 0) {
    printf("\nengine command through Tcl: %.1f ns/call\n", engine->second);
    printf("plain Tcl command:          %.1f ns/call\n", plain->second);
    printf("ratio (engine / plain):     %.2f\n", engine->second / plain->second);
    printf("RESULT dispatch.ratio %.2f\n", engine->second / plain->second);
  }
  delete world;
  benchmark::Shutdown();
  return 0;
}
