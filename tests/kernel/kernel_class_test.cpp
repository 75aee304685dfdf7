// Classes, command tables and dispatch by name and by four-character code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel_fixture.h"

using ClassTest = KernelTest;

namespace {

// GetL points elems at the list's elements and returns their count; a null string becomes "(null)"
// so that whole lists can be compared as vectors.
std::vector<std::string> StringList(zCmd* cmd) {
  zArg* elems = nullptr;
  const int n = cmd->Out()->GetL(elems);
  std::vector<std::string> result;
  for (int k = 0; k < n; k++) result.push_back(elems[k].GetS() ? elems[k].GetS() : "(null)");
  return result;
}

// Runs a command without inputs by name and returns it (caller releases).
zCmd* RunCmd(zObject* obj, const char* name) {
  // An unknown command name yields null here instead of a command.
  zCmdProto* proto = obj->GetClass()->FindCmdByName(name);
  if (!proto) return nullptr;
  zCmd* cmd = proto->NewCmd();
  obj->Dispatch(cmd);
  return cmd;
}

// The handler does nothing; only the code it is registered under matters, for the collision test.
void n_dummy(zObject*, zCmd*) {}

// A subclass of "ztestnode" whose "getname2" reuses zroot's code 'GNAM'.
class zTestBad : public zTestNode {};

}  // namespace

Z_IMPLEMENT_CLASS(zTestBad, ztestbad, "ztestnode")

void ztestbad_initcmds(zClass* cl) {
  cl->BeginCmds();
  // The code 'GNAM' given here is the one zroot's "getname" already has, so EndCmds meets two
  // commands with one code in this class's lookup (see CodeCollisionAtEndCmdsIsFatal).
  cl->AddCmd("s_getname2_v", Z_FOURCC('G', 'N', 'A', 'M'), n_dummy);
  cl->EndCmds();
}

TEST_F(ClassTest, DispatchesByNameAndByCode) {
  zRoot* obj = ks->New("ztestnode", "/test/node");
  zClass* cl = obj->GetClass();

  // A prototype can be found by name or by four-character code, and both lookups return the same
  // prototype.
  zCmdProto* byName = cl->FindCmdByName("add");
  zCmdProto* byId = cl->FindCmdById(TEST_ADD_ID);
  ASSERT_NE(nullptr, byName);
  EXPECT_EQ(byName, byId);
  zCmd* cmd = byId->NewCmd();
  // Each In() call moves a cursor forward, so the two SetI calls fill the first and then the
  // second input.
  cmd->In()->SetI(20);
  cmd->In()->SetI(22);
  obj->Dispatch(cmd);
  EXPECT_EQ(42, cmd->Out()->GetI());
  // RelCmd hands the command back to its prototype once its output has been read.
  byId->RelCmd(cmd);

  // Inherited commands are found both ways, and answer for this object.
  zCmdProto* getName = cl->FindCmdById(Z_FOURCC('G', 'N', 'A', 'M'));
  ASSERT_NE(nullptr, getName);
  EXPECT_EQ(getName, cl->FindCmdByName("getname"));
  cmd = getName->NewCmd();
  obj->Dispatch(cmd);
  // "getname" answers with the object's own name, the last segment of /test/node.
  EXPECT_STREQ("node", cmd->Out()->GetS());
  getName->RelCmd(cmd);

  zCmdProto* echo = cl->FindCmdByName("echo");
  cmd = echo->NewCmd();
  cmd->In()->SetS("hello");
  obj->Dispatch(cmd);
  EXPECT_STREQ("hello", cmd->Out()->GetS());
  echo->RelCmd(cmd);

  // An unknown name or code returns null rather than failing.
  EXPECT_EQ(nullptr, cl->FindCmdByName("nosuchcommand"));
  EXPECT_EQ(nullptr, cl->FindCmdById(Z_FOURCC('N', 'O', 'N', 'E')));
  obj->Release();
}

TEST_F(ClassTest, ClassWithoutOwnTableAnswersFromSuperclass) {
  zRoot* leaf = ks->New("ztestleaf", "/leaf");
  zClass* cl = leaf->GetClass();
  // ztestleaf has no command table of its own, yet a lookup by code returns the very prototype
  // that ztestnode holds.
  EXPECT_EQ(nullptr, cl->GetCmdTable());
  EXPECT_EQ(ks->FindClass("ztestnode")->FindCmdById(TEST_SETVALUE_ID), cl->FindCmdById(TEST_SETVALUE_ID));
  zCmdProto* set = cl->FindCmdById(TEST_SETVALUE_ID);
  zCmd* cmd = set->NewCmd();
  cmd->In()->SetI(7);
  leaf->Dispatch(cmd);
  set->RelCmd(cmd);
  // The handler inherited from ztestnode writes value on the zTestLeaf object that received the
  // command.
  EXPECT_EQ(7, static_cast<zTestLeaf*>(leaf)->value);
  EXPECT_TRUE(leaf->IsA("zroot"));
  EXPECT_TRUE(leaf->IsA("ztestnode"));
  EXPECT_FALSE(leaf->IsA("zenv"));
  EXPECT_FALSE(leaf->IsA("nosuchclass"));
  // IsInstanceOf matches only the exact class, while IsA also accepts every superclass; an unknown
  // class name gives false.
  EXPECT_TRUE(leaf->IsInstanceOf(cl));
  EXPECT_FALSE(leaf->IsInstanceOf(ks->FindClass("ztestnode")));
  leaf->Release();
}

TEST_F(ClassTest, ReenteredCommandWorksOnACopyOfTheTemplate) {
  zTestNode* obj = static_cast<zTestNode*>(ks->New("ztestnode", "/rec"));
  zCmdProto* proto = obj->GetClass()->FindCmdByName("recurse");
  // "recurse" with input 3 dispatches itself nested with 2, 1 and 0, so four commands are recorded
  // in all and the outer call returns 3.
  EXPECT_EQ(3, CallInt(obj, "recurse", 3));
  ASSERT_EQ(4u, obj->seenCmds.size());
  // The outermost call used the template; each inner level got its own copy.
  for (size_t a = 0; a < obj->seenCmds.size(); a++) {
    for (size_t b = a + 1; b < obj->seenCmds.size(); b++) EXPECT_NE(obj->seenCmds[a], obj->seenCmds[b]);
  }
  // Innermost finishes first; each level still saw its own input.
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), obj->inputsAfterInner);
  // Once every level has returned, the template is free for the next NewCmd.
  EXPECT_FALSE(proto->IsCmdLocked());
  obj->Release();
}

TEST_F(ClassTest, ObjectCommandsDescribeTheClass) {
  zRoot* obj = ks->New("ztestleaf", "/x");
  zCmd* cmd = RunCmd(obj, "getclasses");
  // The list runs from the object's own class up through each superclass to zobject.
  EXPECT_EQ((std::vector<std::string>{"ztestleaf", "ztestnode", "zroot", "zobject"}), StringList(cmd));
  cmd->GetProto()->RelCmd(cmd);

  cmd = RunCmd(obj, "getclass");
  EXPECT_STREQ("ztestleaf", cmd->Out()->GetS());
  cmd->GetProto()->RelCmd(cmd);

  cmd = RunCmd(obj, "getrefcount");
  // The single reference is the one New gave the object.
  EXPECT_EQ(1, cmd->Out()->GetI());
  cmd->GetProto()->RelCmd(cmd);

  cmd = RunCmd(obj, "getinstancesize");
  EXPECT_EQ((int)sizeof(zTestLeaf), cmd->Out()->GetI());
  cmd->GetProto()->RelCmd(cmd);

  zCmdProto* isa = obj->GetClass()->FindCmdByName("isa");
  // "isa" is true for the class itself and for its superclasses, and false for unrelated or
  // unknown names.
  const std::pair<const char*, bool> isaCases[] = {{"zroot", true}, {"ztestleaf", true}, {"zenv", false}, {"nope", false}};
  for (const auto& c : isaCases) {
    cmd = isa->NewCmd();
    cmd->In()->SetS(c.first);
    obj->Dispatch(cmd);
    EXPECT_EQ(c.second, cmd->Out()->GetB()) << c.first;
    isa->RelCmd(cmd);
  }
  zCmdProto* isinst = obj->GetClass()->FindCmdByName("isinstanceof");
  // "isinstanceof" is true only for the exact class name.
  const std::pair<const char*, bool> instCases[] = {{"ztestleaf", true}, {"ztestnode", false}, {"nope", false}};
  for (const auto& c : instCases) {
    cmd = isinst->NewCmd();
    cmd->In()->SetS(c.first);
    obj->Dispatch(cmd);
    EXPECT_EQ(c.second, cmd->Out()->GetB()) << c.first;
    isinst->RelCmd(cmd);
  }
  obj->Release();
}

TEST_F(ClassTest, GetCmdsListsZrootsFourteenBeforeZobjects) {
  zCmd* cmd = RunCmd(ks->GetRoot(), "getcmds");
  std::vector<std::string> cmds = StringList(cmd);
  cmd->GetProto()->RelCmd(cmd);
  // zroot's fourteen commands fill indices 0 to 13, and zobject's commands follow from index 14;
  // index 22 is the ninth of them, so at least 23 entries must exist.
  ASSERT_GE(cmds.size(), 14u + 9u);
  EXPECT_EQ("b_save_v", cmds[0]);
  EXPECT_EQ("i_gettreesize_v", cmds[13]);
  EXPECT_EQ("b_saveas_s", cmds[14]);
  EXPECT_EQ("i_getinstancesize_v", cmds[22]);
}

TEST_F(ClassTest, ClassCountsSubclassesAndHandles) {
  zClass* node = ks->FindClass("ztestnode");
  zClass* leaf = ks->FindClass("ztestleaf");
  // A class's count covers its direct subclasses and its open handles: ztestleaf has none, and
  // ztestnode has ztestleaf.
  EXPECT_EQ(0, leaf->GetRefCount());
  EXPECT_EQ(1, node->GetRefCount());  // one direct subclass
  EXPECT_EQ(node, leaf->GetSuperClass());
  EXPECT_STREQ("zTestLeaf", leaf->GetProperName());
  // OpenClass returns the registered class and adds one to its count; CloseClass takes that one
  // away again.
  zClass* opened = ks->OpenClass("ztestleaf");
  EXPECT_EQ(leaf, opened);
  EXPECT_EQ(1, leaf->GetRefCount());
  ks->CloseClass(opened);
  EXPECT_EQ(0, leaf->GetRefCount());
  EXPECT_EQ(nullptr, ks->OpenClass("nosuchclass"));
  // A live object holds its class.
  zObject* obj = ks->CreateObject("ztestleaf");
  // The loose object counts as one hold on its class until it is released.
  EXPECT_EQ(1, leaf->GetRefCount());
  obj->Release();
  EXPECT_EQ(0, leaf->GetRefCount());
}

TEST_F(ClassTest, SecondModuleWithSameNameIsSkipped) {
  zClass* before = ks->FindClass("ztestnode");
  // A second module registered under an existing name leaves the first class in place, so its
  // proper name is still zTestNode.
  ks->AddModule("ztestnode", ztestleaf_init, ztestleaf_new);
  EXPECT_EQ(before, ks->FindClass("ztestnode"));
  EXPECT_STREQ("zTestNode", ks->FindClass("ztestnode")->GetProperName());
}

TEST_F(ClassTest, GetCmdProtosCollectsEveryLevel) {
  zRoot* obj = ks->New("ztestnode", "/n");
  zHashList list;
  // GetCmdProtos fills the hash list with nodes keyed by command name that point at the
  // prototypes. It collects every class level, so "add" from ztestnode appears alongside "setname"
  // and "getclass" from higher up.
  obj->GetCmdProtos(&list);
  zHashNode* add = list.Find("add");
  ASSERT_NE(nullptr, add);
  EXPECT_EQ(obj->GetClass()->FindCmdByName("add"), add->GetPtr());
  EXPECT_NE(nullptr, list.Find("setname"));
  EXPECT_NE(nullptr, list.Find("getclass"));
  while (zHashNode* n = list.RemHead()) delete n;
  obj->Release();
}

TEST(ClassDeathTest, CodeCollisionAtEndCmdsIsFatal) {
  // The test package registers ztestnode first, so adding ztestbad reaches EndCmds. The message
  // there names both commands and the shared code in hex.
  EXPECT_DEATH(
      {
        zKernelServer* ks = new zKernelServer;
        ks->AddPackage(ztest_package);
        ks->AddModule("ztestbad", ztestbad_init, ztestbad_new);
      },
      "Command id collision in class 'ztestbad'\ncmd 'getname2' and cmd 'getname' both have id "
      "'0x474e414d'");
}

TEST(ClassDeathTest, MissingSuperclassIsFatal) {
  // Without the test package, ztestnode is not registered, so ztestleaf's superclass cannot be
  // opened.
  EXPECT_DEATH(
      {
        zKernelServer* ks = new zKernelServer;
        ks->AddModule("ztestleaf", ztestleaf_init, ztestleaf_new);
      },
      "zKernelServer::AddClass\\(\\): Could not open super class 'ztestnode'");
}
