// The application resource class package.
#include "jresource/jresourcepackage.h"

#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"

Z_DECLARE_MODULE(juidserver);

void jresource_package(zKernelServer* ks) {
  Z_ADD_MODULE(ks, juidserver);
}
