// The seven signal commands of every object, run by name the way the script
// servers run them, and emission through command dispatch as "emit" does it.
#include <cstring>
#include <string>
#include <vector>

#include "signal_fixture.h"

namespace {

using Log = std::vector<std::string>;

// Each helper fills a command's inputs in the order of its prototype letters. bindsignal is
// b_bindsignal_sosi, so it takes a string, an object, a string and an int.
class SignalCmdTest : public SignalTest {
 protected:
  bool AddSignalCmd(zObject* obj, const char* def, const char* code) {
    return RunB(obj, "addsignal", [&](zCmd* c) {
      c->In()->SetS(def);
      c->In()->SetS(code);
    });
  }
  bool BindCmd(zObject* obj, const char* signal, zObject* target, const char* cmdName, int prio) {
    return RunB(obj, "bindsignal", [&](zCmd* c) {
      c->In()->SetS(signal);
      c->In()->SetO(target);
      c->In()->SetS(cmdName);
      c->In()->SetI(prio);
    });
  }
  // Emits a signal with one int input through command dispatch, as "emit" does.
  void EmitInt(zObject* obj, const char* signal, int value) {
    // An ASSERT in this void helper returns only from the helper.
    zSignal* s = zSignal::Find(obj, signal);
    ASSERT_NE(nullptr, s) << signal;
    // The command is shaped by the signal's prototype. Dispatching it on the object runs that
    // object's bindings, and it is then handed back to the signal.
    zCmd* cmd = s->NewCmd();
    cmd->In()->SetI(value);
    obj->Dispatch(cmd);
    s->RelCmd(cmd);
  }
  std::vector<std::string> Signals(zObject* obj) {
    zCmd* cmd = Run(obj, "getsignals", [](zCmd*) {});
    std::vector<std::string> result;
    zArg* elements = nullptr;
    // GetL returns the element count and points elements at the list's items.
    const int num = cmd->Out()->GetL(elements);
    // The strings are copied before the command is released on the next line.
    for (int k = 0; k < num; k++) result.push_back(elements[k].GetS());
    // Commands from Run must be released through their prototype.
    cmd->GetProto()->RelCmd(cmd);
    return result;
  }
};

TEST_F(SignalCmdTest, EveryObjectHasTheSevenCommandsWithTheirCodes) {
  const struct {
    const char* name;
    const char* def;
    zFourCC id;
  } cmds[] = {
      {"bindsignal", "b_bindsignal_sosi", Z_FOURCC('B', 'I', 'S', 'I')},
      {"unbindsignal", "b_unbindsignal_sos", Z_FOURCC('U', 'N', 'S', 'I')},
      {"unbindsignalobject", "b_unbindsignalobject_so", Z_FOURCC('U', 'N', 'S', 'O')},
      {"unbindobject", "b_unbindobject_o", Z_FOURCC('U', 'N', 'O', 'B')},
      {"unbindall", "v_unbindall_v", Z_FOURCC('U', 'N', 'A', 'L')},
      {"getsignals", "l_getsignals_v", Z_FOURCC('G', 'S', 'I', 'G')},
      {"addsignal", "b_addsignal_ss", Z_FOURCC('A', 'S', 'I', 'G')},
  };
  zClass* leaf = ks->FindClass("zsigtestleaf");
  for (const auto& c : cmds) {
    zCmdProto* byName = ks->FindClass("zobject")->FindCmdByName(c.name);
    ASSERT_NE(nullptr, byName) << c.name;
    EXPECT_STREQ(c.def, byName->GetProtoDef());
    EXPECT_EQ(c.id, byName->GetId());
    // Looking a command up by code on the leaf class returns the same prototype that zobject
    // holds.
    EXPECT_EQ(byName, leaf->FindCmdById(c.id)) << c.name;
  }
}

TEST_F(SignalCmdTest, AddSignalReadsFourCharacterAndDecimalCodes) {
  zRoot* node = Make("/node");
  zRoot* leaf = Make("/leaf", "zsigtestleaf");
  EXPECT_TRUE(AddSignalCmd(node, "v_onhit_i", "HITS"));
  zSignal* hit = zSignal::Find(leaf, "onhit");
  ASSERT_NE(nullptr, hit);
  // The first character goes into the least significant byte.
  EXPECT_EQ(Z_FOURCC('S', 'T', 'I', 'H'), hit->GetId());
  // A code that is not four characters long is read as a decimal number.
  EXPECT_TRUE(AddSignalCmd(leaf, "v_OnPing_v", "42424"));
  zSignal* ping = zSignal::Find(leaf, "onping");
  ASSERT_NE(nullptr, ping);
  EXPECT_EQ(42424u, ping->GetId());
  // Four digits are four characters, not a number.
  EXPECT_TRUE(AddSignalCmd(leaf, "v_onfour_v", "4242"));
  EXPECT_EQ(Z_FOURCC('2', '4', '2', '4'), zSignal::Find(leaf, "onfour")->GetId());
  // onping was added on the leaf class, so its superclass node does not see it.
  EXPECT_EQ(nullptr, zSignal::Find(node, "onping"));

  const struct {
    zObject* obj;
    const char* def;
    const char* code;
  } refused[] = {
      {node, "v_onhit_i", "ABCD"},   // name taken
      {leaf, "v_other_i", "HITS"},   // code taken by the superclass
      {leaf, "v_onhit_f", "WXYZ"},   // name taken by the superclass
      {node, "v_bad", "ABCE"},       // unparsable
      {node, "v_x_i", "12a"},        // not a number
      {node, "v_x_i", ""},           // no code
      {node, "v_x_i", "0"},          // zero code
      {node, "v_x_i", "99999999999"},  // out of range
      {node, ":null:", "ABCF"},      // no prototype (null string)
  };
  for (const auto& r : refused) {
    // The ":null:" marker stands for a null definition string.
    const char* def = strcmp(r.def, ":null:") ? r.def : nullptr;
    EXPECT_FALSE(AddSignalCmd(r.obj, def, r.code)) << r.def << " " << r.code;
  }
  // The leaf lists its superclass's onhit alongside its own signals, each with the case of its
  // definition.
  EXPECT_EQ((std::vector<std::string>{"v_OnPing_v", "v_onfour_v", "v_onhit_i"}), Signals(leaf));
  EXPECT_EQ((std::vector<std::string>{"v_onhit_i"}), Signals(node));
}

TEST_F(SignalCmdTest, BindAndEmitWithArgumentsReachTheBoundCommands) {
  zRoot* emitter = Make("/emitter");
  zRoot* a = Make("/a");
  zRoot* b = Make("/b");
  ASSERT_TRUE(AddSignalCmd(emitter, "v_onhit_i", "HITS"));
  EXPECT_TRUE(BindCmd(emitter, "onhit", a, "hit", 2));
  EXPECT_TRUE(BindCmd(emitter, "onhit", b, "hitb", 1));
  EXPECT_FALSE(BindCmd(emitter, "onhit", b, "hitf", 0));     // float input
  EXPECT_FALSE(BindCmd(emitter, "onhit", b, "missing", 0));  // no such command
  EXPECT_FALSE(BindCmd(emitter, "nosignal", b, "hit", 0));
  EXPECT_FALSE(BindCmd(emitter, "onhit", nullptr, "hit", 0));  // "null" target
  EXPECT_FALSE(BindCmd(emitter, nullptr, b, "hit", 0));        // ":null:" signal name
  EmitInt(emitter, "onhit", 42);
  // b's priority of 1 runs before a's priority of 2.
  EXPECT_EQ((Log{"b.hitb 42", "a.hit 42"}), log);
}

TEST_F(SignalCmdTest, UnbindCommandsRemoveWhatTheyName) {
  zRoot* emitter = Make("/emitter");
  zRoot* a = Make("/a");
  zRoot* b = Make("/b");
  ASSERT_TRUE(AddSignalCmd(emitter, "v_onhit_i", "HITS"));
  ASSERT_TRUE(AddSignalCmd(emitter, "v_onhurt_i", "HURT"));
  ASSERT_TRUE(AddSignalCmd(emitter, "v_onheal_i", "HEAL"));
  const char* signals[] = {"onhit", "onhurt", "onheal"};
  for (const char* s : signals) {
    ASSERT_TRUE(BindCmd(emitter, s, a, "hit", 0));
    ASSERT_TRUE(BindCmd(emitter, s, b, "hit", 0));
  }
  // onhit now has three bindings, while onhurt and onheal have two each.
  ASSERT_TRUE(BindCmd(emitter, "onhit", a, "hitb", 0));

  auto unbindSignal = [&](const char* s, zObject* t, const char* c) {
    return RunB(emitter, "unbindsignal", [&](zCmd* cmd) {
      cmd->In()->SetS(s);
      cmd->In()->SetO(t);
      cmd->In()->SetS(c);
    });
  };
  auto unbindSignalObject = [&](const char* s, zObject* t) {
    return RunB(emitter, "unbindsignalobject", [&](zCmd* cmd) {
      cmd->In()->SetS(s);
      cmd->In()->SetO(t);
    });
  };
  auto unbindObject = [&](zObject* t) { return RunB(emitter, "unbindobject", [&](zCmd* cmd) { cmd->In()->SetO(t); }); };

  EXPECT_TRUE(unbindSignal("onhit", a, "hitb"));
  EXPECT_FALSE(unbindSignal("onhit", a, "hitb"));
  EXPECT_FALSE(unbindSignal("nosignal", a, "hit"));
  EXPECT_TRUE(unbindSignalObject("onhurt", b));
  EXPECT_FALSE(unbindSignalObject("onhurt", b));
  EXPECT_FALSE(unbindObject(nullptr));
  // a is still bound to all three signals.
  EXPECT_TRUE(unbindObject(a));
  EXPECT_FALSE(unbindObject(a));

  log.clear();
  for (const char* s : signals) EmitInt(emitter, s, 1);
  EXPECT_EQ((Log{"b.hit 1", "b.hit 1"}), log);  // onhit and onheal still reach b

  zCmd* cmd = Run(emitter, "unbindall", [](zCmd*) {});
  cmd->GetProto()->RelCmd(cmd);
  // Empty sets are removed too.
  EXPECT_EQ(0, zSignalEmitter(emitter).GetNumBindingSets());
  log.clear();
  for (const char* s : signals) EmitInt(emitter, s, 1);
  EXPECT_TRUE(log.empty());
}

TEST_F(SignalCmdTest, SignalWithCapitalsIsFoundOnlyInLowerCase) {
  zRoot* emitter = Make("/emitter");
  zRoot* a = Make("/a");
  ASSERT_TRUE(AddSignalCmd(emitter, "v_OnHit_i", "HITS"));
  // The name was stored in lower case, so "OnHit" is not found.
  EXPECT_FALSE(BindCmd(emitter, "OnHit", a, "hit", 0));
  EXPECT_TRUE(BindCmd(emitter, "onhit", a, "hit", 0));
  EXPECT_EQ(nullptr, zSignal::Find(emitter, "OnHit"));
}

}  // namespace
