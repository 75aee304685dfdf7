// zWatched: find or create the "zenv" of a published statistic.
#include "misc/zwatched.h"

#include <cstring>

zWatched::zWatched(const char* name, int type) {
  z_assert(name);
  char path[512];
  const char* prefix = "/sys/var/";
  // The assertion keeps prefix plus name, with its terminator, inside the 512-byte buffer before
  // strcpy and strcat.
  z_assert(strlen(prefix) + strlen(name) < sizeof(path));
  strcpy(path, prefix);
  strcat(path, name);
  this->set(path);

  zKernelServer* ks = zKernelServer::Instance();
  z_assert(ks);
  // Creates a zenv only when nothing exists at the path yet. It gets a zero-like start value for
  // its type ("empty" for strings). An existing object keeps its value, and an unknown type leaves
  // the new zenv unset.
  if (!ks->Lookup(path)) {
    zEnv* env = static_cast<zEnv*>(ks->New("zenv", path));
    switch (type) {
      case zArg::Int:
        env->SetI(0);
        break;
      case zArg::Float:
        env->SetF(0.0f);
        break;
      case zArg::String:
        env->SetS("empty");
        break;
      case zArg::Bool:
        env->SetB(false);
        break;
      case zArg::Object:
        env->SetO(nullptr);
        break;
      case zArg::Float4: {
        float4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
        env->SetF4(zero);
        break;
      }
      default:
        break;
    }
  }
}

zWatched::~zWatched() {}
