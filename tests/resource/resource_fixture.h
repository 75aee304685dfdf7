// Test resources and a kernel with the resource server at
// "/sys/servers/resource", built for each test and torn down after it.
#pragma once

#include "common/assertbanner.h"
#include "common/waitfor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kernel/zevent.h"
#include "kernel/zkernelserver.h"
#include "resource/zresource.h"
#include "resource/zresourceserver.h"

// A resource that counts what the server and its users call on it.
// LoadResource fails when told to, may block on a gate (for loader-thread
// tests), and ends Valid or Empty; OnLost/OnRestored move Valid <-> Lost.
class TestResource : public zResource {
 public:
  TestResource();
  ~TestResource() override;

  bool CanLoadAsync() const override { return this->canAsync; }
  int GetByteSize() override { return this->byteSize; }

  std::atomic<int> loadCalls{0};
  std::atomic<int> unloadCalls{0};
  std::atomic<int> lostCalls{0};
  std::atomic<int> restoredCalls{0};
  std::atomic<bool> loadStarted{false};
  std::thread::id loadThread;
  bool failLoad = false;
  bool canAsync = true;
  State loadedState = Valid;
  int byteSize = 0;
  zEvent* gate = nullptr;  // when set, LoadResource waits for it

 protected:
  bool LoadResource() override;
  void UnloadResource() override;
  void OnLost() override;
  void OnRestored() override;
};

// A subclass of TestResource (shares with requests for "ztestresource").
class TestSubResource : public TestResource {};

// An unrelated resource class.
class OtherResource : public zResource {
 public:
  ~OtherResource() override {
    if (this->IsLoaded()) this->Unload();
  }

 protected:
  bool LoadResource() override {
    this->SetState(Valid);
    return true;
  }
  void UnloadResource() override { this->SetState(Unloaded); }
};

// A resource class whose destructor forgets to unload.
class LeakyResource : public zResource {
 protected:
  bool LoadResource() override {
    this->SetState(Valid);
    return true;
  }
};

class ResourceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new (or shared) TestResource in the pool of `type`.
  TestResource* NewTest(const char* name, zResource::Type type = zResource::Texture) {
    return static_cast<TestResource*>(this->rs->NewResource("ztestresource", name, type));
  }

  zKernelServer* ks = nullptr;
  zResourceServer* rs = nullptr;
};

using ztest::WaitFor;

// The death-test banner of a failed assertion.
