// The kernel package: the classes that every program of the engine has.
//
// Classes are registered in this order, superclasses first. Add a class of
// the kernel package with one Z_DECLARE_MODULE line and one Z_ADD_MODULE
// line; the kernel server creates its standard servers (file2, persist,
// remote, time) only for the classes registered here.
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"

Z_DECLARE_MODULE(zobject);
Z_DECLARE_MODULE(zroot);
Z_DECLARE_MODULE(zenv);
Z_DECLARE_MODULE(zfilenode);
Z_DECLARE_MODULE(zfileserver2);
Z_DECLARE_MODULE(zpersistserver);
Z_DECLARE_MODULE(zremoteserver);
Z_DECLARE_MODULE(zscriptserver);
Z_DECLARE_MODULE(zsignalserver);
Z_DECLARE_MODULE(ztimeserver);

void zkernel_package(zKernelServer* ks) {
  Z_ADD_MODULE(ks, zobject);
  Z_ADD_MODULE(ks, zroot);
  Z_ADD_MODULE(ks, zenv);
  Z_ADD_MODULE(ks, zfilenode);
  Z_ADD_MODULE(ks, zfileserver2);
  Z_ADD_MODULE(ks, zpersistserver);
  Z_ADD_MODULE(ks, zremoteserver);
  Z_ADD_MODULE(ks, zscriptserver);
  Z_ADD_MODULE(ks, zsignalserver);
  Z_ADD_MODULE(ks, ztimeserver);
}
