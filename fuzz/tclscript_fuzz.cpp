// Tcl scripts run as the program runs its script files (the start-up and
// input scripts, "source"): read through the file server by the Tcl server
// and evaluated with the engine's commands ("new", "sel", "get", "emit",
// "post", ... and every object command through "unknown"), in a fresh kernel
// of the program's classes and servers. The interpreter is restricted as
// fuzz/common/scriptenv.h says; the target runs in the sandbox.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fuzzenv.h"
#include "common/scriptenv.h"
#include "common/testenv.h"
#include "util/zstring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = zfuzz::WriteInput(data, size, "input.tcl");
  zfuzz::ScriptKernel kernel;
  zString result;
  kernel.Script()->RunScript(path.c_str(), result);
  // What a script may leave behind to be run later: the functions the program calls after its start-up script.
  for (const char* function : {"OnStartup", "OnGraphicsStartup"}) {
    if (zTclServer* tcl = kernel.Script()) tcl->RunFunction(function, result);
  }
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  // The program's own scripts.
  for (const char* file : {"data/scripts/startup.tcl", "data/scripts/stdinput.tcl", "data/scripts/stdlight.tcl",
                           "data/scripts/gui.tcl", "data/scripts/sky.tcl", "data/scripts/sound.tcl",
                           "data/scripts/terrain.tcl", "data/scripts/fighters.tcl", "data/scripts/entity_test.tcl",
                           "data/scripts/playerhealth.tcl", "data/meshes/fighter/head.tcl"}) {
    const std::string text = ztest::ReadFile(zfuzz::SourceDir() + "/" + file);
    if (text.empty()) {
      fprintf(stderr, "tclscript seeds: no %s\n", file);
      exit(1);
    }
    std::string name = file;
    for (char& c : name) {
      if (c == '/') c = '-';
    }
    zfuzz::WriteSeed(dir, name.c_str(), text);
  }
  // The engine commands one by one.
  zfuzz::WriteSeed(dir, "objects.tcl",
                   "new zroot /usr/a\nsel /usr/a\nnew zenv count\ncount.seti 7\nset v [count.geti]\n"
                   "puts [psel]\nputs [dir]\nexists /usr/a/count\nsel ..\ndelete /usr/a/count\n"
                   "/usr/a.getchildren\n/sys/servers/variable.setintvariable x 3\n"
                   "/sys/servers/variable.getintvariable x\n");
  zfuzz::WriteSeed(dir, "signals.tcl",
                   "new zroot /usr/s\nemit /usr/s.noSuchSignal 1\npost 0.5 /usr/s.getname\n"
                   "/usr/s.saveas temp:s.n2\nset o [get temp:s.n2]\nputs $o\n");
  zfuzz::WriteSeed(dir, "procs.tcl",
                   "proc OnStartup {} {\n  set fs /sys/servers/file2\n  $fs.setassign data home:data/\n}\n"
                   "proc f {n} { if {$n > 0} { return [f [expr {$n - 1}]] } ; return [list a b {c d}] }\n"
                   "foreach x [f 5] { lappend l $x }\nstring map {a b} [join $l ,]\n");
}
