// The session server's record of one joined client.
#include "network/zsessionclientcontext.h"

#include "kernel/zkernelserver.h"
#include "kernel/ztypes.h"

Z_IMPLEMENT_CLASS(zSessionClientContext, zsessionclientcontext, "zroot")

zSessionClientContext::zSessionClientContext() : ipcClientId(0), refusalLogged(false), joinTime(0.0) {
  // Attributes past MaxClientAttrs are refused by the pool, which does not log those refusals.
  this->clientAttrs.SetMaxAttrs(MaxClientAttrs);
  this->clientAttrs.SetLogRefusals(false);
}

void zSessionClientContext::SetGuid(const char* g) {
  // A null guid fails the assertion before reaching Set.
  z_assert(g);
  this->guid.Set(g);
}
