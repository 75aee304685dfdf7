/*
 * Registers the test resource classes with the kernel class system and gives TestResource hooks
 * that count each call, so tests can see what the server and loader did. SetUp builds a fresh
 * kernel, adds the resource modules and test classes, then creates the server at
 * "/sys/servers/resource". TearDown releases the server before deleting the kernel.
 */
#include "resource_fixture.h"

#include "resource/zresourceloader.h"

Z_IMPLEMENT_CLASS_NOCMDS(TestResource, ztestresource, "zresource")
Z_IMPLEMENT_CLASS_NOCMDS(TestSubResource, ztestsubresource, "ztestresource")
Z_IMPLEMENT_CLASS_NOCMDS(OtherResource, zotherresource, "zresource")
Z_IMPLEMENT_CLASS_NOCMDS(LeakyResource, zleakyresource, "zresource")

TestResource::TestResource() {}

TestResource::~TestResource() {
  // A resource must be Unloaded when it dies, as the leaky resource test shows, so a loaded one
  // unloads here first.
  if (this->IsLoaded()) this->Unload();
}

bool TestResource::LoadResource() {
  this->loadThread = std::this_thread::get_id();
  this->loadStarted = true;
  // The thread and start flag are set before the gate wait, so a test can see that a job began
  // while it is still blocked.
  if (this->gate) this->gate->Wait();
  this->loadCalls++;
  if (this->failLoad) return false;
  this->SetState(this->loadedState);
  return true;
}

void TestResource::UnloadResource() {
  this->unloadCalls++;
  this->SetState(Unloaded);
}

void TestResource::OnLost() {
  this->lostCalls++;
  if (this->GetState() == Valid) this->SetState(Lost);
}

void TestResource::OnRestored() {
  this->restoredCalls++;
  if (this->GetState() == Lost) this->SetState(Valid);
}

void ResourceTest::SetUp() {
  this->ks = new zKernelServer;
  this->ks->AddModule("zresource", zresource_init, zresource_new);
  this->ks->AddModule("zresourceloader", zresourceloader_init, zresourceloader_new);
  this->ks->AddModule("zresourceserver", zresourceserver_init, zresourceserver_new);
  this->ks->AddModule("ztestresource", ztestresource_init, ztestresource_new);
  this->ks->AddModule("ztestsubresource", ztestsubresource_init, ztestsubresource_new);
  this->ks->AddModule("zotherresource", zotherresource_init, zotherresource_new);
  this->ks->AddModule("zleakyresource", zleakyresource_init, zleakyresource_new);
  this->rs = static_cast<zResourceServer*>(this->ks->New("zresourceserver", "/sys/servers/resource"));
}

void ResourceTest::TearDown() {
  if (this->rs) this->rs->Release();
  this->rs = nullptr;
  delete this->ks;
  this->ks = nullptr;
}
