// The network class package.
#include "network/znetworkpackage.h"

#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"

// Declares the network modules so that znetwork_package can add them.
Z_DECLARE_MODULE(zhttpserver);
Z_DECLARE_MODULE(znetclient);
Z_DECLARE_MODULE(znetserver);
Z_DECLARE_MODULE(zsessionclient);
Z_DECLARE_MODULE(zsessionclientcontext);
Z_DECLARE_MODULE(zsessionserver);
Z_DECLARE_MODULE(zsessionservercontext);

// Adds each of the seven network modules to the kernel server.
void znetwork_package(zKernelServer* ks) {
  Z_ADD_MODULE(ks, zhttpserver);
  Z_ADD_MODULE(ks, znetclient);
  Z_ADD_MODULE(ks, znetserver);
  Z_ADD_MODULE(ks, zsessionclient);
  Z_ADD_MODULE(ks, zsessionclientcontext);
  Z_ADD_MODULE(ks, zsessionserver);
  Z_ADD_MODULE(ks, zsessionservercontext);
}
