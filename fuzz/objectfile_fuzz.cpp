// Binary object files ('ZOB0') run by the binary script server on a fresh
// object, as a persisted object file is loaded.
#include <cstdint>
#include <string>

#include "common/fuzzenv.h"
#include "kernel/zenv.h"
#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "kernel/zroot.h"
#include "script/zbinscriptserver.h"
#include "util/zstring.h"

namespace {

zScriptServer* Loader() {
  static zScriptServer* loader = nullptr;
  if (!loader) loader = zfuzz::Kernel()->GetPersistServer<zPersistServer>()->GetLoader("zbinscriptserver");
  return loader;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zKernelServer* ks = zfuzz::Kernel();
  zScriptServer* loader = Loader();
  const std::string path = zfuzz::WriteInput(data, size, "input.n2");
  // The file runs on its own object, as the kernel's Load runs it on the object it creates.
  zRoot* target = ks->New("zroot", "/usr/fuzz");
  zRoot* old = ks->GetCwd();
  ks->SetCwd(target);
  zString result;
  loader->RunScript(path.c_str(), result);
  ks->SetCwd(old);
  target->Release();
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  zKernelServer* ks = zfuzz::Kernel();
  zPersistServer* ps = ks->GetPersistServer<zPersistServer>();
  ps->SetSaverClass("zbinscriptserver");
  zRoot* root = ks->New("zroot", "/usr/seed");
  static_cast<zEnv*>(ks->New("zenv", "/usr/seed/count"))->SetI(42);
  static_cast<zEnv*>(ks->New("zenv", "/usr/seed/speed"))->SetF(2.5f);
  static_cast<zEnv*>(ks->New("zenv", "/usr/seed/title"))->SetS("a \"quoted\" $name [x]");
  static_cast<zEnv*>(ks->New("zenv", "/usr/seed/flag"))->SetB(true);
  ks->New("zroot", "/usr/seed/child/grandchild");
  if (!root->SaveAs((dir + "/tree.n2").c_str())) {
    fprintf(stderr, "objectfile seeds: SaveAs failed\n");
    exit(1);
  }
  root->Release();
}
