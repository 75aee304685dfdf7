// One role of the three-process lobby test (threeproc_test.cpp): a kernel
// with every package, the role's Tcl script, and a frame loop that drives
// the clocks and Triggers of the objects at the fixed paths.
//
//   netrole <project dir> <role script> <seconds> [name=value ...]
//
// The name=value pairs become Tcl globals before the script runs. The
// script creates "/net/session" (a session server or client) and the net
// server and client under "/sys/servers", and defines the procedure "step",
// called once a frame after the Triggers; it answers "done" to finish.
// The program prints RESULT lines for the test to read and exits 0 when the
// role finished, 1 when it ran out of time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kernel/zipcaddress.h"
#include "kernel/zkernelserver.h"
#include "network/znetclient.h"
#include "network/znetserver.h"
#include "network/zsessionclient.h"
#include "network/zsessionserver.h"
#include "script/ztclserver.h"
#include "zscripthost_packages.h"

namespace {

bool LoopbackOnly(std::vector<uint32_t>& out) {
  out.assign(1, htonl(INADDR_LOOPBACK));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: netrole <project dir> <role script> <seconds> [name=value ...]\n");
    return 2;
  }
  // Nothing here may send beyond loopback.
  zIpcAddress::SetBroadcastAddress("127.255.255.255");
  zIpcAddress::SetLocalAddressSource(LoopbackOnly);

  zKernelServer* ks = new zKernelServer;
  zScriptHostState state = zscripthost_startup(ks, argv[1]);
  zString result;
  for (int i = 4; i < argc; i++) {
    const char* eq = strchr(argv[i], '=');
    if (!eq) continue;
    const std::string cmd = "set " + std::string(argv[i], eq - argv[i]) + " {" + std::string(eq + 1) + "}";
    state.scriptServer->Run(cmd.c_str(), result);
  }
  if (!state.scriptServer->RunScript(argv[2], result)) {
    fprintf(stderr, "netrole: script %s failed: %s\n", argv[2], result.Get());
    return 2;
  }

  const double seconds = atof(argv[3]);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  double clock = 0.0;
  int onStart = 0, startsSeen = 0;
  bool joinAccepted = false, wasStarted = false, done = false;
  while (!done && std::chrono::steady_clock::now() < end) {
    clock += 0.05;
    zRoot* session = ks->Lookup("/net/session");
    if (zSessionServer* s = dynamic_cast<zSessionServer*>(session)) {
      s->SetTime(clock);
      if (s->IsOpen()) s->Trigger();
    } else if (zSessionClient* c = dynamic_cast<zSessionClient*>(session)) {
      c->SetTime(clock);
      if (c->IsOpen()) c->Trigger();
    }
    if (zNetServer* ns = dynamic_cast<zNetServer*>(ks->Lookup("/sys/servers/netserver"))) {
      if (ns->IsOpen()) ns->Trigger();
      if (ns->IsStartSent() && !wasStarted) onStart++;
      wasStarted = ns->IsStartSent();
    }
    if (zNetClient* nc = dynamic_cast<zNetClient*>(ks->Lookup("/sys/servers/netclient"))) {
      nc->SetTime(clock);
      if (nc->IsOpen()) nc->Trigger();
      // Admitted: accepted, or started (the server starts only admitted members), seen after any Trigger,
      // also one that took the answer, the start and the end of the game at once.
      startsSeen = nc->GetNumStartsReceived();
      if (nc->GetClientStatus() == zNetClient::JoinAccepted || nc->GetClientStatus() == zNetClient::Started ||
          startsSeen > 0) {
        joinAccepted = true;
      }
    }
    if (state.scriptServer->Run("step", result) && strcmp(result.Get(), "done") == 0) done = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  zNetClient* nc = dynamic_cast<zNetClient*>(ks->Lookup("/sys/servers/netclient"));
  printf("RESULT finished %d\n", done ? 1 : 0);
  printf("RESULT joinaccepted %d\n", joinAccepted ? 1 : 0);
  printf("RESULT starts %d\n", startsSeen);
  printf("RESULT onstart %d\n", onStart);
  printf("RESULT netclientopen %d\n", nc && nc->IsOpen() ? 1 : 0);
  fflush(stdout);
  zscripthost_shutdown(state);
  delete ks;
  return done ? 0 : 1;
}
