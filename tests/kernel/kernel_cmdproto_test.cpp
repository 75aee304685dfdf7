// Command prototypes, template commands and typed arguments.
#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include <cstring>
#include <string>

#include "kernel/zcmdprotonative.h"

namespace {

void n_nothing(zObject*, zCmd*) {}

// Holds one parse case: the text, whether it should parse, and, when it should, the expected
// output letters, name and input letters.
struct ProtoCase {
  const char* text;
  bool valid;
  const char* outTypes;
  const char* name;
  const char* inTypes;
};

}  // namespace

TEST(CmdProto, ParsesPrototypeTexts) {
  // A prototype text has the form outputs_name_inputs, and "v" stands for no argument in either
  // segment: "v_x_v" gives empty lists, and "vs"/"iv" give "s"/"i". Outputs and inputs together
  // may hold at most 16 letters, so eight plus eight parses and nine plus eight does not.
  const ProtoCase cases[] = {
      {"v_setname_s", true, "", "setname", "s"},
      {"i_gettreesize_v", true, "i", "gettreesize", ""},
      {"s_getrelpath_o", true, "s", "getrelpath", "o"},
      {"v_x_v", true, "", "x", ""},
      {"vs_x_iv", true, "s", "x", "i"},
      {"ffff_getf4_v", true, "ffff", "getf4", ""},
      {"bl_mixed_fsbilo", true, "bl", "mixed", "fsbilo"},
      {"s_x", false, "", "", ""},             // two segments
      {"v_x_s_i", false, "", "", ""},         // four segments
      {"x_name_v", false, "", "", ""},        // 'x' is no type letter
      {"v_name_q", false, "", "", ""},        // 'q' is no type letter
      {"v__v", false, "", "", ""},            // empty name
      {"v_name", false, "", "", ""},          // no input segment
      {"iiiiiiiii_many_iiiiiiii", false, "", "", ""},  // 17 arguments
      {"iiiiiiii_many_iiiiiiii", true, "iiiiiiii", "many", "iiiiiiii"},  // 16 arguments
  };
  for (const ProtoCase& c : cases) {
    // The buffers leave room for MaxArgs type letters or MaxNameLength name characters, plus a
    // terminator.
    char outTypes[zCmd::MaxArgs + 1];
    char name[zCmdProto::MaxNameLength + 1];
    char inTypes[zCmd::MaxArgs + 1];
    const bool valid = zCmdProto::ParseProtoDef(c.text, outTypes, name, inTypes);
    EXPECT_EQ(c.valid, valid) << c.text;
    // The parsed parts are compared only when parsing was both expected and reported to succeed.
    if (valid && c.valid) {
      EXPECT_STREQ(c.outTypes, outTypes) << c.text;
      EXPECT_STREQ(c.name, name) << c.text;
      EXPECT_STREQ(c.inTypes, inTypes) << c.text;
    }
  }
}

TEST(CmdProto, RejectsOverlongName) {
  // A name one character longer than MaxNameLength is rejected, and one exactly MaxNameLength long
  // parses and is copied whole.
  std::string longName(zCmdProto::MaxNameLength + 1, 'n');
  char outTypes[zCmd::MaxArgs + 1];
  char name[zCmdProto::MaxNameLength + 1];
  char inTypes[zCmd::MaxArgs + 1];
  EXPECT_FALSE(zCmdProto::ParseProtoDef(("v_" + longName + "_v").c_str(), outTypes, name, inTypes));
  longName.pop_back();
  EXPECT_TRUE(zCmdProto::ParseProtoDef(("v_" + longName + "_v").c_str(), outTypes, name, inTypes));
  EXPECT_EQ(longName, name);
}

TEST(CmdProtoDeathTest, InvalidPrototypeIsFatal) {
  // Building a native prototype from text that does not parse ends in a fatal assertion.
  EXPECT_DEATH({ zCmdProtoNative p("s_x", Z_FOURCC('B', 'A', 'D', '_'), n_nothing); },
               ZTEST_ASSERT_BANNER "\nprogrammer says: Invalid prototype definition for zCmdProto");
}

TEST(CmdProto, CountsNameAndTemplateTypes) {
  // "fs_mixed_ibol" has two outputs and four inputs; the command's argument array holds the
  // outputs first, then the inputs.
  zCmdProtoNative p("fs_mixed_ibol", Z_FOURCC('M', 'I', 'X', 'D'), n_nothing);
  EXPECT_STREQ("mixed", p.GetName());
  EXPECT_EQ(Z_FOURCC('M', 'I', 'X', 'D'), p.GetId());
  EXPECT_EQ(2, p.GetNumOutArgs());
  EXPECT_EQ(4, p.GetNumInArgs());
  EXPECT_EQ(6, p.GetNumArgs());
  EXPECT_STREQ("fs_mixed_ibol", p.GetProtoDef());

  zCmd* cmd = p.NewCmd();
  const zArg::Type expected[] = {zArg::Float, zArg::String, zArg::Int, zArg::Bool, zArg::Object, zArg::List};
  // The letters map as f to Float, s to String, i to Int, b to Bool, o to Object and l to List.
  for (int k = 0; k < 6; k++) EXPECT_EQ(expected[k], cmd->GetArg(k)->GetType()) << k;
  // Defaults of the letters.
  EXPECT_EQ(0, cmd->GetArg(2)->GetI());
  EXPECT_FALSE(cmd->GetArg(3)->GetB());
  EXPECT_EQ(nullptr, cmd->GetArg(4)->GetO());
  EXPECT_EQ(nullptr, cmd->GetArg(1)->GetS());
  // In() starts at the first input, Out() at the first output.
  EXPECT_EQ(cmd->GetArg(2), cmd->In());
  EXPECT_EQ(cmd->GetArg(0), cmd->Out());
  p.RelCmd(cmd);
}

TEST(CmdProto, NewCmdHandsOutTemplateThenCopies) {
  zCmdProtoNative p("i_x_s", Z_FOURCC('X', 'X', 'X', 'X'), n_nothing);
  // The first NewCmd hands out the prototype's template and marks it locked.
  zCmd* first = p.NewCmd();
  EXPECT_TRUE(p.IsCmdLocked());
  first->In()->SetS("outer");
  // While the template is locked, NewCmd returns a separate command that points back to the same
  // prototype.
  zCmd* second = p.NewCmd();
  EXPECT_NE(first, second);
  EXPECT_EQ(&p, second->GetProto());
  // The copy is typed like the template and independent of it.
  EXPECT_EQ(zArg::String, second->GetArg(1)->GetType());
  second->In()->SetS("inner");
  EXPECT_STREQ("outer", first->GetArg(1)->GetS());
  p.RelCmd(second);  // a copy is deleted
  EXPECT_TRUE(p.IsCmdLocked());
  p.RelCmd(first);  // the template is unlocked
  EXPECT_FALSE(p.IsCmdLocked());
  // After unlocking, NewCmd hands out the template again.
  EXPECT_EQ(first, p.NewCmd());
  p.RelCmd(first);
}

TEST(CmdProtoDeathTest, CursorsStayInsideTheirArguments) {
  zCmdProtoNative p("i_x_i", Z_FOURCC('X', 'X', 'X', 'X'), n_nothing);
  zCmd* cmd = p.NewCmd();
  // With one output and one input, the first In() takes the only input, which moves the cursor to
  // 2, equal to GetNumArgs, so the second call fails. Out() fails in the same way after its one
  // output.
  cmd->In();
  EXPECT_DEATH(cmd->In(), "expression: this->inArgIndex < this->cmdProto->GetNumArgs\\(\\)");
  cmd->Out();
  EXPECT_DEATH(cmd->Out(), "expression: this->outArgIndex < this->GetNumOutArgs\\(\\)");
  p.RelCmd(cmd);
}

TEST(Arg, CopiesStringsAndNestedListsDeeply) {
  zArg s;
  s.SetS("text");
  // The copy constructor gives the copy its own string buffer.
  zArg copy(s);
  EXPECT_EQ(zArg::String, copy.GetType());
  EXPECT_STREQ("text", copy.GetS());
  EXPECT_NE(s.GetS(), copy.GetS());

  zArg* inner = new zArg[2];
  inner[0].SetI(7);
  inner[1].SetS("deep");
  zArg* outer = new zArg[2];
  // SetL takes an array of arguments and its count, so a list can hold another list.
  outer[0].SetL(inner, 2);
  outer[1].SetF(1.5f);
  zArg list;
  list.SetL(outer, 2);

  zArg listCopy;
  listCopy.SetI(3);  // a different type is replaced
  // Assigning replaces the Int argument with a deep copy of the list: new arrays at each level and
  // new string buffers.
  listCopy = list;
  zArg* elems = nullptr;
  ASSERT_EQ(2, listCopy.GetL(elems));
  EXPECT_NE(outer, elems);
  zArg* innerCopy = nullptr;
  ASSERT_EQ(2, elems[0].GetL(innerCopy));
  EXPECT_NE(inner, innerCopy);
  EXPECT_EQ(7, innerCopy[0].GetI());
  EXPECT_STREQ("deep", innerCopy[1].GetS());
  EXPECT_NE(inner[1].GetS(), innerCopy[1].GetS());
  EXPECT_FLOAT_EQ(1.5f, elems[1].GetF());

  zArg empty;
  // A null array with a count of 5 reads back as an empty list.
  empty.SetL(nullptr, 5);
  zArg* none = nullptr;
  EXPECT_EQ(0, empty.GetL(none));
}

TEST(Arg, FixesTypeOnFirstSetAndKeepsFloat4AndMatrix) {
  zArg a;
  EXPECT_EQ(zArg::Void, a.GetType());
  // The first setter fixes the argument's type; SetS(nullptr) is still accepted once the type is
  // String.
  a.SetS("x");
  EXPECT_EQ(zArg::String, a.GetType());
  a.SetS(nullptr);
  EXPECT_EQ(nullptr, a.GetS());

  zArg v;
  // A float4 value survives copy construction component by component.
  v.SetF4(float4{1, 2, 3, 4});
  zArg vc(v);
  EXPECT_FLOAT_EQ(3.0f, vc.GetF4().z);

  float m[16];
  for (int k = 0; k < 16; k++) m[k] = (float)k;
  zArg mat;
  // SetM44 and assignment each leave the argument with its own matrix buffer of the same sixteen
  // floats. Delete then resets the type to Void.
  mat.SetM44(m);
  zArg matCopy;
  matCopy = mat;
  EXPECT_NE(mat.GetM44(), matCopy.GetM44());
  EXPECT_EQ(0, memcmp(m, matCopy.GetM44(), sizeof(m)));
  mat.Delete();
  EXPECT_EQ(zArg::Void, mat.GetType());
}

TEST(ArgDeathTest, WrongTypeIsFatal) {
  zArg a;
  a.SetI(1);
  // Once the type is Int, both setting a string and reading a float fail their type assertions.
  EXPECT_DEATH(a.SetS("x"), "expression: \\(Void == this->type\\) \\|\\| \\(String == this->type\\)");
  EXPECT_DEATH(a.GetF(), "expression: Float == this->type");
}
