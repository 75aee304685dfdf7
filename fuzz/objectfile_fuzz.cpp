// Object files loaded as the program loads them: the persistence server reads
// the "$parser:...$" and "$class:...$" header, creates the object of the class
// the file names (retrying with "<path>/_main.z2" when it cannot) and runs the
// file with the script server the header names: the Tcl server for the text
// form that every shipped object file has, the binary server for 'ZOB0'. The
// input is loaded twice in a fresh kernel of the program's classes: named
// after the file (Load, as the script command "get" loads) and under a given
// name (LoadAs, as entities load their mixers and stubs).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fuzzenv.h"
#include "common/scriptenv.h"
#include "common/testenv.h"
#include "kernel/zenv.h"
#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "kernel/zroot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = zfuzz::WriteInput(data, size, "input.n2");
  zfuzz::ScriptKernel kernel;
  zKernelServer* ks = kernel.Kernel();
  // An object of a class outside the hierarchy belongs to the caller.
  zObject* obj = ks->Load(path.c_str());
  if (obj && !obj->IsA("zroot")) obj->Release();
  // Loading over an object that exists is the caller's error: the file may have made one of that name.
  if (!ks->Lookup("/usr/loaded")) ks->LoadAs(path.c_str(), "/usr/loaded");
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  // A tree of the kernel's own classes in both forms.
  zKernelServer* ks = zfuzz::Kernel();
  zPersistServer* ps = ks->GetPersistServer<zPersistServer>();
  zRoot* root = ks->New("zroot", "/usr/seed");
  static_cast<zEnv*>(ks->New("zenv", "/usr/seed/count"))->SetI(42);
  static_cast<zEnv*>(ks->New("zenv", "/usr/seed/speed"))->SetF(2.5f);
  static_cast<zEnv*>(ks->New("zenv", "/usr/seed/title"))->SetS("a \"quoted\" $name [x]");
  static_cast<zEnv*>(ks->New("zenv", "/usr/seed/flag"))->SetB(true);
  ks->New("zroot", "/usr/seed/child/grandchild");
  for (const char* saver : {"zbinscriptserver", "ztclserver"}) {
    ps->SetSaverClass(saver);
    const std::string name = dir + "/tree-" + saver + ".n2";
    if (!root->SaveAs(name.c_str())) {
      fprintf(stderr, "objectfile seeds: SaveAs with %s failed\n", saver);
      exit(1);
    }
  }
  root->Release();
  // The object files the program ships: scene nodes and the fighter's animation mixer.
  for (const char* file : {"data/shapes/crate.n2", "data/shapes/fountain.n2", "data/shapes/fighter.n2",
                           "data/shapes/sun.n2", "data/anims/fighter_mixer.n2", "data/shapes/stubs/physvis.z2"}) {
    const std::string text = ztest::ReadFile(zfuzz::SourceDir() + "/" + file);
    if (text.empty()) {
      fprintf(stderr, "objectfile seeds: no %s\n", file);
      exit(1);
    }
    std::string name = file;
    for (char& c : name) {
      if (c == '/') c = '-';
    }
    zfuzz::WriteSeed(dir, name.c_str(), text);
  }
  // A header that names a class no one knows (the "_main.z2" retry) and one without a parser.
  zfuzz::WriteSeed(dir, "unknown-class.n2", "# ---\n# $parser:ztclserver$ $class:zfuzznothing$\n# ---\n");
  zfuzz::WriteSeed(dir, "no-parser.n2", "# $class:zroot$\nnew zroot a\n");
}
