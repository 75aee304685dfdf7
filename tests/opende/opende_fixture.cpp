// The scriptable ODE test fixture.
#include "opende_fixture.h"

#include <cstdlib>
#include <sstream>

#include "common/testenv.h"
#include "kernel/zclass.h"
#include "kernel/zcmdproto.h"
#include "kernel/zfileserver2.h"
#include "kernel/zpersistserver.h"

void OpendeTest::SetUp() {
  this->ks = new zKernelServer;
  // The log handler is set before startup, so every message from startup on lands in log.
  this->ks->SetLogHandler(&this->log);
  this->host = zscripthost_startup(this->ks, ZSCRIPTHOST_PROJECT_DIR);
  ASSERT_NE(nullptr, this->host.scriptServer);
  this->dir = ztest::MakeTempDir("opende");
  // The assign test: points at the fresh folder, so saves and loads through test:<name> stay
  // inside it.
  zFileServer2::Instance()->SetAssign("test", this->dir.c_str());
}

void OpendeTest::TearDown() {
  // The script host is shut down before the kernel it was started on is deleted.
  zscripthost_shutdown(this->host);
  delete this->ks;
  this->ks = nullptr;
}

zOpendeBody* OpendeTest::Body(const char* path, const char* world) {
  zOpendeBody* b = New<zOpendeBody>("zopendebody", path);
  b->Create(world);
  return b;
}

std::string OpendeTest::Tcl(const std::string& code) {
  zString result;
  // Failing on errors is switched off for the run so an error comes back in result for EXPECT_TRUE
  // to report, then switched on again.
  this->host.scriptServer->SetFailOnError(false);
  const bool ok = this->host.scriptServer->Run(code.c_str(), result);
  this->host.scriptServer->SetFailOnError(true);
  EXPECT_TRUE(ok) << code << ": " << result.Get();
  // A null result becomes an empty string.
  return result.Get() ? result.Get() : "";
}

std::vector<SavedCmd> OpendeTest::Save(zRoot* obj, const char* name) {
  std::vector<SavedCmd> cmds;
  const std::string path = std::string("test:") + name;
  EXPECT_TRUE(obj->SaveAs(path.c_str())) << this->log.text;
  std::istringstream in(ztest::ReadFile(this->dir + "/" + name));
  std::string line;
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    // Only lines whose first non-blank character is a dot are commands; all others are skipped.
    if (start == std::string::npos || line[start] != '.') continue;
    std::istringstream words(line.substr(start + 1));
    std::string cmdName;
    words >> cmdName;
    // The command name is looked up in the object's class to get its code; an unknown name fails
    // the test and is skipped.
    zCmdProto* proto = obj->GetClass()->FindCmdByName(cmdName.c_str());
    EXPECT_NE(nullptr, proto) << cmdName;
    if (!proto) continue;
    SavedCmd c{proto->GetId(), {}};
    std::string w;
    while (words >> w) {
      // Words are split on whitespace and one pair of enclosing double quotes is dropped, so a
      // written "/w" reads as /w.
      if (w.size() >= 2 && w.front() == '"' && w.back() == '"') w = w.substr(1, w.size() - 2);
      c.args.push_back(w);
    }
    cmds.push_back(c);
  }
  return cmds;
}

zRoot* OpendeTest::SaveBinaryAndLoad(zRoot* obj, const char* name, const char* path) {
  zPersistServer* ps = static_cast<zPersistServer*>(this->ks->Lookup("/sys/servers/persist"));
  EXPECT_NE(nullptr, ps);
  if (!ps) return nullptr;
  const zString before = ps->GetSaverClass();
  // The saver class is swapped only for this save and put back before loading.
  ps->SetSaverClass(zString("zbinscriptserver"));
  const std::string file = std::string("test:") + name;
  EXPECT_TRUE(obj->SaveAs(file.c_str())) << this->log.text;
  ps->SetSaverClass(before);
  return this->Load(name, path);
}

zRoot* OpendeTest::Load(const char* name, const char* path) {
  const std::string file = std::string("test:") + name;
  zRoot* obj = this->ks->LoadAs(file.c_str(), path);
  EXPECT_NE(nullptr, obj) << this->log.text;
  return obj;
}

void OpendeTest::Release(const char* path) {
  zRoot* obj = this->ks->Lookup(path);
  if (obj) obj->Release();
}

std::vector<SavedCmd> WithCode(const std::vector<SavedCmd>& cmds, zFourCC id) {
  std::vector<SavedCmd> out;
  for (const SavedCmd& c : cmds)
    if (c.id == id) out.push_back(c);
  return out;
}

std::vector<zFourCC> Codes(const std::vector<SavedCmd>& cmds) {
  std::vector<zFourCC> out;
  for (const SavedCmd& c : cmds) out.push_back(c.id);
  return out;
}

std::vector<float> Nums(const std::string& list) {
  std::vector<float> out;
  std::istringstream in(list);
  std::string w;
  while (in >> w) out.push_back(std::strtof(w.c_str(), nullptr));
  return out;
}
