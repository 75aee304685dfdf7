// The entity system's class package, in the fixed registration order
// (every superclass before its subclasses).
#include "entity/jentitypackage.h"

#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"

// Each module declared here has a Z_ADD_MODULE call of the same name in jentity_package below. The
// 36 declarations and the 36 registrations list the same names in the same order, so a class added
// to one list belongs at the matching place in the other.
Z_DECLARE_MODULE(zanimtimeline);
Z_DECLARE_MODULE(j4wayanimtimeline);
Z_DECLARE_MODULE(jcomponent);
Z_DECLARE_MODULE(jentity);
Z_DECLARE_MODULE(jentitymanager);
Z_DECLARE_MODULE(jentityserver);
Z_DECLARE_MODULE(joderagdollanimtimeline);
Z_DECLARE_MODULE(jsector);
Z_DECLARE_MODULE(jaicomponent);
Z_DECLARE_MODULE(jodecomponent);
Z_DECLARE_MODULE(jodeviscomponent);
Z_DECLARE_MODULE(jopenalsoundcomponent);
Z_DECLARE_MODULE(jportalcomponent);
Z_DECLARE_MODULE(jrenderablecomponent);
Z_DECLARE_MODULE(jaiserver);
Z_DECLARE_MODULE(jinputserver);
Z_DECLARE_MODULE(jodeserver);
Z_DECLARE_MODULE(jopenalsoundserver);
Z_DECLARE_MODULE(jrenderserver);
Z_DECLARE_MODULE(jscriptingserver);
Z_DECLARE_MODULE(jvisiblecollector);
Z_DECLARE_MODULE(jworldserver);
Z_DECLARE_MODULE(jcharactercomponent);
Z_DECLARE_MODULE(jcontrolledaicomponent);
Z_DECLARE_MODULE(jhealthbarcomponent);
Z_DECLARE_MODULE(jmobileaicomponent);
Z_DECLARE_MODULE(jodechasecamcomponent);
Z_DECLARE_MODULE(jodeskincomponent);
Z_DECLARE_MODULE(jskincomponent);
Z_DECLARE_MODULE(jmobileodecomponent);
Z_DECLARE_MODULE(jdiscretelodshapecomponent);
Z_DECLARE_MODULE(jheightmapmeshcomponent);
Z_DECLARE_MODULE(jskinnedmeshcomponent);
Z_DECLARE_MODULE(jskycomponent);
Z_DECLARE_MODULE(jskinnedodecomponent);
Z_DECLARE_MODULE(jjmmskinnedmeshcomponent);

// Hands every module to the kernel server ks, one call per class, strictly top to bottom. A new
// class must go below every class it derives from, because the calls run in the order written.
// Moving a line above one of its superclasses breaks the superclass-first order.
void jentity_package(zKernelServer* ks) {
  // The base of the two timelines; already there (and left alone) when the engine package came first.
  Z_ADD_MODULE(ks, zanimtimeline);
  Z_ADD_MODULE(ks, j4wayanimtimeline);
  Z_ADD_MODULE(ks, jcomponent);
  Z_ADD_MODULE(ks, jentity);
  Z_ADD_MODULE(ks, jentitymanager);
  Z_ADD_MODULE(ks, jentityserver);
  Z_ADD_MODULE(ks, joderagdollanimtimeline);
  Z_ADD_MODULE(ks, jsector);
  Z_ADD_MODULE(ks, jaicomponent);
  Z_ADD_MODULE(ks, jodecomponent);
  Z_ADD_MODULE(ks, jodeviscomponent);
  Z_ADD_MODULE(ks, jopenalsoundcomponent);
  Z_ADD_MODULE(ks, jportalcomponent);
  Z_ADD_MODULE(ks, jrenderablecomponent);
  Z_ADD_MODULE(ks, jaiserver);
  Z_ADD_MODULE(ks, jinputserver);
  Z_ADD_MODULE(ks, jodeserver);
  Z_ADD_MODULE(ks, jopenalsoundserver);
  Z_ADD_MODULE(ks, jrenderserver);
  Z_ADD_MODULE(ks, jscriptingserver);
  Z_ADD_MODULE(ks, jvisiblecollector);
  Z_ADD_MODULE(ks, jworldserver);
  Z_ADD_MODULE(ks, jcharactercomponent);
  Z_ADD_MODULE(ks, jcontrolledaicomponent);
  Z_ADD_MODULE(ks, jhealthbarcomponent);
  Z_ADD_MODULE(ks, jmobileaicomponent);
  Z_ADD_MODULE(ks, jodechasecamcomponent);
  Z_ADD_MODULE(ks, jodeskincomponent);
  Z_ADD_MODULE(ks, jskincomponent);
  Z_ADD_MODULE(ks, jmobileodecomponent);
  Z_ADD_MODULE(ks, jdiscretelodshapecomponent);
  Z_ADD_MODULE(ks, jheightmapmeshcomponent);
  Z_ADD_MODULE(ks, jskinnedmeshcomponent);
  Z_ADD_MODULE(ks, jskycomponent);
  Z_ADD_MODULE(ks, jskinnedodecomponent);
  // The last registration. A class that nothing in this package derives from can be appended after
  // this line without disturbing the order above it.
  Z_ADD_MODULE(ks, jjmmskinnedmeshcomponent);
}
