// The preferences server through its script commands and its C++ interface,
// backed by the preference file.
#include "common/assertbanner.h"
#include <sys/stat.h>

#include <dirent.h>

#include <cmath>
#include <string>

#include "pref/pref_fixture.h"

namespace {

// Checks the class chain, then that each command found by its four-character code and the one
// found by its name are the same prototype.
TEST_F(PrefTest, EveryCommandIsInheritedByCodeAndName) {
  zClass* cl = this->pref->GetClass();
  EXPECT_STREQ("zwin32prefserver", cl->GetName());
  EXPECT_STREQ("zWin32PrefServer", cl->GetProperName());
  ASSERT_NE(nullptr, cl->GetSuperClass());
  EXPECT_STREQ("zprefserver", cl->GetSuperClass()->GetName());
  EXPECT_STREQ("zPrefServer", cl->GetSuperClass()->GetProperName());
  EXPECT_TRUE(cl->IsA("zroot"));
  // With no command list of its own, every lookup below can succeed only through the superclass,
  // so a pass shows the commands are inherited.
  EXPECT_EQ(nullptr, cl->GetCmdList());  // no commands of its own
  struct Case {
    const char* proto;
    zFourCC id;
  };
  // Each prototype joins the return codes, the name and the argument codes with underscores:
  // "b_writeint_si" returns b and takes s and i.
  const Case cases[] = {
      {"v_setcompanyname_s", Z_FOURCC('S', 'C', 'P', 'N')},  {"s_getcompanyname_v", Z_FOURCC('G', 'C', 'P', 'N')},
      {"v_setapplicationname_s", Z_FOURCC('S', 'A', 'P', 'N')}, {"s_getapplicationname_v", Z_FOURCC('G', 'A', 'P', 'N')},
      {"b_open_v", Z_FOURCC('O', 'P', 'E', 'N')},            {"v_close_v", Z_FOURCC('C', 'L', 'O', 'S')},
      {"b_isopen_v", Z_FOURCC('I', 'S', 'O', 'P')},          {"b_keyexists_s", Z_FOURCC('K', 'E', 'X', 'T')},
      {"b_writestring_ss", Z_FOURCC('W', 'S', 'T', 'R')},    {"b_writeint_si", Z_FOURCC('W', 'I', 'N', 'T')},
      {"b_writefloat_sf", Z_FOURCC('W', 'F', 'L', 'T')},     {"b_writebool_sb", Z_FOURCC('W', 'B', 'O', 'L')},
      {"b_writevector4_sffff", Z_FOURCC('W', 'V', 'C', '4')}, {"b_writevector3_sfff", Z_FOURCC('W', 'V', 'C', '3')},
      {"s_readstring_s", Z_FOURCC('R', 'S', 'T', 'R')},      {"i_readint_s", Z_FOURCC('R', 'I', 'N', 'T')},
      {"f_readfloat_s", Z_FOURCC('R', 'F', 'L', 'T')},       {"b_readbool_s", Z_FOURCC('R', 'B', 'O', 'L')},
      {"ffff_readvector4_s", Z_FOURCC('R', 'V', 'C', '4')},  {"fff_readvector3_s", Z_FOURCC('R', 'V', 'C', '3')},
  };
  for (const Case& c : cases) {
    zCmdProto* byId = cl->FindCmdById(c.id);
    ASSERT_NE(nullptr, byId) << c.proto;
    EXPECT_STREQ(c.proto, byId->GetProtoDef());
    std::string name(c.proto);
    // The name is the text between the first two underscores: "ffff_readvector4_s" becomes
    // "readvector4_s", then "readvector4".
    name = name.substr(name.find('_') + 1);
    name = name.substr(0, name.find('_'));
    EXPECT_EQ(byId, cl->FindCmdByName(name.c_str())) << c.proto;
  }
}

TEST_F(PrefTest, ValuesRoundTripThroughScriptCommandsAndSurviveARestart) {
  // The getters below show which company and application the script open used; these also name the
  // folder and the file checked later.
  ASSERT_TRUE(this->OpenByScript());
  EXPECT_TRUE(ScriptCmd(this->pref, "isopen").Run().Out()->GetB());
  EXPECT_STREQ("Tallowmere Works", ScriptCmd(this->pref, "getcompanyname").Run().Out()->GetS());
  EXPECT_STREQ("Jovar", ScriptCmd(this->pref, "getapplicationname").Run().Out()->GetS());

  // The key is absent before the first write, so keyexists is seen both false and true for the
  // same key.
  EXPECT_FALSE(ScriptCmd(this->pref, "keyexists").S("player").Run().Out()->GetB());
  EXPECT_TRUE(ScriptCmd(this->pref, "writestring").S("player").S("Mira Holt").Run().Out()->GetB());
  EXPECT_TRUE(ScriptCmd(this->pref, "writeint").S("detail").I(-42).Run().Out()->GetB());
  EXPECT_TRUE(ScriptCmd(this->pref, "writefloat").S("gamma").F(0.5f).Run().Out()->GetB());
  EXPECT_TRUE(ScriptCmd(this->pref, "writebool").S("fullscreen").B(true).Run().Out()->GetB());
  EXPECT_TRUE(ScriptCmd(this->pref, "writebool").S("vsync").B(false).Run().Out()->GetB());
  EXPECT_TRUE(ScriptCmd(this->pref, "writevector4").S("tint").F(0.25f).F(-1.0f).F(2.0f).F(1.0f).Run().Out()->GetB());
  EXPECT_TRUE(ScriptCmd(this->pref, "writevector3").S("campos").F(1.0f).F(2.0f).F(3.0f).Run().Out()->GetB());
  EXPECT_TRUE(ScriptCmd(this->pref, "keyexists").S("player").Run().Out()->GetB());
  ScriptCmd(this->pref, "close").Run();
  EXPECT_FALSE(ScriptCmd(this->pref, "isopen").Run().Out()->GetB());

  // The file holds the documented text forms, and only its owner may read it.
  const std::string file = ztest::ReadFile(this->StorePath());
  // Floats are stored with six decimals (0.5 as "0.500000"), booleans as the words true and false,
  // and vectors as comma-separated floats. The trailing newline makes each match end where the
  // line ends.
  for (const char* line : {"player=Mira Holt\n", "detail=-42\n", "gamma=0.500000\n", "fullscreen=true\n",
                           "vsync=false\n", "tint=0.250000,-1.000000,2.000000,1.000000\n",
                           "campos=1.000000,2.000000,3.000000\n"}) {
    EXPECT_NE(std::string::npos, file.find(line)) << line << " in\n" << file;
  }
  struct stat st;
  ASSERT_EQ(0, stat(this->StorePath().c_str(), &st));
  // Only the permission bits are compared: 0600 means read and write for the owner and nothing for
  // group or others.
  EXPECT_EQ(0600u, st.st_mode & 0777u);

  // The reads after the restart check the values as they come back from the text forms asserted
  // above.
  this->Restart();
  ASSERT_TRUE(this->OpenByScript());
  EXPECT_STREQ("Mira Holt", ScriptCmd(this->pref, "readstring").S("player").Run().Out()->GetS());
  EXPECT_EQ(-42, ScriptCmd(this->pref, "readint").S("detail").Run().Out()->GetI());
  EXPECT_FLOAT_EQ(0.5f, ScriptCmd(this->pref, "readfloat").S("gamma").Run().Out()->GetF());
  EXPECT_TRUE(ScriptCmd(this->pref, "readbool").S("fullscreen").Run().Out()->GetB());
  EXPECT_FALSE(ScriptCmd(this->pref, "readbool").S("vsync").Run().Out()->GetB());
  {
    // A vector read leaves several floats in the output, and each GetF takes the next in the order
    // they were written.
    ScriptCmd v4(this->pref, "readvector4");
    v4.S("tint").Run();
    EXPECT_FLOAT_EQ(0.25f, v4.Out()->GetF());
    EXPECT_FLOAT_EQ(-1.0f, v4.Out()->GetF());
    EXPECT_FLOAT_EQ(2.0f, v4.Out()->GetF());
    EXPECT_FLOAT_EQ(1.0f, v4.Out()->GetF());
  }
  {
    ScriptCmd v3(this->pref, "readvector3");
    v3.S("campos").Run();
    EXPECT_FLOAT_EQ(1.0f, v3.Out()->GetF());
    EXPECT_FLOAT_EQ(2.0f, v3.Out()->GetF());
    EXPECT_FLOAT_EQ(3.0f, v3.Out()->GetF());
  }
  // Changing one value keeps the others; no temporary file is left behind.
  EXPECT_TRUE(ScriptCmd(this->pref, "writeint").S("detail").I(3).Run().Out()->GetB());
  EXPECT_EQ(3, ScriptCmd(this->pref, "readint").S("detail").Run().Out()->GetI());
  EXPECT_STREQ("Mira Holt", ScriptCmd(this->pref, "readstring").S("player").Run().Out()->GetS());
  // Entries starting with a dot are skipped, which covers "." and "..". Besides them, only the
  // store file "Jovar" may be in the company folder.
  DIR* dir = opendir((this->config + "/Tallowmere Works").c_str());
  ASSERT_NE(nullptr, dir);
  int entries = 0;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] != '.') {
      entries++;
      EXPECT_STREQ("Jovar", e->d_name);
    }
  }
  closedir(dir);
  EXPECT_EQ(1, entries);
}

// Uses the C++ interface directly, not script commands.
TEST_F(PrefTest, TextFormsAndMissingValues) {
  this->pref->SetCompanyName("Tallowmere Works");
  this->pref->SetApplicationName("Jovar");
  ASSERT_TRUE(this->pref->Open());
  // The store path is the company folder under the config base, with the application name as the
  // file name.
  EXPECT_EQ(this->StorePath(), this->pref->GetStorePath().Get());

  // Missing values: empty text, 0, 0.0, false, zero vectors (logged, not fatal).
  EXPECT_FALSE(this->pref->KeyExists("nothing"));
  EXPECT_STREQ("", this->pref->ReadString("nothing").Get());
  EXPECT_EQ(0, this->pref->ReadInt("nothing"));
  EXPECT_EQ(0.0f, this->pref->ReadFloat("nothing"));
  EXPECT_FALSE(this->pref->ReadBool("nothing"));
  const vector4 v4 = this->pref->ReadVector4("nothing");
  EXPECT_EQ(0.0f, v4.x + v4.y + v4.z + v4.w);
  EXPECT_NE(std::string::npos, this->log.text.find("vector 'nothing' is not set"));

  struct Case {
    const char* stored;
    bool asBool;
    int asInt;
    float asFloat;
  };
  // Bools read true only for the exact lowercase "true", unlike keys, which ignore case. Ints take
  // the leading digits: "12abc" gives 12, "-7.75" stops at the point and gives -7, and
  // "99999999999" is held to 2147483647, the largest int. Floats take the leading number, so
  // "-7.75" stays -7.75.
  const Case cases[] = {
      {"true", true, 0, 0.0f},          {"True", false, 0, 0.0f},  {"TRUE", false, 0, 0.0f},
      {"1", false, 1, 1.0f},            {"12abc", false, 12, 12.0f}, {"-7.75", false, -7, -7.75f},
      {"99999999999", false, 2147483647, 99999999999.0f},
  };
  for (const Case& c : cases) {
    // Every case writes the same key "k", so each write replaces the one before and the reads see
    // only that case's text.
    ASSERT_TRUE(this->pref->WriteString("k", c.stored));
    EXPECT_EQ(c.asBool, this->pref->ReadBool("k")) << c.stored;
    EXPECT_EQ(c.asInt, this->pref->ReadInt("k")) << c.stored;
    EXPECT_FLOAT_EQ(c.asFloat, this->pref->ReadFloat("k")) << c.stored;
  }

  // A vector text of the wrong shape reads as zeros and is logged.
  ASSERT_TRUE(this->pref->WriteString("v", "1,2"));
  const vector3 v3 = this->pref->ReadVector3("v");
  // Summing absolute values means every component must be zero; a plain sum could hide components
  // that cancel.
  EXPECT_EQ(0.0f, std::fabs(v3.x) + std::fabs(v3.y) + std::fabs(v3.z));
  const vector4 w4 = this->pref->ReadVector4("v");
  EXPECT_EQ(0.0f, std::fabs(w4.x) + std::fabs(w4.y) + std::fabs(w4.z) + std::fabs(w4.w));
  EXPECT_NE(std::string::npos, this->log.text.find("vector 'v' has 2 parts instead of 3"));

  // The largest floats still fit the vector text.
  ASSERT_TRUE(this->pref->WriteVector4("big", vector4(-3.4e38f, 3.4e38f, -3.4e38f, 3.4e38f)));
  EXPECT_FLOAT_EQ(-3.4e38f, this->pref->ReadVector4("big").x);
  EXPECT_FLOAT_EQ(3.4e38f, this->pref->ReadVector4("big").w);
  this->pref->Close();
}

TEST_F(PrefTest, AwkwardKeysAndValuesSurviveTheFile) {
  this->pref->SetCompanyName("Tallowmere Works");
  this->pref->SetApplicationName("Jovar");
  ASSERT_TRUE(this->pref->Open());
  struct Case {
    const char* key;
    const char* value;
  };
  // These keys and values hold what a line-based key=value file could misread: separators, a
  // leading '#', backslashes, line ends, bare spaces, UTF-8 bytes and an empty value. Each must
  // come back byte for byte after the restart.
  const Case cases[] = {
      {"a=b", "x=y=z"},           {"#hash", "#not a comment"}, {"back\\slash", "C:\\dir\\"},
      {"two\nlines", "one\ntwo\r\n"}, {" spaced ", "  "},        {"utf8 \xc3\xbc", "\xc3\x9f\xe2\x82\xac"},
      {"empty", ""},
  };
  for (const Case& c : cases) ASSERT_TRUE(this->pref->WriteString(c.key, c.value)) << c.key;
  this->pref->Close();
  this->Restart();
  this->pref->SetCompanyName("Tallowmere Works");
  this->pref->SetApplicationName("Jovar");
  ASSERT_TRUE(this->pref->Open());
  for (const Case& c : cases) {
    EXPECT_TRUE(this->pref->KeyExists(c.key)) << c.key;
    EXPECT_STREQ(c.value, this->pref->ReadString(c.key).Get()) << c.key;
  }
  // Keys match without regard to case, as value names of a registry do.
  EXPECT_TRUE(this->pref->WriteInt("Volume", 4));
  EXPECT_TRUE(this->pref->WriteInt("VOLUME", 5));
  EXPECT_EQ(5, this->pref->ReadInt("volume"));
  EXPECT_NE(std::string::npos, ztest::ReadFile(this->StorePath()).find("\nVolume=5\n"));
  this->pref->Close();
}

// Both writes succeed and the long key exists. Yet a value of 1,024 characters reads as empty,
// while one of 1,023 reads whole.
TEST_F(PrefTest, ValuesOfAThousandBytesOrMoreReadEmpty) {
  this->pref->SetCompanyName("Tallowmere Works");
  this->pref->SetApplicationName("Jovar");
  ASSERT_TRUE(this->pref->Open());
  const std::string fits(1023, 'x');
  const std::string tooLong(1024, 'y');
  ASSERT_TRUE(this->pref->WriteString("fits", fits.c_str()));
  ASSERT_TRUE(this->pref->WriteString("long", tooLong.c_str()));
  EXPECT_EQ(fits, this->pref->ReadString("fits").Get());
  EXPECT_STREQ("", this->pref->ReadString("long").Get());
  EXPECT_TRUE(this->pref->KeyExists("long"));
  this->pref->Close();
}

TEST_F(PrefTest, ADamagedFileDoesNotStopTheProgram) {
  // Counting the file's lines from 1: the first is a comment, the second and tenth set "good", the
  // third has no '=', and the fourth has an empty key. The fifth is blank, the sixth holds a
  // two-part vector and the seventh a NUL byte. The eighth holds unprintable bytes and no '=', the
  // ninth ends in a backslash, and the last has no final newline. The first two end in CRLF.
  const std::string damaged = std::string(
                                  "# hand-edited\r\n"
                                  "good=1\r\n"
                                  "no equals sign here\n"
                                  "=empty key\n"
                                  "\n"
                                  "campos=1.0,2.0\n"
                                  "bin") +
                              std::string(1, '\0') +
                              "ary=zero\n"
                              "\xff\xfe\x01garbage\\\n"
                              "trailing=back\\\n"
                              "good=2\n"
                              "last=no newline";
  // The store file goes straight into the company folder, so that folder must exist before
  // WriteFile.
  this->MakeCompanyFolder();
  ASSERT_TRUE(ztest::WriteFile(this->StorePath(), damaged));

  ASSERT_TRUE(this->OpenByScript());
  // Of the two "good" lines, the later one wins, so the value is 2.
  EXPECT_EQ(2, ScriptCmd(this->pref, "readint").S("good").Run().Out()->GetI());
  // The stored text ends in a backslash, and that backslash is gone when the value is read.
  EXPECT_STREQ("back", ScriptCmd(this->pref, "readstring").S("trailing").Run().Out()->GetS());
  EXPECT_STREQ("no newline", ScriptCmd(this->pref, "readstring").S("last").Run().Out()->GetS());
  // The line with the NUL byte yields no key "bin" from the text before the NUL.
  EXPECT_FALSE(ScriptCmd(this->pref, "keyexists").S("bin").Run().Out()->GetB());
  {
    // The two-part campos text reads as zeros, yet it is kept as text: the rewritten file below
    // still holds it.
    ScriptCmd v3(this->pref, "readvector3");
    v3.S("campos").Run();
    EXPECT_EQ(0.0f, v3.Out()->GetF());
    EXPECT_EQ(0.0f, v3.Out()->GetF());
    EXPECT_EQ(0.0f, v3.Out()->GetF());
  }
  // Damaged lines are counted from 1, and the comment and blank lines count too.
  EXPECT_NE(std::string::npos, this->log.text.find("line 3 is damaged"));
  EXPECT_NE(std::string::npos, this->log.text.find("line 4 is damaged"));
  EXPECT_NE(std::string::npos, this->log.text.find("line 7 is damaged"));
  EXPECT_NE(std::string::npos, this->log.text.find("line 8 is damaged"));

  // The next write rewrites the file clean, keeping every readable value.
  EXPECT_TRUE(ScriptCmd(this->pref, "writeint").S("new").I(1).Run().Out()->GetB());
  // The rewrite replaces the hand-written comment with the store's own header and uses LF line
  // ends. It keeps "good" where it first appeared but with its later value, keeps the other keys
  // in first-seen order and appends the new key.
  EXPECT_EQ(
      "# preferences, one key=value per line\n"
      "good=2\ncampos=1.0,2.0\ntrailing=back\nlast=no newline\nnew=1\n",
      ztest::ReadFile(this->StorePath()));
}

TEST_F(PrefTest, AnUnreadableFileIsNeitherReadNorReplaced) {
  // Larger than the store reads: values read empty and writes are refused.
  std::string huge = "big=1\n";
  // The file is one "big=1" line followed by a run of '#' up to 5 MiB; the unchanged size
  // afterwards shows that the refused write left it as it was.
  huge.resize(5 * 1024 * 1024, '#');
  this->MakeCompanyFolder();
  ASSERT_TRUE(ztest::WriteFile(this->StorePath(), huge));
  ASSERT_TRUE(this->OpenByScript());
  EXPECT_EQ(0, ScriptCmd(this->pref, "readint").S("big").Run().Out()->GetI());
  EXPECT_FALSE(ScriptCmd(this->pref, "writeint").S("big").I(2).Run().Out()->GetB());
  EXPECT_EQ(huge.size(), ztest::ReadFile(this->StorePath()).size());
  // Closing first is needed, because an open while the server is open is refused.
  ScriptCmd(this->pref, "close").Run();

  // A folder where the file should be: Open fails.
  const std::string other = this->config + "/Tallowmere Works/Folder";
  // The folder has the name the store file would have, so opening with that application name finds
  // a directory where the file should be.
  ASSERT_EQ(0, mkdir(other.c_str(), 0700));
  EXPECT_FALSE(this->OpenByScript("Tallowmere Works", "Folder"));
  EXPECT_FALSE(ScriptCmd(this->pref, "isopen").Run().Out()->GetB());
}

// Each misuse below returns false, zero or empty and is logged, where the C++ calls in the death
// test stop the program.
TEST_F(PrefTest, ScriptsCannotReachTheFatalChecks) {
  // Open without names, names that are no plain file names, use while closed.
  EXPECT_FALSE(ScriptCmd(this->pref, "open").Run().Out()->GetB());
  // "..", a name with slashes and an empty name are all refused, and the log asks for plain names.
  EXPECT_FALSE(this->OpenByScript("..", "Jovar"));
  EXPECT_FALSE(this->OpenByScript("Tallowmere Works", "../../escape"));
  EXPECT_FALSE(this->OpenByScript("Tallowmere Works", ""));
  EXPECT_FALSE(ScriptCmd(this->pref, "writeint").S("a").I(1).Run().Out()->GetB());
  EXPECT_EQ(0, ScriptCmd(this->pref, "readint").S("a").Run().Out()->GetI());
  ScriptCmd(this->pref, "close").Run();
  // The message names the command by the superclass, zprefserver, not by the object's own class.
  EXPECT_NE(std::string::npos, this->log.text.find("zprefserver.writeint: the server is not open"));
  EXPECT_NE(std::string::npos, this->log.text.find("plain names"));

  // Open twice and an empty key.
  ASSERT_TRUE(this->OpenByScript());
  // A second open while the server is open answers false and leaves the first open in place.
  ScriptCmd again(this->pref, "open");
  EXPECT_FALSE(again.Run().Out()->GetB());
  EXPECT_TRUE(this->pref->IsOpen());
  // An empty key is refused for writing and reads as the empty string.
  EXPECT_FALSE(ScriptCmd(this->pref, "writestring").S("").S("x").Run().Out()->GetB());
  EXPECT_STREQ("", ScriptCmd(this->pref, "readstring").S("").Run().Out()->GetS());
  EXPECT_NE(std::string::npos, this->log.text.find("zprefserver.writestring: empty key"));
}

TEST_F(PrefTest, WithoutXdgConfigHomeTheStoreLivesUnderHomeConfig) {
  // With the variable removed, the base falls back to ".config" under HOME, the same fallback the
  // store test shows for a relative value.
  unsetenv("XDG_CONFIG_HOME");
  this->pref->SetCompanyName("Tallowmere Works");
  this->pref->SetApplicationName("Jovar");
  ASSERT_TRUE(this->pref->Open());
  EXPECT_EQ(std::string(getenv("HOME")) + "/.config/Tallowmere Works/Jovar", this->pref->GetStorePath().Get());
  this->pref->Close();
}

using PrefDeathTest = PrefTest;

TEST_F(PrefDeathTest, OpeningTwiceOrReadingWhileClosedIsFatal) {
  this->pref->SetCompanyName("Tallowmere Works");
  this->pref->SetApplicationName("Jovar");
  // The C++ interface asserts instead: reading before Open fails the check that rootKey is
  // non-zero, and a second Open fails the check that it is zero, so rootKey marks the open state.
  EXPECT_DEATH(this->pref->ReadInt("a"), ZTEST_ASSERT_BANNER ".*0 != rootKey");
  ASSERT_TRUE(this->pref->Open());
  EXPECT_DEATH(this->pref->Open(), ZTEST_ASSERT_BANNER ".*0 == this->rootKey");
  this->pref->Close();
}

}  // namespace
