// "emit" and "post": signals and delayed commands from Tcl.
#include <string>

#include "cmds_fixture.h"
#include "kernel/zsignalserver.h"

// Makes zsignalserver_init and zsignalserver_new known here; SetUp hands them to AddModule so
// "zsignalserver" can be created by name.
Z_DECLARE_MODULE(zsignalserver);

namespace {

// Adds to CmdsTest a light with one signal bound to a command of a second object; the signal
// server exists only in tests that call MakeSignalServer, so post fails in the others.
class SignalCmdsTest : public CmdsTest {
 protected:
  void SetUp() override {
    CmdsTest::SetUp();
    // Registering the class creates no server; "new zsignalserver" in MakeSignalServer does.
    ks->AddModule("zsignalserver", zsignalserver_init, zsignalserver_new);
    light = Obj("/usr/scene/light");
    target = Obj("/usr/target");
    // With light as the working object, the words ".onhit", "onhit" and ".record" used below all
    // resolve to light.
    ks->SetCwd(light);
    // The prototype v_onhit_i takes one int, so emit with no argument or with "x", and post with
    // two arguments, fail with Broken input args.
    ASSERT_EQ("true", Ok("/usr/scene/light.addsignal v_onhit_i HITS"));
    // Each onhit runs target's record with the signal's int, so target->order lists the values in
    // the order they were emitted.
    ASSERT_EQ("true", Ok("/usr/scene/light.bindsignal onhit /usr/target record 0"));
  }
  void TearDown() override {
    // Null unless the test called MakeSignalServer; released before the base fixture's teardown
    // runs.
    if (signalServer) signalServer->Release();
    CmdsTest::TearDown();
  }
  // Creates the signal server at /sys/servers/signal.
  void MakeSignalServer() {
    Ok("new zsignalserver /sys/servers/signal");
    signalServer = zSignalServer::Instance();
    ASSERT_NE(nullptr, signalServer);
  }

  zCmdsTestObj* light = nullptr;
  zCmdsTestObj* target = nullptr;
  zSignalServer* signalServer = nullptr;
};

TEST_F(SignalCmdsTest, EmitRunsTheBindingsOfTheObject) {
  // Emit runs the bindings at once and answers empty; the values are in target->order before any
  // trigger.
  EXPECT_EQ("", Ok("emit /usr/scene/light.onhit 7"));
  EXPECT_EQ("", Ok("emit .onhit 8"));
  EXPECT_EQ("", Ok("emit onhit 9"));
  EXPECT_EQ((std::vector<int>{7, 8, 9}), target->order);
}

TEST_F(SignalCmdsTest, EmitFailures) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"emit /usr/scene/light.nope", "Object '/usr/scene/light' doesn't accept signal 'nope'"},
      {"emit nope 1", "Object '/usr/scene/light' doesn't accept signal 'nope'"},
      // A command is not a signal.
      {"emit /usr/scene/light.record 1", "Object '/usr/scene/light' doesn't accept signal 'record'"},
      {"emit /usr/scene/light.onhit", "Broken input args, object '/usr/scene/light', signal 'onhit'"},
      {"emit /usr/scene/light.onhit x", "Broken input args, object '/usr/scene/light', signal 'onhit'"},
      {"emit /usr/none.onhit 1", "Object '/usr/none' does not exist."},
      {"emit /usr/scene/light. 1", "No command."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error, Err(c.script)) << c.script;
  // The "nope" error also went through the log with a "*** " prefix.
  EXPECT_NE(std::string::npos,
            log.text.find("*** Object '/usr/scene/light' doesn't accept signal 'nope'\n"));
  // No failing emit reached the binding.
  EXPECT_TRUE(target->order.empty());
}

// Signal names are kept in lower case; "emit" finds them only so.
TEST_F(SignalCmdsTest, SignalNamesAreFoundInLowerCase) {
  ASSERT_EQ("true", Ok(".addsignal v_onBoom_i BOOM"));
  ASSERT_EQ("true", Ok(".bindsignal onboom /usr/target record 0"));
  // The mixed-case spelling given to addsignal is not found.
  EXPECT_EQ("Object '/usr/scene/light' doesn't accept signal 'onBoom'", Err("emit .onBoom 1"));
  Ok("emit .onboom 2");
  EXPECT_EQ((std::vector<int>{2}), target->order);
}

TEST_F(SignalCmdsTest, PostWithoutSignalServerFails) {
  EXPECT_EQ("Signal server not available, object '/usr/scene/light', command/signal 'record'",
            Err("post 0.5 /usr/scene/light.record 1"));
  EXPECT_EQ("Signal server not available, object '/usr/scene/light', command/signal 'onhit'",
            Err("post 0.5 onhit 1"));
  // The refused post did not run the command at once either.
  EXPECT_TRUE(light->order.empty());
}

TEST_F(SignalCmdsTest, PostQueuesCommandsAndSignals) {
  MakeSignalServer();
  EXPECT_EQ("", Ok("post 0.5 /usr/scene/light.record 3"));
  EXPECT_EQ("", Ok("post 1 onhit 4"));
  // A delay that is not a number counts as 0.
  EXPECT_EQ("", Ok("post soon .record 5"));
  EXPECT_EQ(3, signalServer->GetNumQueued());
  EXPECT_TRUE(light->order.empty());
  // A far time runs every queued entry: "soon" counts as 0, so record 5 runs before record 3 at
  // 0.5, and onhit at 1 reaches target through the binding.
  signalServer->Trigger(1e9);
  EXPECT_EQ(0, signalServer->GetNumQueued());
  EXPECT_EQ((std::vector<int>{5, 3}), light->order);
  EXPECT_EQ((std::vector<int>{4}), target->order);
}

TEST_F(SignalCmdsTest, PostFailures) {
  MakeSignalServer();
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"post 1 /usr/scene/light.nope", "Object '/usr/scene/light' doesn't accept signal 'nope'"},
      {"post 1 /usr/scene/light.record", "Broken input args, object '/usr/scene/light', command/signal 'record'"},
      {"post 1 /usr/scene/light.onhit 1 2", "Broken input args, object '/usr/scene/light', command/signal 'onhit'"},
      {"post 1 /usr/none.record 1", "Object '/usr/none' does not exist."},
      {"post 1 ../light. 1", "No command."},
      {"post nan .record 1", "Bad delay 'nan'"},
      {"post inf .record 1", "Bad delay 'inf'"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error, Err(c.script)) << c.script;
  // None of the failing posts queued anything; unlike "soon", nan and inf are refused instead of
  // taken as 0.
  EXPECT_EQ(0, signalServer->GetNumQueued());
  const std::string msg = Err("post " + std::string(600, '1') + " .record 1");
  EXPECT_NE(std::string::npos, msg.find("longer than 511 characters")) << msg;
}

TEST_F(SignalCmdsTest, PostToAFullQueueFailsAndKeepsTheQueue) {
  MakeSignalServer();
  // Fills the queue to 512 entries; the 513th post below is refused and the count stays 512.
  Ok("for {set i 0} {$i < 512} {incr i} { post 10 .record $i }");
  EXPECT_EQ(512, signalServer->GetNumQueued());
  EXPECT_EQ("Post error, object '/usr/scene/light', command/signal 'record'", Err("post 10 .record 512"));
  EXPECT_EQ(512, signalServer->GetNumQueued());
  signalServer->Trigger(1e9);
  EXPECT_EQ(512u, light->order.size());
  // The command taken for the refused post went back: the command still works.
  EXPECT_EQ("", Ok(".record 1000"));
  EXPECT_EQ(1000, light->order.back());
}

}  // namespace
