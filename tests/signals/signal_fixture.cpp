// The signal tests' kernel, test classes and fake clock.
#include "signal_fixture.h"

#include <cmath>

Z_IMPLEMENT_CLASS(zSigTestNode, zsigtestnode, "zroot")
Z_IMPLEMENT_CLASS_NOCMDS(zSigTestLeaf, zsigtestleaf, "zsigtestnode")

std::vector<std::string> SignalTest::log;
int64_t SignalTest::fakeCounter = 0;

namespace {

const int64_t kFrequency = 1000000;

std::string NameOf(zObject* o) {
  return static_cast<zRoot*>(o)->GetName();
}

// v_hit_i
void n_hit(zObject* o, zCmd* cmd) {
  SignalTest::log.push_back(NameOf(o) + ".hit " + std::to_string(cmd->In()->GetI()));
}

// v_hitb_i: a second command with the same inputs.
void n_hitb(zObject* o, zCmd* cmd) {
  SignalTest::log.push_back(NameOf(o) + ".hitb " + std::to_string(cmd->In()->GetI()));
}

// v_hitf_f: a float input.
void n_hitf(zObject* o, zCmd* cmd) {
  SignalTest::log.push_back(NameOf(o) + ".hitf " + std::to_string(cmd->In()->GetF()));
}

// i_hitret_i: an int input and an int output.
void n_hitret(zObject* o, zCmd* cmd) {
  const int v = cmd->In()->GetI();
  SignalTest::log.push_back(NameOf(o) + ".hitret " + std::to_string(v));
  cmd->Out()->SetI(v);
}

// v_ping_v
void n_ping(zObject* o, zCmd*) {
  SignalTest::log.push_back(NameOf(o) + ".ping");
}

// v_mixed_sfbo: one input of every scalar kind a script passes.
void n_mixed(zObject* o, zCmd* cmd) {
  const char* s = cmd->In()->GetS();
  const float f = cmd->In()->GetF();
  const bool b = cmd->In()->GetB();
  zObject* obj = cmd->In()->GetO();
  char buf[64];
  snprintf(buf, sizeof(buf), "%.2f", f);
  SignalTest::log.push_back(NameOf(o) + ".mixed " + (s ? s : ":null:") + " " + buf + " " + (b ? "true" : "false") +
                            " " + (obj ? NameOf(obj) : "null"));
}

// v_release_v: drops one reference of the object (it dies at 0).
void n_release(zObject* o, zCmd*) {
  SignalTest::log.push_back(NameOf(o) + ".release");
  o->Release();
}

// v_repost_f: logs, then queues itself again on the same object after the given delay.
void n_repost(zObject* o, zCmd* cmd) {
  const float delay = cmd->In()->GetF();
  SignalTest::log.push_back(NameOf(o) + ".repost");
  zCmd* again = cmd->GetProto()->NewCmd();
  again->In()->SetF(delay);
  if (!zSignalServer::Instance()->PostCmd(delay, o, again)) cmd->GetProto()->RelCmd(again);
}

void sigtest_package(zKernelServer* ks) {
  Z_ADD_MODULE(ks, zsigtestnode);
  Z_ADD_MODULE(ks, zsigtestleaf);
  // The kernel package registers the signal server once the lead adds it there;
  // AddModule skips a name that is taken.
  Z_ADD_MODULE(ks, zsignalserver);
}

}  // namespace

void zsigtestnode_initcmds(zClass* cl) {
  cl->BeginCmds();
  cl->AddCmd("v_hit_i", SIGTEST_HIT_ID, n_hit);
  cl->AddCmd("v_hitb_i", SIGTEST_HITB_ID, n_hitb);
  cl->AddCmd("v_hitf_f", Z_FOURCC('T', 'H', 'I', 'F'), n_hitf);
  cl->AddCmd("i_hitret_i", Z_FOURCC('T', 'H', 'I', 'R'), n_hitret);
  cl->AddCmd("v_ping_v", Z_FOURCC('T', 'P', 'N', 'G'), n_ping);
  cl->AddCmd("v_mixed_sfbo", Z_FOURCC('T', 'M', 'I', 'X'), n_mixed);
  cl->AddCmd("v_release_v", Z_FOURCC('T', 'R', 'E', 'L'), n_release);
  cl->AddCmd("v_repost_f", Z_FOURCC('T', 'R', 'P', 'O'), n_repost);
  cl->EndCmds();
}

void SignalTest::SetUp() {
  log.clear();
  fakeCounter = 1000;
  zTimeServer::SetCounterHook([] { return fakeCounter; }, kFrequency);
  ks = new zKernelServer;
  ks->AddPackage(sigtest_package);
  if (!ks->FindClass("ztimeserver")) Z_ADD_MODULE(ks, ztimeserver);
  ts = zTimeServer::Instance();
  ASSERT_NE(nullptr, ts) << "the kernel creates the time server";
}

void SignalTest::TearDown() {
  delete ks;
  ks = nullptr;
  zTimeServer::SetCounterHook(nullptr, 0);
}

zRoot* SignalTest::Make(const char* path, const char* cls) {
  zRoot* obj = ks->New(cls, path);
  EXPECT_NE(nullptr, obj);
  return obj;
}

zSignal* SignalTest::AddSignal(const char* cls, const char* protoDef, zFourCC id) {
  zClass* cl = ks->FindClass(cls);
  EXPECT_NE(nullptr, cl) << cls;
  if (!cl) return nullptr;
  zSignalRegistry* reg = zSignalRegistry::ForClass(cl);
  EXPECT_TRUE(reg->AddSignal(protoDef, id)) << protoDef;
  return reg->FindSignalById(id);
}

void SignalTest::Advance(double seconds) {
  fakeCounter += (int64_t)std::llround(seconds * kFrequency);
}
