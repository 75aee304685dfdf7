// The entity tests' kernel.
#include "entity_fixture.h"

#include "entity/jentitypackage.h"
#include "jresource/jresourcepackage.h"
#include "kernel/zclass.h"
#include "octree/zoctreepackage.h"
#include "script/ztclserver.h"
#include "variable/zvariableserver.h"

// Builds a fresh kernel for each entity test. It registers the modules and packages, then creates
// the variable server, the Tcl server and the entity manager at fixed /sys/servers paths. TearDown
// releases these three in reverse order, clears the log handler and only then deletes the kernel.
Z_DECLARE_MODULE(zresourceloader);
Z_DECLARE_MODULE(zvariableserver);
Z_DECLARE_MODULE(zscriptserver);
Z_DECLARE_MODULE(ztclserver);

void EntityFixture::SetUp() {
  EntityTestLog.clear();
  this->ks = new zKernelServer;
  // The capture log is installed before any module or server is added, so their messages can be
  // checked by tests.
  this->ks->SetLogHandler(&this->log);
  Z_ADD_MODULE(this->ks, zvariableserver);
  Z_ADD_MODULE(this->ks, zscriptserver);
  Z_ADD_MODULE(this->ks, ztclserver);
  this->ks->AddPackage(zoctree_package);
  this->ks->AddPackage(jentity_package);
  // The resource loaders of the package derive from "zresourceloader".
  Z_ADD_MODULE(this->ks, zresourceloader);
  this->ks->AddPackage(jresource_package);
  this->ks->AddPackage(entity_test_package);
  // The Tcl server and entity manager are created after the variable server.
  this->vs = static_cast<zVariableServer*>(this->ks->New("zvariableserver", "/sys/servers/variable"));
  this->tcl = static_cast<zTclServer*>(this->ks->New("ztclserver", "/sys/servers/script"));
  this->tcl->SetFailOnError(false);
  this->em = static_cast<jEntityManager*>(this->ks->New("jentitymanager", "/sys/servers/entity"));
}

void EntityFixture::TearDown() {
  if (this->em) this->em->Release();
  this->tcl->Release();
  this->vs->Release();
  // The handler points at a fixture member, so it is cleared before the kernel is deleted.
  this->ks->SetLogHandler(nullptr);
  delete this->ks;
}

std::string EntityFixture::Tcl(const std::string& text) {
  zString result;
  const bool ok = this->tcl->Run(text.c_str(), result);
  // A failing script marks the test failed but still returns its text, and a null result comes
  // back as an empty string.
  EXPECT_TRUE(ok) << text << " -> " << (result.Get() ? result.Get() : "");
  return result.Get() ? result.Get() : "";
}
