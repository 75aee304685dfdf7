// Loading and unloading single resources and whole pools by type mask, the
// device-loss walk, and what the server does to its resources when it dies.
#include "resource_fixture.h"

namespace {

TEST_F(ResourceTest, LoadRunsLoadResourceOnceOnTheCallingThread) {
  TestResource* r = this->NewTest("t");
  EXPECT_TRUE(r->Load());
  EXPECT_EQ(1, r->loadCalls);
  EXPECT_TRUE(r->IsValid());
  EXPECT_EQ(std::this_thread::get_id(), r->loadThread);
  r->Unload();
  EXPECT_EQ(1, r->unloadCalls);
  EXPECT_TRUE(r->IsUnloaded());
  // Unloading an unloaded resource calls nothing.
  r->Unload();
  EXPECT_EQ(1, r->unloadCalls);
  r->Release();
}

TEST_F(ResourceTest, LoadOnALoadedResourceDoesNothing) {
  // Valid, Lost and Empty all count as loaded. For each of them, Load returns true without calling
  // LoadResource, and the forced state stays as it was.
  for (zResource::State s : {zResource::Valid, zResource::Lost, zResource::Empty}) {
    TestResource* r = this->NewTest("t");
    r->SetState(s);
    EXPECT_TRUE(r->IsLoaded());
    EXPECT_TRUE(r->Load()) << s;
    EXPECT_EQ(0, r->loadCalls) << s;
    EXPECT_EQ(s, r->GetState());
    // Unload before Release, because a resource still loaded when it dies is fatal.
    r->Unload();
    r->Release();
  }
}

TEST_F(ResourceTest, AFailedLoadStaysUnloadedAndCanBeRetried) {
  TestResource* r = this->NewTest("t");
  r->failLoad = true;
  EXPECT_FALSE(r->Load());
  EXPECT_TRUE(r->IsUnloaded());
  r->failLoad = false;
  EXPECT_TRUE(r->Load());
  EXPECT_EQ(2, r->loadCalls);
  EXPECT_TRUE(r->IsValid());
  r->Release();
}

TEST_F(ResourceTest, EmptyCountsAsLoaded) {
  TestResource* r = this->NewTest("t");
  r->loadedState = zResource::Empty;
  EXPECT_TRUE(r->Load());
  EXPECT_TRUE(r->IsLoaded());
  EXPECT_FALSE(r->IsValid());
  r->Release();
}

// One resource of each type; the walks by mask are checked against it.
class ResourcePoolsTest : public ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    // Walks every single-bit type from 1 up to Other. Each type gets one resource named "r" in its
    // own pool, and nine slots cover them.
    for (int bit = 1; bit <= zResource::Other; bit <<= 1) {
      this->byType[this->Index(bit)] = this->NewTest("r", (zResource::Type)bit);
    }
  }
  void TearDown() override {
    for (TestResource* r : this->byType) r->Release();
    ResourceTest::TearDown();
  }
  // Gives the bit position of a single-bit value; for example, Index(16) counts i up to 4.
  static int Index(int bit) {
    int i = 0;
    while ((1 << i) != bit) i++;
    return i;
  }
  TestResource* Of(zResource::Type t) { return this->byType[Index(t)]; }
  // The types whose resource satisfies pred, as a mask.
  template <class Pred>
  int MaskOf(Pred pred) {
    int mask = 0;
    for (int i = 0; i < 9; i++) {
      // Bit i of the result is set when the resource of type 1<<i passes, so the mask compares
      // directly with type masks.
      if (pred(this->byType[i])) mask |= (1 << i);
    }
    return mask;
  }

  TestResource* byType[9] = {};
};

TEST_F(ResourcePoolsTest, LoadAndUnloadByMaskAddBundlesForMeshTextureAnimation) {
  const struct {
    int mask;
    int loaded;
  } cases[] = {
      {zResource::Texture, zResource::Texture | zResource::Bundle},
      {zResource::Mesh, zResource::Mesh | zResource::Bundle},
      {zResource::Animation, zResource::Animation | zResource::Bundle},
      {zResource::Shader | zResource::Font, zResource::Shader | zResource::Font},
      {zResource::SoundResource | zResource::SoundInstance, zResource::SoundResource | zResource::SoundInstance},
      {zResource::Other, zResource::Other},
      {zResource::AllResourceTypes, zResource::AllResourceTypes},
  };
  // Each case loads by a mask and checks which pools ended up loaded. Texture, Mesh and Animation
  // also pull in the Bundle pool; the other types load only themselves. Unloading by the same mask
  // must then leave nothing loaded, bundles included.
  for (const auto& c : cases) {
    EXPECT_TRUE(this->rs->LoadResources(c.mask)) << c.mask;
    EXPECT_EQ(c.loaded, this->MaskOf([](TestResource* r) { return r->IsLoaded(); })) << c.mask;
    this->rs->UnloadResources(c.mask);
    EXPECT_EQ(0, this->MaskOf([](TestResource* r) { return r->IsLoaded(); })) << c.mask;
  }
}

TEST_F(ResourcePoolsTest, LoadResourcesLeavesLoadedOnesAloneAndGoesOnAfterAFailure) {
  TestResource* second = this->NewTest("second", zResource::Texture);
  TestResource* third = this->NewTest("third", zResource::Texture);
  // Lost counts as loaded, so the walk must skip this resource.
  this->Of(zResource::Texture)->SetState(zResource::Lost);
  second->failLoad = true;

  // The result is false because second failed, yet the walk goes on: third and the bundle still
  // load.
  EXPECT_FALSE(this->rs->LoadResources(zResource::Texture));
  EXPECT_EQ(0, this->Of(zResource::Texture)->loadCalls);  // Lost is loaded: left alone
  EXPECT_EQ(1, second->loadCalls);
  EXPECT_TRUE(second->IsUnloaded());
  EXPECT_EQ(1, third->loadCalls);
  EXPECT_TRUE(third->IsValid());
  EXPECT_TRUE(this->Of(zResource::Bundle)->IsValid());

  second->failLoad = false;
  // The retry loads only second. Third is already Valid, so its load count stays at 1.
  EXPECT_TRUE(this->rs->LoadResources(zResource::Texture));
  EXPECT_EQ(1, third->loadCalls);
  EXPECT_TRUE(second->IsValid());
  this->rs->UnloadResources(zResource::Texture);
  second->Release();
  third->Release();
}

TEST_F(ResourcePoolsTest, DeviceLossWalkTouchesDeviceTypesOnly) {
  EXPECT_TRUE(this->rs->LoadResources(zResource::AllResourceTypes));
  TestResource* unloaded = this->NewTest("unloaded", zResource::Texture);

  // Only the device types get OnLost, each exactly once. Their Valid resources become Lost, while
  // other pools keep their state.
  this->rs->SimulateDeviceLost();
  const int device = zResource::Mesh | zResource::Texture | zResource::Shader | zResource::Font;
  EXPECT_EQ(device, zResource::DeviceResourceTypes);
  EXPECT_EQ(device, this->MaskOf([](TestResource* r) { return r->GetState() == zResource::Lost; }));
  EXPECT_EQ(device, this->MaskOf([](TestResource* r) { return r->lostCalls == 1; }));
  EXPECT_EQ(0, this->MaskOf([](TestResource* r) { return r->lostCalls > 1; }));
  // An unloaded resource hears of it and stays unloaded.
  EXPECT_EQ(1, unloaded->lostCalls);
  EXPECT_TRUE(unloaded->IsUnloaded());
  // Lost still counts as loaded: nothing is reloaded by LoadResources.
  EXPECT_TRUE(this->rs->LoadResources(zResource::Mesh));
  EXPECT_EQ(0, this->MaskOf([](TestResource* r) { return r->loadCalls > 1; }));

  // OnRestored runs once per device type and returns Lost resources to Valid. The non-device pools
  // stayed Valid throughout, so all nine end up valid.
  this->rs->SimulateDeviceRestored();
  EXPECT_EQ(device, this->MaskOf([](TestResource* r) { return r->restoredCalls == 1; }));
  EXPECT_EQ(zResource::AllResourceTypes, this->MaskOf([](TestResource* r) { return r->IsValid(); }));

  // OnLost by a mask with Texture leaves the bundles alone, unlike loading.
  this->rs->OnLost(zResource::Texture);
  EXPECT_EQ(zResource::Texture, this->MaskOf([](TestResource* r) { return r->GetState() == zResource::Lost; }));
  this->rs->OnRestored(zResource::Texture);
  unloaded->Release();
}

TEST_F(ResourceTest, ServerDeathUnloadsWhatUsersStillHold) {
  TestResource* r = this->NewTest("held");
  ASSERT_TRUE(r->Load());
  // Dropping the server unloads each resource still held and calls UnloadResource once. The user's
  // pointer stays usable.
  this->rs->Release();
  this->rs = nullptr;
  EXPECT_TRUE(r->IsUnloaded());
  EXPECT_EQ(1, r->unloadCalls);
  // The user's reference still works, and a later Load runs at once.
  EXPECT_TRUE(r->Load());
  r->Unload();
  EXPECT_TRUE(r->Release());
}

TEST_F(ResourceTest, ANewServerReusesThePools) {
  TestResource* r = this->NewTest("kept");
  this->rs->Release();
  // The pools are kernel objects and outlive the server, so a new server finds the old resource,
  // and NewTest shares it with a second reference.
  this->rs = static_cast<zResourceServer*>(this->ks->New("zresourceserver", "/sys/servers/resource"));
  EXPECT_EQ(r, this->rs->FindResource("kept", zResource::Texture));
  EXPECT_EQ(r, this->NewTest("kept"));
  EXPECT_EQ(2, r->GetRefCount());
  r->Release();
  r->Release();
}

TEST_F(ResourceTest, FileNameAndLoaderPath) {
  TestResource* r = this->NewTest("t");
  // A new resource has an empty filename, no loader path and async loading off.
  EXPECT_STREQ("", r->GetFilename().Get());
  r->SetFilename("textures:t.dds");
  EXPECT_STREQ("textures:t.dds", r->GetFilename().Get());
  EXPECT_EQ(nullptr, r->GetResourceLoader());
  r->SetResourceLoader("/sys/loaders/shapes");
  EXPECT_STREQ("/sys/loaders/shapes", r->GetResourceLoader());
  EXPECT_FALSE(r->GetAsyncEnabled());
  r->Release();
}

TEST_F(ResourceTest, LoadFromAFileBlockIsNotInTheBaseClass) {
  TestResource* r = this->NewTest("t");
  // EXPECT_DEATH runs the call in a child process. The fixture's resource is still released here
  // afterwards.
  EXPECT_DEATH(static_cast<zResource*>(r)->Load(nullptr, 0, 0),
               "zResource::Load\\(file, offset, length\\) not implemented yet!");
  r->Release();
}

TEST_F(ResourceTest, TheSecondServerIsFatal) {
  // SetUp already created one server, so creating another trips the Singleton assertion.
  EXPECT_DEATH(this->ks->CreateObject("zresourceserver"), ZTEST_ASSERT_BANNER ".*0 == Singleton");
}

}  // namespace
