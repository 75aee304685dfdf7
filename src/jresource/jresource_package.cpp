// The application resource class package, in its fixed order.
#include "jresource/jresourcepackage.h"

#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"

Z_DECLARE_MODULE(jjmmloader);
Z_DECLARE_MODULE(jjmmserver);
Z_DECLARE_MODULE(jjmtloader);
Z_DECLARE_MODULE(jheightmaploader);
Z_DECLARE_MODULE(jstdshapeloader);
Z_DECLARE_MODULE(juidserver);

// Modules are added in the listed order, each by the name declared above.
void jresource_package(zKernelServer* ks) {
  Z_ADD_MODULE(ks, jjmmloader);
  Z_ADD_MODULE(ks, jjmmserver);
  Z_ADD_MODULE(ks, jjmtloader);
  Z_ADD_MODULE(ks, jheightmaploader);
  Z_ADD_MODULE(ks, jstdshapeloader);
  Z_ADD_MODULE(ks, juidserver);
}
