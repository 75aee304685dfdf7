// The binary object writer: the exact byte layout, commands it cannot store,
// and files it cannot open.
#include <cstdint>

#include "kernel/zcmdproto.h"
#include "kernel/zfile.h"
#include "persist_fixture.h"

namespace {

// Low byte first, as the reader expects; WriterLE16(11) is 0b 00.
std::string WriterLE16(int v) { return std::string{char(v & 0xff), char((v >> 8) & 0xff)}; }
// A two-byte length followed by the raw bytes, with no terminator.
std::string WriterStr(const std::string& s) { return WriterLE16((int)s.size()) + s; }

}  // namespace

using BinWriterTest = PersistTest;

TEST_F(BinWriterTest, ByteLayoutOfASmallTree) {
  ps->SetSaverClass("zbinscriptserver");
  zPersistTestNode* root = Node("/usr/n");
  zPersistTestNode* kid = Node("/usr/n/kid");
  (void)kid;
  ps->SetSaveLevel(1);  // structure only, then the commands by hand below
  ASSERT_TRUE(root->SaveAs("test:tree.nb"));
  // Restoring level 0 keeps the later saves in this test complete.
  ps->SetSaveLevel(0);
  const std::string header = "$parser:zbinscriptserver$ $class:zpersisttestnode$";
  // Codes are stored with their characters reversed.
  std::string expected = "0BOZ" + WriterStr(header) + "wen_" + WriterStr("zpersisttestnode") + WriterStr("kid") + "les_" + WriterStr("..");
  EXPECT_EQ(expected, Read("tree.nb"));

  // One command of each stored type, written by hand.
  zBinScriptServer* bin = Bin();
  // WriteBegin opens the file and writes the magic and header for root. The WriteCmd calls append
  // blocks, and WriteEnd closes the file.
  zFile* file = bin->WriteBegin("test:cmds.nb", root);
  ASSERT_NE(nullptr, file);
  // Each command is taken from the persist server for root and handed back through its prototype's
  // RelCmd after it is written.
  zCmd* cmd = ps->GetCmd(root, kCodeSetFlag);
  cmd->In()->SetB(true);
  EXPECT_EQ(1, zBinScriptServer::GetArgLength(cmd));
  EXPECT_TRUE(bin->WriteCmd(file, cmd));
  cmd->GetProto()->RelCmd(cmd);
  cmd = ps->GetCmd(root, kCodeSetMixed);
  cmd->In()->SetI(-2);
  cmd->In()->SetS(nullptr);  // a null text is stored as an empty one
  cmd->In()->SetF(1.0f);
  cmd->In()->SetB(false);
  // A 4-byte int, a 2-byte length for the empty text, a 4-byte float and a 1-byte bool make 11,
  // the size field in the expected bytes below.
  EXPECT_EQ(4 + 2 + 4 + 1, zBinScriptServer::GetArgLength(cmd));
  EXPECT_TRUE(bin->WriteCmd(file, cmd));
  cmd->GetProto()->RelCmd(cmd);
  cmd = ps->GetCmd(root, kCodeSetTarget);
  // An object argument is stored as its full path: "/usr/n/kid" is 10 characters plus a 2-byte
  // prefix, 12 bytes.
  cmd->In()->SetO(kid);
  EXPECT_TRUE(bin->WriteCmd(file, cmd));
  cmd->GetProto()->RelCmd(cmd);
  cmd = ps->GetCmd(root, kCodeSetTarget);
  // A null object is stored as the text "null", 2 + 4 = 6 bytes.
  cmd->In()->SetO(nullptr);
  EXPECT_TRUE(bin->WriteCmd(file, cmd));
  cmd->GetProto()->RelCmd(cmd);
  // Selecting kid relative to root writes a '_sel' block with the relative path "kid".
  EXPECT_TRUE(bin->WriteBeginSelObject(file, kid, root));
  EXPECT_TRUE(bin->WriteEnd(file));

  // -2 as a little-endian 32-bit two's complement is fe ff ff ff, and 1.0f is 00 00 80 3f.
  expected = "0BOZ" + WriterStr(header) +                                               //
             "GLFP" + WriterLE16(1) + "\x01" +                                          // bool true is one byte 1
             "XIMP" + WriterLE16(11) + std::string("\xfe\xff\xff\xff", 4) + WriterLE16(0) +  // int, empty text
             std::string("\x00\x00\x80\x3f", 4) + std::string(1, '\0') +         // float 1.0, false
             "TGTP" + WriterLE16(12) + WriterStr("/usr/n/kid") +                              // object by full path
             "TGTP" + WriterLE16(6) + WriterStr("null") +                                     // no object
             "les_" + WriterStr("kid");
  EXPECT_EQ(expected, Read("cmds.nb"));
}

// The text's arguments are 40000 characters plus a 2-byte prefix, 40002 bytes, over the 32767
// limit. The command is logged and left out, but the save still succeeds.
TEST_F(BinWriterTest, OversizedCommandIsLeftOutOfTheFile) {
  ps->SetSaverClass("zbinscriptserver");
  zPersistTestNode* node = Node("/usr/n");
  node->number = 5;
  node->text = std::string(40000, 'x');
  ASSERT_TRUE(node->SaveAs("test:big.nb"));
  EXPECT_NE(std::string::npos, log.text.find("arguments of 'settext' take 40002 bytes, more than 32767")) << log.text;

  ks->SetCwd(ks->New("zroot", "/load"));
  zObject* loaded = ks->Load("test:big.nb");
  ASSERT_NE(nullptr, loaded);
  EXPECT_EQ(5, static_cast<zPersistTestNode*>(loaded)->number);
  EXPECT_EQ("", static_cast<zPersistTestNode*>(loaded)->text);
  // The loaded node ran five commands from the file, and its empty text shows that settext was not
  // among them.
  EXPECT_EQ(5, static_cast<zPersistTestNode*>(loaded)->cmdCount);
}

TEST_F(BinWriterTest, FileThatCannotBeOpenedGivesNull) {
  zPersistTestNode* node = Node("/usr/n");
  // A path inside a folder that does not exist cannot be opened, so WriteBegin returns null and
  // logs the path.
  EXPECT_EQ(nullptr, Bin()->WriteBegin("test:no/such/folder/x.nb", node));
  EXPECT_NE(std::string::npos,
            log.text.find("zBinScriptServer::WriteBegin(): failed to open file 'test:no/such/folder/x.nb' for writing!"))
      << log.text;
}

TEST_F(BinWriterTest, ListArgumentCannotBeWritten) {
  zPersistTestNode* node = Node("/usr/n");
  zCmd* cmd = ps->GetCmd(node, kCodeSetList);
  cmd->In()->SetL(nullptr, 0);
  // GetArgLength ends the process on a list argument, so the call runs in a death test's child
  // process. RelCmd below runs only in the parent.
  EXPECT_DEATH(zBinScriptServer::GetArgLength(cmd), "zBinScriptServer::GetArgLength\\(\\): unsupported data type!");
  cmd->GetProto()->RelCmd(cmd);
}
