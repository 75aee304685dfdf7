// Signal registries, bindings and their dispatch through the C++ interface.
#include "common/assertbanner.h"
#include <cstdarg>
#include <string>
#include <vector>

#include "signal_fixture.h"

namespace {

using Log = std::vector<std::string>;

// Signal codes used for lookups by code and for fetching an emitter's binding set.
const zFourCC kHitsId = Z_FOURCC('H', 'I', 'T', 'S');
const zFourCC kPingId = Z_FOURCC('P', 'I', 'N', 'G');
using ztest::kAssertBanner;

// SignalTest's SetUp clears the log and builds a fresh kernel with the zsigtestnode and
// zsigtestleaf classes for each test.
class SignalBindingTest : public SignalTest {};

// Runs every binding of a set with the variable arguments.
void DispatchWith(zSignalBindingSet* set, ...) {
  // The values after set become a va_list. Callers must pass them already promoted as varargs
  // require, for example a float input as a double.
  va_list args;
  va_start(args, set);
  set->DispatchArgs(args);
  va_end(args);
}

TEST_F(SignalBindingTest, RegistryFindsSignalsByLowerCaseNameAndCodeUpTheChain) {
  zSignal* hit = AddSignal("zsigtestnode", "v_OnHit_i", kHitsId);
  ASSERT_NE(nullptr, hit);
  // The name is stored in lower case, while the prototype text keeps its original case.
  EXPECT_STREQ("onhit", hit->GetName());
  EXPECT_STREQ("v_OnHit_i", hit->GetProtoDef());
  EXPECT_EQ(1, hit->GetNumInArgs());

  zRoot* leaf = Make("/leaf", "zsigtestleaf");
  // The subclass has no registry of its own yet: the search goes up.
  EXPECT_EQ(hit, zSignal::Find(leaf, "onhit"));
  // Lookups are case-sensitive against the lower-cased name, so "OnHit" finds nothing.
  EXPECT_EQ(nullptr, zSignal::Find(leaf, "OnHit"));
  EXPECT_EQ(hit, zSignal::Find(leaf, kHitsId));
  // The subclass's own registry also reaches the superclass's signals.
  zSignalRegistry* leafReg = zSignalRegistry::ForClass(leaf->GetClass());
  EXPECT_TRUE(leafReg->AddSignal("v_onping_v", kPingId));
  EXPECT_EQ(hit, leafReg->FindSignalByName("onhit"));
  EXPECT_EQ(hit, zSignal::Find(leaf, kHitsId));
  EXPECT_NE(nullptr, zSignal::Find(leaf, "onping"));
  // The superclass does not see the subclass's signal.
  zRoot* node = Make("/node");
  EXPECT_EQ(nullptr, zSignal::Find(node, "onping"));
  EXPECT_EQ(nullptr, zSignal::Find(node, kPingId));
}

TEST_F(SignalBindingTest, AddSignalRefusesTakenNamesAndCodesAndBadTexts) {
  ASSERT_NE(nullptr, AddSignal("zsigtestnode", "v_onhit_i", kHitsId));
  zSignalRegistry* node = zSignalRegistry::ForClass(ks->FindClass("zsigtestnode"));
  zSignalRegistry* leaf = zSignalRegistry::ForClass(ks->FindClass("zsigtestleaf"));
  struct Case {
    zSignalRegistry* reg;
    const char* def;
    zFourCC id;
  } cases[] = {
      {node, "v_onhit_i", Z_FOURCC('N', 'E', 'W', '1')},  // same name
      {node, "v_ONHIT_f", Z_FOURCC('N', 'E', 'W', '2')},  // same name in lower case
      {node, "v_other_i", kHitsId},                       // same code
      {leaf, "v_onhit_i", Z_FOURCC('N', 'E', 'W', '3')},  // name taken by the superclass
      {leaf, "v_other_i", kHitsId},                       // code taken by the superclass
      {node, "v__i", Z_FOURCC('N', 'E', 'W', '4')},       // empty name
      {node, "x_bad_i", Z_FOURCC('N', 'E', 'W', '5')},    // bad type letter
      {node, "v_nosuffix", Z_FOURCC('N', 'E', 'W', '6')},  // no input segment
      {node, "v_zero_i", 0},                              // no code
  };
  // The counts that follow show that no refused case left a partial entry.
  for (const Case& c : cases) EXPECT_FALSE(c.reg->AddSignal(c.def, c.id)) << c.def;
  EXPECT_EQ(1, node->GetNumSignals());
  EXPECT_EQ(0, leaf->GetNumSignals());
}

// Lower priority values run first, and among equal priorities the newest binding runs first. c (1,
// newest) runs before b (1), then a (2).
TEST_F(SignalBindingTest, BindingsRunInPriorityOrderNewestFirstAmongEquals) {
  zSignal* hit = AddSignal("zsigtestnode", "v_onhit_i", kHitsId);
  zRoot* emitter = Make("/emitter");
  zRoot* a = Make("/a");
  zRoot* b = Make("/b");
  zRoot* c = Make("/c");
  zSignalEmitter em(emitter);
  ASSERT_TRUE(em.BindSignal("onhit", a, "hit", 2));
  ASSERT_TRUE(em.BindSignal("onhit", b, "hit", 1));
  ASSERT_TRUE(em.BindSignal("onhit", c, "hit", 1));
  EXPECT_TRUE(hit->Emit(emitter, 7));
  EXPECT_EQ((Log{"c.hit 7", "b.hit 7", "a.hit 7"}), log);
  EXPECT_EQ(3, em.GetBindingSet(kHitsId)->GetNumBindings());
}

TEST_F(SignalBindingTest, EmitterOfSubclassRunsItsOwnBindingsOnly) {
  zSignal* hit = AddSignal("zsigtestnode", "v_onhit_i", kHitsId);
  zRoot* leaf = Make("/leaf", "zsigtestleaf");
  zRoot* other = Make("/other", "zsigtestleaf");
  zRoot* t = Make("/t");
  // The temporary emitter is destroyed, yet the binding still fires below. Bindings live with the
  // object, not with the wrapper.
  ASSERT_TRUE(zSignalEmitter(leaf).BindSignal("onhit", t, "hit", 0));
  // other has the same class but no bindings of its own, so nothing runs.
  hit->Emit(other, 1);  // no bindings on this emitter
  EXPECT_TRUE(log.empty());
  hit->Emit(leaf, 2);
  EXPECT_EQ((Log{"t.hit 2"}), log);
}

TEST_F(SignalBindingTest, BindingToDeadTargetIsDroppedAndOthersRun) {
  zSignal* hit = AddSignal("zsigtestnode", "v_onhit_i", kHitsId);
  zRoot* emitter = Make("/emitter");
  zRoot* dying = Make("/dying");
  zRoot* alive = Make("/alive");
  zSignalEmitter em(emitter);
  ASSERT_TRUE(em.BindSignal("onhit", dying, "hit", 0));
  ASSERT_TRUE(em.BindSignal("onhit", alive, "hit", 1));
  zSignalBindingSet* set = em.GetBindingSet(kHitsId);
  zSignalBinding* first = set->GetHead();
  EXPECT_TRUE(first->IsValid());

  // dying's last reference goes here. Its binding turns invalid at once but is only removed when
  // the signal next dispatches.
  dying->Release();
  // The binding stays until the next dispatch of its signal.
  EXPECT_FALSE(first->IsValid());
  EXPECT_EQ(2, set->GetNumBindings());
  hit->Emit(emitter, 3);
  EXPECT_EQ((Log{"alive.hit 3"}), log);
  EXPECT_EQ(1, set->GetNumBindings());
  EXPECT_TRUE(set->GetHead()->IsBoundWithObject(alive));
}

TEST_F(SignalBindingTest, MismatchedOrMissingCommandsAreRefused) {
  AddSignal("zsigtestnode", "v_onhit_i", kHitsId);
  zRoot* emitter = Make("/emitter");
  zRoot* t = Make("/t");
  zSignalEmitter em(emitter);
  const char* refused[] = {"hitf", "hitret", "ping", "nosuchcommand"};
  for (const char* name : refused) {
    // hitf takes a float, hitret returns an int, ping has no input, and nosuchcommand does not
    // exist. The late form is refused as well.
    EXPECT_FALSE(em.BindSignal("onhit", t, name, 0)) << name;
    EXPECT_FALSE(em.BindSignal(kHitsId, t, name, 0, true)) << name << " (late)";
  }
  EXPECT_FALSE(em.BindSignal("nosignal", t, "hit", 0));
  EXPECT_FALSE(em.BindSignal(Z_FOURCC('N', 'O', 'N', 'E'), t, SIGTEST_HIT_ID, 0, false));
  // Failed binds leave no empty binding set behind.
  EXPECT_EQ(nullptr, em.GetBindingSet(kHitsId));
  // The names of signal and command may differ; only the types count.
  EXPECT_TRUE(em.BindSignal("onhit", t, "hitb", 0));
}

TEST_F(SignalBindingTest, BindingFormsResolveByProtoCodeOrName) {
  zSignal* hit = AddSignal("zsigtestnode", "v_onhit_i", kHitsId);
  zRoot* emitter = Make("/emitter");
  zRoot* t = Make("/t");
  zSignalEmitter em(emitter);
  zCmdProto* hitProto = t->GetClass()->FindCmdByName("hit");
  // By prototype and by code without the late flag, the bind type is 0. By code with the late flag
  // it is 1, and by name with the late flag it is 2.
  ASSERT_TRUE(em.BindSignal(kHitsId, t, hitProto, 0));
  ASSERT_TRUE(em.BindSignal(kHitsId, t, SIGTEST_HITB_ID, 1, true));
  ASSERT_TRUE(em.BindSignal(kHitsId, t, "hit", 2, true));
  ASSERT_TRUE(em.BindSignal(kHitsId, t, SIGTEST_HITB_ID, 3, false));

  zSignalBindingSet* set = em.GetBindingSet(kHitsId);
  std::vector<int> kinds;
  for (zNode* n = set->GetHead(); n; n = n->GetSucc()) {
    // The cast holds because every binding in this set was made against a command.
    auto* b = static_cast<zSignalBindingCmdProto*>(n);
    kinds.push_back(b->GetBindType());
    EXPECT_EQ(t, b->GetTarget());
  }
  EXPECT_EQ((std::vector<int>{0, 1, 2, 0}), kinds);
  // The late binding by code reports the prototype of the command it names.
  EXPECT_STREQ("v_hitb_i", static_cast<zSignalBinding*>(set->GetHead()->GetSucc())->GetProtoDef());

  hit->Emit(emitter, 5);
  EXPECT_EQ((Log{"t.hit 5", "t.hitb 5", "t.hit 5", "t.hitb 5"}), log);
}

TEST_F(SignalBindingTest, UnbindFormsDeleteOnlyMatchingBindings) {
  AddSignal("zsigtestnode", "v_onhit_i", kHitsId);
  AddSignal("zsigtestnode", "v_onping_v", kPingId);
  zRoot* emitter = Make("/emitter");
  zRoot* a = Make("/a");
  zRoot* b = Make("/b");
  zSignalEmitter em(emitter);
  // An ASSERT inside this lambda returns only from the lambda, not from the test.
  auto bindAll = [&] {
    ASSERT_TRUE(em.BindSignal("onhit", a, "hit", 0));
    ASSERT_TRUE(em.BindSignal("onhit", a, "hitb", 0));
    ASSERT_TRUE(em.BindSignal("onhit", b, "hit", 0));
    ASSERT_TRUE(em.BindSignal("onping", a, "ping", 0));
  };
  auto count = [&](zFourCC id) {
    zSignalBindingSet* set = em.GetBindingSet(id);
    return set ? set->GetNumBindings() : 0;
  };
  bindAll();
  zCmdProto* hitProto = a->GetClass()->FindCmdByName("hit");

  // The repeat call returns false. a.hitb and b.hit remain, which is 2.
  EXPECT_TRUE(em.UnbindSignal(kHitsId, a, hitProto));
  EXPECT_FALSE(em.UnbindSignal(kHitsId, a, hitProto));
  EXPECT_EQ(2, count(kHitsId));
  EXPECT_TRUE(em.UnbindSignal(kHitsId, a, SIGTEST_HITB_ID));
  EXPECT_TRUE(em.UnbindSignal("onhit", b, "hit"));
  EXPECT_EQ(0, count(kHitsId));
  EXPECT_FALSE(em.UnbindSignal("nosignal", a, "hit"));
  EXPECT_FALSE(em.UnbindSignal(Z_FOURCC('N', 'O', 'N', 'E'), a, "hit"));

  // Afterwards no sets remain at all, not even empty ones.
  em.UnbindAllSignals();
  EXPECT_EQ(0, em.GetNumBindingSets());
  bindAll();
  // Removes a's two onhit bindings and leaves b.hit. The onping binding is untouched.
  EXPECT_TRUE(em.UnbindTargetObject("onhit", a));
  EXPECT_EQ(1, count(kHitsId));
  EXPECT_EQ(1, count(kPingId));
  // Without a signal name, a's remaining onping binding goes as well.
  EXPECT_TRUE(em.UnbindTargetObject(a));
  EXPECT_FALSE(em.UnbindTargetObject(a));
  EXPECT_EQ(0, count(kPingId));

  // One binding by pointer.
  zSignalBinding* only = em.GetBindingSet(kHitsId)->GetHead();
  // The binding belongs to the hit set, so naming ping fails.
  EXPECT_FALSE(em.UnbindSignal(kPingId, only));
  EXPECT_TRUE(em.UnbindSignal(kHitsId, only));
  EXPECT_EQ(0, count(kHitsId));
}

TEST_F(SignalBindingTest, ManySignalsOnOneObjectGrowTheBindingTable) {
  zRoot* emitter = Make("/emitter");
  zRoot* t = Make("/t");
  std::vector<zSignal*> signals;
  for (int k = 0; k < 23; k++) {
    std::string def = "v_sig" + std::to_string(k) + "_i";
    // Codes run from 1022 for sig0 down to 1000 for sig22, so each new signal has a smaller code
    // than every one before it.
    signals.push_back(AddSignal("zsigtestnode", def.c_str(), 1000 + (zFourCC)(22 - k)));
  }
  zSignalEmitter em(emitter);
  for (int k = 0; k < 23; k++) ASSERT_TRUE(em.BindSignal(signals[k]->GetName(), t, "hit", 0)) << k;
  EXPECT_EQ(23, em.GetNumBindingSets());
  for (int k = 0; k < 23; k++) signals[k]->Emit(emitter, k);
  ASSERT_EQ(23u, log.size());
  // Each emit reaches only its own set, in emit order.
  for (int k = 0; k < 23; k++) EXPECT_EQ("t.hit " + std::to_string(k), log[k]);
}

// The ping binding at priority 0 runs, then unbindall at priority 1 removes every set, so the ping
// binding at priority 2 never runs.
TEST_F(SignalBindingTest, CommandUnbindingAllDuringDispatchStopsTheRest) {
  zSignal* ping = AddSignal("zsigtestnode", "v_onping_v", kPingId);
  zRoot* emitter = Make("/emitter");
  zRoot* t = Make("/t");
  zSignalEmitter em(emitter);
  ASSERT_TRUE(em.BindSignal("onping", t, "ping", 0));
  // The emitter's own unbindall runs as the second binding.
  ASSERT_TRUE(em.BindSignal("onping", emitter, "unbindall", 1));
  ASSERT_TRUE(em.BindSignal("onping", t, "ping", 2));
  ping->Emit(emitter);
  EXPECT_EQ((Log{"t.ping"}), log);
  EXPECT_EQ(0, em.GetNumBindingSets());
  // With no bindings left, a second emit logs nothing.
  ping->Emit(emitter);
  EXPECT_EQ(1u, log.size());
  // The object binds again as usual.
  ASSERT_TRUE(em.BindSignal("onping", t, "ping", 0));
  ping->Emit(emitter);
  EXPECT_EQ(2u, log.size());
}

// The first binding releases the emitter. The t.ping binding after it does not run, and the
// emitter's path lookup then finds nothing.
TEST_F(SignalBindingTest, EmitterDyingDuringDispatchIsSafe) {
  AddSignal("zsigtestnode", "v_onping_v", kPingId);
  zRoot* emitter = Make("/emitter");
  zRoot* t = Make("/t");
  zSignal* ping = zSignal::Find(emitter, "onping");
  zSignalEmitter em(emitter);
  ASSERT_TRUE(em.BindSignal("onping", emitter, "release", 0));
  ASSERT_TRUE(em.BindSignal("onping", t, "ping", 1));
  ping->Emit(emitter);  // the emitter dies inside its own dispatch
  EXPECT_EQ((Log{"emitter.release"}), log);
  EXPECT_EQ(nullptr, ks->Lookup("/emitter"));
}

// The bindings are a.ping, a.release, a.ping and b.ping. The second a.ping is met after a is dead
// and is dropped during the walk. The two walked before the release stay until the next emit, so
// the count goes from 4 to 3 to 1.
TEST_F(SignalBindingTest, TargetUnbindingItselfDuringDispatchKeepsTheWalkIntact) {
  AddSignal("zsigtestnode", "v_onping_v", kPingId);
  zRoot* emitter = Make("/emitter");
  zRoot* a = Make("/a");
  zRoot* b = Make("/b");
  zSignal* ping = zSignal::Find(emitter, "onping");
  zSignalEmitter em(emitter);
  ASSERT_TRUE(em.BindSignal("onping", a, "ping", 0));
  // A dying target in the middle: its binding goes, the walk goes on.
  ASSERT_TRUE(em.BindSignal("onping", a, "release", 1));
  ASSERT_TRUE(em.BindSignal("onping", a, "ping", 2));
  ASSERT_TRUE(em.BindSignal("onping", b, "ping", 3));
  ping->Emit(emitter);
  EXPECT_EQ((Log{"a.ping", "a.release", "b.ping"}), log);
  // The dead target's bindings that were already walked go at the next dispatch.
  EXPECT_EQ(3, em.GetBindingSet(kPingId)->GetNumBindings());
  ping->Emit(emitter);
  EXPECT_EQ((Log{"a.ping", "a.release", "b.ping", "b.ping"}), log);
  EXPECT_EQ(1, em.GetBindingSet(kPingId)->GetNumBindings());
}

TEST_F(SignalBindingTest, ObjectDeathDropsItsBindingsAndDeadTargetsCanBeUnbound) {
  zSignal* hit = AddSignal("zsigtestnode", "v_onhit_i", kHitsId);
  zRoot* emitter = Make("/emitter");
  zRoot* t = Make("/t");
  ASSERT_TRUE(zSignalEmitter(emitter).BindSignal("onhit", t, "hit", 0));
  emitter->Release();  // ASan reports any binding or set left behind
  zRoot* e2 = Make("/e2");
  ASSERT_TRUE(zSignalEmitter(e2).BindSignal("onhit", t, "hit", 0));
  // t dies with a binding on e2, so the next emit runs nothing.
  t->Release();
  hit->Emit(e2, 1);
  EXPECT_TRUE(log.empty());
}

TEST_F(SignalBindingTest, EmitWithVariableArgumentsReachesTheCommand) {
  zSignal* mixed = AddSignal("zsigtestnode", "v_onmixed_sfbo", Z_FOURCC('M', 'I', 'X', 'D'));
  zRoot* emitter = Make("/emitter");
  zRoot* t = Make("/t");
  zSignalEmitter em(emitter);
  ASSERT_TRUE(em.BindSignal("onmixed", t, "mixed", 0));
  // The arguments follow the s, f, b, o inputs: a string, a double for the float, a bool and an
  // object. The float is logged with two decimals.
  mixed->Emit(emitter, "word", 1.5, true, static_cast<zObject*>(emitter));
  // A null string arrives as null and is logged as ":null:".
  DispatchWith(em.GetBindingSet(mixed->GetId()), static_cast<const char*>(nullptr), 2.25, false,
               static_cast<zObject*>(nullptr));
  EXPECT_EQ((Log{"t.mixed word 1.50 true emitter", "t.mixed :null: 2.25 false null"}), log);
}

// Late bindings look up the command by name at each emit.
TEST_F(SignalBindingTest, LateBindingWhoseCommandChangedTypesIsSkipped) {
  zSignal* hit = AddSignal("zsigtestnode", "v_onhit_i", kHitsId);
  zRoot* emitter = Make("/emitter");
  zRoot* leaf = Make("/leaf", "zsigtestleaf");
  zRoot* t = Make("/t");
  zSignalEmitter em(emitter);
  ASSERT_TRUE(em.BindSignal(kHitsId, leaf, "hit", 0, true));
  ASSERT_TRUE(em.BindSignal(kHitsId, t, "hit", 1, true));
  // A script now defines "hit" with a float input on the leaf class, which
  // shadows the inherited command for the late lookup.
  zClass* leafClass = leaf->GetClass();
  leafClass->BeginScriptCmds(4);
  leafClass->AddScriptCmd(new zCmdProtoNative("v_hit_f", Z_FOURCC('S', 'H', 'I', 'F'), [](zObject*, zCmd*) {
    SignalTest::log.push_back("shadow");
  }));
  // On leaf, "hit" now resolves to the float command, so that binding is skipped without logging
  // "shadow", while t's binding still runs.
  hit->Emit(emitter, 4);
  EXPECT_EQ((Log{"t.hit 4"}), log);
}

TEST_F(SignalBindingTest, DeathOnMissingTarget) {
  // Constructing a binding with a null target stops on an assertion whose output contains
  // kAssertBanner.
  EXPECT_DEATH(zSignalBindingCmdProto(nullptr, "hit", 0), kAssertBanner);
}

}  // namespace
