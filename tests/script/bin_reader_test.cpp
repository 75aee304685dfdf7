// The binary object reader on hand-made files: unknown blocks, corrupt and
// truncated files, and the decoding of each argument type.
#include <cstdint>
#include <cstring>

#include "persist_fixture.h"

namespace {

// Writes the low byte, then the high byte, keeping only the low 16 bits; LE16(0xfff0) gives f0 ff,
// which the cases below expect the reader to take as a negative size.
std::string LE16(int v) { return std::string{char(v & 0xff), char((v >> 8) & 0xff)}; }
// Four bytes, least significant first, matching the reader's 32-bit fields; LE32(5) is 05 00 00
// 00.
std::string LE32(uint32_t v) {
  return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
}
// A length-prefixed string: a two-byte length, then the raw bytes with no terminating zero;
// Str("ab") is 02 00 'a' 'b'.
std::string Str(const std::string& s) { return LE16((int)s.size()) + s; }
// A four-character code is written as its 32-bit value, little-endian.
std::string Code(zFourCC code) { return LE32(code); }
// Copies the float's bit pattern with memcpy rather than a pointer cast, then writes it as a
// little-endian 32-bit word.
std::string Float(float f) {
  uint32_t bits;
  memcpy(&bits, &f, sizeof(bits));
  return LE32(bits);
}
// A command block with a correct byte count.
std::string Cmd(zFourCC code, const std::string& args) { return Code(code) + LE16((int)args.size()) + args; }
// The magic code followed by a header string naming the parser and the class; its byte length is
// the offset of the first block. For the default class it is 4 + 2 + 50 = 56 bytes.
std::string Header(const std::string& cls = "zpersisttestnode") {
  return Code(zBinScriptServer::Magic) + Str("$parser:zbinscriptserver$ $class:" + cls + "$");
}

// One row per odd or corrupt file; the body is appended to Header(), so each row reaches only the
// block reader.
struct ReadCase {
  const char* name;
  std::string body;     // the blocks after the header
  bool ok;              // expected RunScript result
  int number;           // expected number of the working object afterwards
  const char* log;      // text expected in the log, null for none
};

}  // namespace

// Each run writes the file, puts a fresh node at /usr/target and makes it the working object, so
// no case sees another's state.
class BinReaderTest : public PersistTest {
 protected:
  // Runs the file on a fresh test node at /usr/target; returns RunScript's result.
  bool RunOnTarget(const std::string& bytes, zPersistTestNode** target) {
    Write("r.nb", bytes);
    // Releasing the old node lets Node build a new one with default fields; otherwise a failing
    // case would show the number left by the case before it.
    if (zRoot* old = ks->Lookup("/usr/target")) old->Release();
    *target = Node("/usr/target");
    // The reader applies commands to the current working object, so the target must be the working
    // object before RunScript.
    ks->SetCwd(*target);
    // The result starts non-empty, so the check below shows that RunScript clears it on success
    // and on failure.
    zString result("old");
    const bool ok = Bin()->RunScript("test:r.nb", result);
    EXPECT_STREQ("", result.Get());
    // '_new' and '_sel' blocks never outlive the run.
    EXPECT_EQ(*target, ks->GetCwd());
    return ok;
  }
};

TEST_F(BinReaderTest, BlocksAreReadOrTheFileIsRefused) {
  const zFourCC unknown = Z_FOURCC('Z', 'Z', 'Z', 'Z');
  // Sizes are read as signed 16-bit values, so 0xfff0 and 0x8000 are refused. In "size beyond the
  // end" a size of 100 meets only Str("ab"), 4 bytes, hence "only 4 left". In "string longer than
  // its block" the block says 4 but the string prefix says 50. A block's number shows how far
  // reading got: blocks before the fault still run (4, 2, 8), and the bad block and all after it
  // do not.
  const std::vector<ReadCase> cases = {
      {"unknown code is skipped by its size", Cmd(unknown, "\x01\x02\x03") + Cmd(kCodeSetNumber, LE32(5)), true, 5,
       nullptr},
      {"unknown code of size 0", Cmd(unknown, "") + Cmd(kCodeSetNumber, LE32(6)), true, 6, nullptr},
      {"negative size of an unknown code stops the reading",
       Cmd(kCodeSetNumber, LE32(4)) + Code(unknown) + LE16(0xfff0) + "abcdefgh" + Cmd(kCodeSetNumber, LE32(9)),
       false, 4, "negative size"},
      {"negative size of a known code", Code(kCodeSetNumber) + LE16(0x8000) + LE32(9), false, 0, "negative size"},
      {"size beyond the end of the file", Code(kCodeSetText) + LE16(100) + Str("ab"), false, 0, "only 4 left"},
      {"unknown code cut short", Cmd(kCodeSetNumber, LE32(2)) + Code(unknown) + LE16(10) + "abc", false, 2,
       "only 3 left"},
      {"string longer than its block", Code(kCodeSetText) + LE16(4) + LE16(50) + "ab" + Cmd(kCodeSetNumber, LE32(1)),
       false, 0, "do not match"},
      {"arguments shorter than the block", Code(kCodeSetNumber) + LE16(6) + LE32(3) + "xx", false, 0,
       "do not match"},
      {"block code cut short", Cmd(kCodeSetNumber, LE32(8)) + "\x01\x02", false, 8, "inside a block code"},
      {"size cut short", Cmd(kCodeSetNumber, LE32(8)) + Code(kCodeSetNumber) + "\x01", false, 8,
       "inside the size"},
      {"'_new' of an unknown class", Code(zBinScriptServer::NewCode) + Str("znosuchclass") + Str("kid"), false, 0,
       "'_new znosuchclass kid' failed!"},
      {"'_new' cut short", Code(zBinScriptServer::NewCode) + LE16(200) + "zp", false, 0, "'_new' block is cut short"},
      {"'_new' with an empty name", Code(zBinScriptServer::NewCode) + Str("zroot") + Str(""), false, 0,
       "'_new zroot ' failed!"},
      {"'_sel' of a missing object", Code(zBinScriptServer::SelCode) + Str("nowhere"), false, 0,
       "'_sel nowhere' failed!"},
      {"command with a list input", Cmd(kCodeSetList, "") + Cmd(kCodeSetNumber, LE32(1)), false, 0,
       "unsupported data type!"},
      {"'_new' and '_sel' move the working object during the run",
       Code(zBinScriptServer::NewCode) + Str("zpersisttestnode") + Str("kid") + Cmd(kCodeSetNumber, LE32(70)) +
           Code(zBinScriptServer::SelCode) + Str("..") + Cmd(kCodeSetNumber, LE32(71)),
       true, 71, nullptr},
      {"empty body", "", true, 0, nullptr},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the log for each case stops an earlier message from satisfying a later search.
    log.text.clear();
    zPersistTestNode* target = nullptr;
    EXPECT_EQ(c.ok, RunOnTarget(Header() + c.body, &target)) << log.text;
    // RunOnTarget sets target before reading starts, so it is non-null even when the file fails.
    EXPECT_EQ(c.number, target->number);
    if (c.log) {
      EXPECT_NE(std::string::npos, log.text.find(c.log)) << log.text;
    }
    // Every failed read also logs the general corrupt-file message beside its specific one.
    if (!c.ok) {
      EXPECT_NE(std::string::npos, log.text.find("the file is truncated or corrupt")) << log.text;
    }
  }
}

TEST_F(BinReaderTest, ArgumentsDecodeByType) {
  zPersistTestNode* other = Node("/usr/other");
  // The mixed block packs int, string, float and bool with no padding: 4 + (2 + 3) + 4 + 1 bytes.
  // The string holds an embedded zero, so the decoder's cut at that zero is visible.
  const std::string body = Cmd(kCodeSetFlag, "\x07") + Cmd(kCodeSetText, Str("")) +
                           Cmd(kCodeSetTarget, Str("/usr/other")) +
                           Cmd(kCodeSetMixed, LE32((uint32_t)-5) + Str(std::string("a\0b", 3)) + Float(-0.75f) + std::string(1, '\0')) +
                           Cmd(kCodeSetValue, Float(3.5f));
  zPersistTestNode* target = nullptr;
  ASSERT_TRUE(RunOnTarget(Header() + body, &target)) << log.text;
  EXPECT_TRUE(target->flag);  // any non-zero byte is true
  EXPECT_EQ("", target->text);
  EXPECT_EQ(static_cast<zObject*>(other), target->target);
  EXPECT_EQ(-5, target->mixInt);
  EXPECT_EQ("a", target->mixText);  // a zero byte ends the text
  EXPECT_FLOAT_EQ(-0.75f, target->mixFloat);
  EXPECT_FALSE(target->mixFlag);
  EXPECT_FLOAT_EQ(3.5f, target->value);

  // "null" and paths that do not resolve read as no object.
  for (const char* path : {"null", "/usr/nowhere", ""}) {
    // Each path runs on a fresh target; cmdCount 1 shows the command ran and got no object, rather
    // than being skipped.
    ASSERT_TRUE(RunOnTarget(Header() + Cmd(kCodeSetTarget, Str(path)), &target)) << path;
    EXPECT_EQ(1, target->cmdCount) << path;
    EXPECT_EQ(nullptr, target->target) << path;
  }
}

TEST_F(BinReaderTest, FilesWithoutTheMagicAreRefused) {
  zPersistTestNode* target = nullptr;
  // An empty file, files shorter than the four-byte code, the magic's characters in unreversed
  // order followed by a string, and a text-script header.
  const std::vector<std::string> bad = {"", "0B", "0BO", "ZOB0" + Str("x"), "# $parser:zbinscriptserver$"};
  for (const std::string& bytes : bad) {
    log.text.clear();
    EXPECT_FALSE(RunOnTarget(bytes, &target)) << bytes;
    EXPECT_NE(std::string::npos,
              log.text.find("zBinScriptServer::GetHeader(): not a binary Zolvan persistent object file!"))
        << log.text;
    EXPECT_NE(std::string::npos, log.text.find("zBinScriptServer::RunScript(): 'test:r.nb' not a ZOB0 file!"))
        << log.text;
  }
  // A header text that runs past the end of the file.
  log.text.clear();
  // The header's length prefix claims 50 bytes, but only three follow, so the header is refused
  // before any block.
  EXPECT_FALSE(RunOnTarget(Code(zBinScriptServer::Magic) + LE16(50) + "abc", &target));
  EXPECT_NE(std::string::npos, log.text.find("not a ZOB0 file!")) << log.text;

  log.text.clear();
  zString result;
  // A missing file fails before any parsing, with its own message.
  EXPECT_FALSE(Bin()->RunScript("test:missing.nb", result));
  EXPECT_NE(std::string::npos, log.text.find("zBinScriptServer::RunScript(): could not open file 'test:missing.nb'"))
      << log.text;
}

TEST_F(BinReaderTest, EveryTruncationOfASavedTreeFailsCleanly) {
  // With the binary saver class, the file is real writer output rather than hand-built bytes.
  ps->SetSaverClass("zbinscriptserver");
  zPersistTestNode* tree = BuildTree("/usr/tree");
  ASSERT_TRUE(tree->SaveAs("test:tree.nb"));
  const std::string full = Read("tree.nb");
  const size_t headerLen = Header().size();
  // At least one full block must follow the header, so the loop below reaches cuts inside a block
  // code.
  ASSERT_GT(full.size(), headerLen + 8);

  zPersistTestNode* target = nullptr;
  // The whole file must load as the same tree, so any failure in the loop comes from the cut
  // alone.
  ASSERT_TRUE(RunOnTarget(full, &target));
  ExpectSameTree(tree, target);

  // Every shorter file stops without running a half-read block; cuts inside
  // the header or inside the first block code fail.
  for (size_t n = 0; n < full.size(); n++) {
    const bool ok = RunOnTarget(full.substr(0, n), &target);
    // With headerLen 56, cuts at 0..55 break the header and cuts at 57..59 break the first block
    // code; both must fail. A cut at 56 is a header with no blocks, which reads as an empty body.
    // For other cut points the result is not checked.
    if (n < headerLen || (n > headerLen && n < headerLen + 4)) {
      EXPECT_FALSE(ok) << "cut at " << n;
    }
    if (n == headerLen) {
      EXPECT_TRUE(ok);
    }
  }

  // Loading through the kernel still gives the object, whatever the script run says.
  Write("cut.nb", full.substr(0, full.size() - 3));
  ks->SetCwd(ks->New("zroot", "/load"));
  zObject* loaded = ks->Load("test:cut.nb");
  ASSERT_NE(nullptr, loaded);
  // The object is named after the file and placed under the working object /load.
  EXPECT_STREQ("/load/cut", static_cast<zRoot*>(loaded)->GetFullName().Get());
}

// The binary server runs only files: Run and RunFunction fail, the result is left as it was, and
// the text "new zroot /x" creates nothing.
TEST_F(BinReaderTest, CannotEvaluateScriptText) {
  zBinScriptServer* bin = Bin();
  zString result("untouched");
  EXPECT_FALSE(bin->Run("new zroot /x", result));
  EXPECT_FALSE(bin->RunFunction("OnStartup", result));
  EXPECT_STREQ("untouched", result.Get());
  EXPECT_STREQ("", bin->Prompt().Get());
  EXPECT_EQ(nullptr, ks->Lookup("/x"));
}
