// A kernel with the preferences classes and a fresh preference folder for
// every test ($XDG_CONFIG_HOME points at a new temporary folder).
#pragma once

#include "common/scriptcmd.h"
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include "common/testenv.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zcmdproto.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "misc/zprefserver.h"
#include "misc/zwin32prefserver.h"

// Keeps everything printed through the kernel; errors also reach standard error.
class PrefLog : public zLogHandler {
 public:
  std::string text;
  void Print(const char* msg, va_list args) override { this->Append(msg, args); }
  void Message(const char* msg, va_list args) override { this->Append(msg, args); }
  void Error(const char* msg, va_list args) override {
    vfprintf(stderr, msg, args);
    fflush(stderr);
  }

 private:
  void Append(const char* msg, va_list args) {
    char buf[2048];
    vsnprintf(buf, sizeof(buf), msg, args);
    this->text += buf;
  }
};

// A script command that the test expects the object to have.
class ScriptCmd : public ztest::ScriptCmd {
 public:
  ScriptCmd(zObject* obj, const char* name) : ztest::ScriptCmd(obj, name) { EXPECT_TRUE(this->Found()) << name; }
};

Z_DECLARE_MODULE(zprefserver);
Z_DECLARE_MODULE(zwin32prefserver);

class PrefTest : public ::testing::Test {
 protected:
  void SetUp() override {
    this->config = ztest::MakeTempDir("config");
    setenv("XDG_CONFIG_HOME", this->config.c_str(), 1);
    this->ks = new zKernelServer;
    this->ks->SetLogHandler(&this->log);
    Z_ADD_MODULE(this->ks, zprefserver);
    Z_ADD_MODULE(this->ks, zwin32prefserver);
    this->NewServer();
  }
  void TearDown() override {
    if (this->pref) this->pref->Release();
    this->ks->SetLogHandler(nullptr);
    delete this->ks;
    unsetenv("XDG_CONFIG_HOME");
  }
  // Creates the server at /sys/servers/pref, as the application does.
  void NewServer() {
    this->pref = static_cast<zWin32PrefServer*>(this->ks->New("zwin32prefserver", "/sys/servers/pref"));
    ASSERT_NE(nullptr, this->pref);
  }
  // Releases the server and makes a new one (a restart of the store).
  void Restart() {
    this->pref->Release();
    this->pref = nullptr;
    this->NewServer();
  }
  // Names the server through its script commands and opens it.
  bool OpenByScript(const char* company = "Tallowmere Works", const char* app = "Jovar") {
    ScriptCmd(this->pref, "setcompanyname").S(company).Run();
    ScriptCmd(this->pref, "setapplicationname").S(app).Run();
    ScriptCmd open(this->pref, "open");
    return open.Run().Out()->GetB();
  }
  // Creates the folder of the default company, as a first run would.
  void MakeCompanyFolder() { ASSERT_EQ(0, mkdir((this->config + "/Tallowmere Works").c_str(), 0700)); }
  // The preference file of the default names.
  std::string StorePath() const { return this->config + "/Tallowmere Works/Jovar"; }

  std::string config;
  zKernelServer* ks = nullptr;
  zWin32PrefServer* pref = nullptr;
  PrefLog log;
};
