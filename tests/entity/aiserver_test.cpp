// jAIComponent and jAIServer: state procedures from script files, priority
// passes, group switches, fail-on-error, refused definitions and entities
// deleted by their own states.
#include "entity_fixture.h"

#include <cstdio>
#include <fstream>

#include "common/scriptcmd.h"
#include "entity/jaicomponent.h"
#include "entity/jaiserver.h"
#include "entity/jentity.h"
#include "entity/jsector.h"
#include "script/ztclserver.h"

namespace {

using ztest::ScriptCmd;

// Tests the AI server by writing Tcl state files into a temporary directory for each test and
// registering them into named groups on a jaicomponent. It then attaches that component to
// entities in one sector and triggers the entity manager. Each state appends a tag to the Tcl list
// ::ran, so the order and number of runs can be read back as a single string. SetGroup picks which
// group an entity runs: it makes that entity the component's target for a moment and runs
// setgroup, so it must follow AddComponent.
class AIServerTest : public EntityFixture {
 protected:
  void SetUp() override {
    EntityFixture::SetUp();
    // The directory is named after the running test so tests never share state files, and the
    // trailing slash lets State build a path by plain concatenation.
    this->dir = ::testing::TempDir() + "aitest_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    // The path is single-quoted for the shell, and a nonzero exit status aborts SetUp before any
    // server is created.
    ASSERT_EQ(0, system(("mkdir -p '" + this->dir + "'").c_str()));
    this->ai = static_cast<jAIServer*>(this->em->NewServer("jaiserver", "ai"));
    this->sector = this->em->NewSector("s");
    // Every test reads ::ran back as a space-separated list, so it starts empty. A Tcl error here
    // fails the test.
    this->Tcl("set ::ran {}");
  }
  // Writes a state file whose body is `body`; returns its path.
  std::string State(const std::string& name, const std::string& body) {
    const std::string path = this->dir + name;
    // Binary mode writes the body byte for byte, including the NUL that NulBytesBecomeSemicolons
    // relies on. The temporary stream closes at the end of the statement, so the file is complete
    // before addstate reads it.
    std::ofstream(path, std::ios::binary) << body;
    return path;
  }
  // A state that appends `tag` to ::ran.
  std::string Logger(const std::string& name, const std::string& tag) {
    return this->State(name, "lappend ::ran " + tag + "\n");
  }
  jAIComponent* NewAI(const char* name) { return static_cast<jAIComponent*>(this->em->NewComponent("jaicomponent", name)); }
  jEntity* NewEntity() { return this->em->NewEntity("e", this->sector, vector3(), vector3(1, 1, 1)); }
  // Adds a state through the script command.
  void Add(jAIComponent* c, const std::string& file, const char* group) { ScriptCmd(c, "addstate").S(file.c_str()).S(group).Run(); }
  // Points the entity's group variable at `group` through the component.
  void SetGroup(jAIComponent* c, jEntity* e, const char* group) {
    // This only succeeds once the component is attached to the entity, so callers attach first.
    ASSERT_TRUE(c->SetTargetEntity(e, false));
    ScriptCmd(c, "setgroup").S(group).Run();
    // The target is cleared again, so no state later finds this entity left behind as its target.
    c->SetTargetEntity(nullptr, true);
  }

  std::string dir;
  jAIServer* ai = nullptr;
  jSector* sector = nullptr;
};

TEST(AIProcNameTest, FromFilePaths) {
  // The rows show the rule: the part from the last dot on is cut off, then every character that is
  // not a letter, digit or underscore is dropped. For "a b.c/d.e" that leaves "a b.c/d", then
  // "abcd"; "./x" loses everything from its only dot at index 0, giving "".
  const struct { const char* file; const char* name; } table[] = {
      {"scripts:ai/guard_idle.tcl", "scriptsaiguard_idle"},
      {"ai/patrol.tcl", "aipatrol"},
      {"ai/rest.tcl", "airest"},
      {"x.", "x"},
      {"./x", ""},
      {"a b.c/d.e", "abcd"},
  };
  for (const auto& row : table) EXPECT_STREQ(row.name, jAIComponent::ProcNameFromFile(row.file).Get()) << row.file;
}

TEST_F(AIServerTest, PrioritiesZeroTwoTwoRunInPassesZeroAndTwo) {
  jAIComponent* a = this->NewAI("a");
  jAIComponent* b = this->NewAI("b");
  jAIComponent* c = this->NewAI("c");
  this->Add(a, this->Logger("ra.tcl", "a"), "g");
  this->Add(b, this->Logger("rb.tcl", "b"), "g");
  this->Add(c, this->Logger("rc.tcl", "c"), "g");
  // Priorities end up as 0 for a and 2 for b and c; no component has priority 1.
  ScriptCmd(b, "setpriority").I(2).Run();
  ScriptCmd(c, "setpriority").I(2).Run();
  EXPECT_EQ(2, ScriptCmd(c, "getpriority").Run().Out()->GetI());
  jEntity* e = this->NewEntity();
  for (const char* n : {"a", "b", "c"}) ASSERT_TRUE(e->AddComponent(n));
  this->SetGroup(a, e, "g");
  this->em->Trigger(0.02f);
  EXPECT_EQ("a b c", this->Tcl("set ::ran"));
  // Passes are counted from 0 up to the highest priority, 2, so there are three, even though pass
  // 1 has no component.
  EXPECT_EQ(3, this->ai->GetLastNumPasses());
  // One trigger of 0.02 leaves the entity's "time" variable at exactly that delta.
  EXPECT_FLOAT_EQ(0.02f, e->GetF(this->H("time")));
  // the targets are restored after each run
  EXPECT_EQ(nullptr, a->GetTargetEntity());
}

TEST_F(AIServerTest, NoAIComponentsRunOnePass) {
  this->NewEntity();
  this->em->Trigger(0.02f);
  // Even with nothing to run, the server reports one pass.
  EXPECT_EQ(1, this->ai->GetLastNumPasses());
}

TEST_F(AIServerTest, NegativeAndHugePrioritiesAreRefused) {
  jAIComponent* a = this->NewAI("a");
  // -1 and both values from 256 upward are refused by the script command. The priority stays at
  // its initial 0, and each refusal logs one line, three in all.
  for (int p : {-1, 256, 1 << 30}) {
    ScriptCmd(a, "setpriority").I(p).Run();
    EXPECT_EQ(0u, a->GetPriority()) << p;
  }
  EXPECT_EQ(3, this->log.Count("jaicomponent.setpriority: priority"));
  // set from C++ beyond the cap: skipped, the passes stay bounded
  this->Add(a, this->Logger("rx.tcl", "x"), "g");
  // The C++ setter takes the value unchecked. The component is then skipped entirely, ::ran stays
  // empty and the pass count stays at 1 instead of growing with the priority.
  a->SetPriority(0xFFFFFFFFu);
  jEntity* e = this->NewEntity();
  e->AddComponent("a");
  this->SetGroup(a, e, "g");
  this->em->Trigger(0.02f);
  EXPECT_EQ(1, this->ai->GetLastNumPasses());
  EXPECT_EQ("", this->Tcl("set ::ran"));
}

TEST_F(AIServerTest, AGroupSwitchStopsTheWalk) {
  jAIComponent* a = this->NewAI("brain");
  // This state writes the handle of "rest" into the entity's aiCurGroup variable, which is the
  // group the server reads.
  const std::string sw = this->State("switch.tcl",
                                     "lappend ::ran switch\n"
                                     "set e [$component.gettargetentity]\n"
                                     "$e.seti [$e.getvarhandlebyname aiCurGroup] [$e.getvarhandlebyname rest]\n");
  // This state rewrites aiCurGroup with the group the entity is already in, so the walk carries on
  // past it.
  const std::string same = this->State("same.tcl",
                                       "lappend ::ran same\n"
                                       "set e [$component.gettargetentity]\n"
                                       "$e.seti [$e.getvarhandlebyname aiCurGroup] [$e.getvarhandlebyname walk]\n");
  this->Add(a, same, "walk");
  this->Add(a, sw, "walk");
  this->Add(a, this->Logger("after.tcl", "after"), "walk");
  this->Add(a, this->Logger("resting.tcl", "resting"), "rest");
  // The expected list is built with the same name rule the component uses, in the order the three
  // states were added.
  const std::string names = std::string(jAIComponent::ProcNameFromFile(same.c_str()).Get()) + " " +
                            jAIComponent::ProcNameFromFile(sw.c_str()).Get() + " " +
                            jAIComponent::ProcNameFromFile((this->dir + "after.tcl").c_str()).Get();
  EXPECT_EQ(names, a->GetGroupStates(this->H("walk")).Get());
  jEntity* e = this->NewEntity();
  e->AddComponent("brain");
  this->SetGroup(a, e, "walk");
  // First trigger: "same" runs, "switch" moves the entity to rest, and "after" is not reached.
  this->em->Trigger(0.02f);
  EXPECT_EQ("same switch", this->Tcl("set ::ran"));
  // Second trigger: the entity now runs only the rest group's single state.
  this->em->Trigger(0.02f);
  EXPECT_EQ("same switch resting", this->Tcl("set ::ran"));
}

TEST_F(AIServerTest, OneComponentRunsEachEntitysOwnGroup) {
  jAIComponent* a = this->NewAI("brain");
  this->Add(a, this->State("who.tcl", "lappend ::ran [[$component.gettargetentity].getentityuid]-walk\n"), "walk");
  this->Add(a, this->State("who2.tcl", "lappend ::ran [[$component.gettargetentity].getentityuid]-rest\n"), "rest");
  jEntity* e0 = this->NewEntity();
  jEntity* e1 = this->NewEntity();
  e0->AddComponent("brain");
  e1->AddComponent("brain");
  this->SetGroup(a, e0, "walk");
  this->SetGroup(a, e1, "rest");
  this->em->Trigger(0.02f);
  // Entity UIDs are handed out from 0 in creation order, and each entity runs the group it was set
  // to, not one shared by the component.
  EXPECT_EQ("0-walk 1-rest", this->Tcl("set ::ran"));
}

TEST_F(AIServerTest, FailOnErrorIsRestoredAfterAFailingState) {
  jAIComponent* a = this->NewAI("brain");
  this->Add(a, this->State("bad.tcl", "lappend ::ran bad\nerror boom\n"), "g");
  this->Add(a, this->Logger("good.tcl", "good"), "g");
  jEntity* e = this->NewEntity();
  e->AddComponent("brain");
  this->SetGroup(a, e, "g");
  // With fail-on-error set, the failing state still does not stop the next state, and the flag
  // reads true again after the trigger.
  this->tcl->SetFailOnError(true);
  this->em->Trigger(0.02f);
  EXPECT_TRUE(this->tcl->GetFailOnError());
  // This returns to the fixture's setting before the Tcl helper reads ::ran.
  this->tcl->SetFailOnError(false);
  EXPECT_EQ("bad good", this->Tcl("set ::ran"));
  EXPECT_TRUE(this->log.Has("*** Tcl error 'boom'")) << this->log.text;
}

// A state gets the component's path as it stands at each call: after the
// component is renamed, the new one.
TEST_F(AIServerTest, AStateGetsTheComponentsPathAsItStands) {
  jAIComponent* a = this->NewAI("brain");
  // file tail keeps the last element of the path in $component, which is the component's name.
  this->Add(a, this->State("who.tcl", "lappend ::ran [file tail $component]\n"), "g");
  jEntity* e = this->NewEntity();
  e->AddComponent("brain");
  this->SetGroup(a, e, "g");
  this->em->Trigger(0.02f);
  a->SetName("mind");
  this->em->Trigger(0.02f);
  EXPECT_EQ("brain mind", this->Tcl("set ::ran"));
}

TEST_F(AIServerTest, DefinitionsAreListsAndDangerousNamesAreRefused) {
  jAIComponent* a = this->NewAI("brain");
  // unbalanced braces stay inside the body: nothing runs at definition time
  this->Add(a, this->State("inject.tcl", "} ; set ::pwned 1 ; proc x {} {\n"), "g");
  EXPECT_EQ("0", this->Tcl("info exists ::pwned"));
  EXPECT_EQ("component", this->Tcl(std::string("info args ") + jAIComponent::ProcNameFromFile((this->dir + "inject.tcl").c_str()).Get()));
  // a file named after an engine command, and one giving an empty name
  const std::string procs = this->Tcl("llength [info procs]");
  // "puts.tcl" gives the name "puts", an existing command, and "./x" gives an empty name. Both are
  // logged and refused without defining any procedure.
  ScriptCmd(a, "addstate").S("puts.tcl").S("g").Run();
  ScriptCmd(a, "addstate").S("./x").S("g").Run();
  EXPECT_TRUE(this->log.Has("would replace the command 'puts'"));
  EXPECT_TRUE(this->log.Has("gives an empty procedure name"));
  EXPECT_EQ(procs, this->Tcl("llength [info procs]"));
  // a missing file
  ScriptCmd(a, "addstate").S((this->dir + "none.tcl").c_str()).S("g").Run();
  EXPECT_TRUE(this->log.Has("jAIComponent::AddState() - Error: script file '" + this->dir + "none.tcl' could not be opened.  Call failed.\n"));
  // Only "g", from inject.tcl, exists: none of the three refused adds created a group.
  EXPECT_EQ(1, a->GetNumGroups());
  // the same file twice: defined again, two states
  const std::string twice = this->Logger("twice.tcl", "t");
  this->Add(a, twice, "h");
  // Adding the same file twice redefines its procedure and keeps two entries, so it runs twice per
  // trigger.
  this->Add(a, twice, "h");
  jEntity* e = this->NewEntity();
  e->AddComponent("brain");
  this->SetGroup(a, e, "h");
  this->em->Trigger(0.02f);
  EXPECT_EQ("t t", this->Tcl("set ::ran"));
}

TEST_F(AIServerTest, NulBytesBecomeSemicolons) {
  jAIComponent* a = this->NewAI("brain");
  // The NUL between the two commands is turned into a semicolon, so both commands run.
  this->Add(a, this->State("nul.tcl", std::string("lappend ::ran one") + '\0' + "lappend ::ran two\n"), "g");
  jEntity* e = this->NewEntity();
  e->AddComponent("brain");
  this->SetGroup(a, e, "g");
  this->em->Trigger(0.02f);
  EXPECT_EQ("one two", this->Tcl("set ::ran"));
}

TEST_F(AIServerTest, AStateMayDeleteItsOwnAndOtherEntities) {
  jAIComponent* a = this->NewAI("brain");
  this->Add(a, this->State("die.tcl",
                           "set e [$component.gettargetentity]\n"
                           "set uid [$e.getentityuid]\n"
                           "lappend ::ran $uid\n"
                           "if {$uid == 0} { /sys/servers/entity.delentity 0; /sys/servers/entity.delentity 1 }\n"),
            "g");
  for (int i = 0; i < 3; i++) {
    jEntity* e = this->NewEntity();
    e->AddComponent("brain");
    this->SetGroup(a, e, "g");
  }
  this->em->Trigger(0.02f);
  EXPECT_EQ("0 2", this->Tcl("set ::ran"));
  // The two deleted entities have let go of the component, leaving only entity 2 attached.
  EXPECT_EQ(1, a->GetAttachCount());
  this->em->Trigger(0.02f);
  EXPECT_EQ("0 2 2", this->Tcl("set ::ran"));
}

TEST_F(AIServerTest, NothingMoreRunsOnAnEntityItsStateDeleted) {
  jAIComponent* a = this->NewAI("brain");
  this->Add(a, this->State("die.tcl", "/sys/servers/entity.delentity [[$component.gettargetentity].getentityuid]\n"), "g");
  // "after" is a test component with type 8, attached after brain. Once brain's state deletes the
  // entity, "after" is only detached, never processed.
  static_cast<jTestComponent*>(this->em->NewComponent("jtestcomponent", "after"))->type = 8;
  jEntity* e = this->NewEntity();
  e->AddComponent("brain");
  e->AddComponent("after");
  this->SetGroup(a, e, "g");
  // The zRef outlives the entity, so isvalid shows whether the entity has been deleted.
  zRef<jEntity> ref(e);
  EntityTestLog.clear();
  this->em->Trigger(0.02f);
  EXPECT_FALSE(ref.isvalid());
  EXPECT_EQ((std::vector<std::string>{"detach after 0"}), EntityTestLog);
}

TEST_F(AIServerTest, OtherComponentsOfTheAIFlagRunInPassZero) {
  jTestComponent* t = static_cast<jTestComponent*>(this->em->NewComponent("jtestcomponent", "sky"));
  // Type 9 makes this plain test component share the AI flag. It is processed once and adds no
  // pass.
  t->type = 9;
  jEntity* e = this->NewEntity();
  e->AddComponent("sky");
  EntityTestLog.clear();
  this->em->Trigger(0.02f);
  EXPECT_EQ((std::vector<std::string>{"process sky 8"}), EntityTestLog);
  EXPECT_EQ(1, this->ai->GetLastNumPasses());
}

}  // namespace
