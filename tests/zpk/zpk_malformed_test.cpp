// Archives whose header or table of contents breaks the format are refused
// while they are mounted, and never reach a member read.
#include <gtest/gtest.h>

#include <functional>

#include "common/testenv.h"
#include "file/zzpkfileserver.h"
#include "zpk/zpk_fixture.h"
#include "zpk/zpk_writer.h"

using namespace zpktest;

namespace {

// One broken archive: `what` names it in the failure trace, and `build` returns its bytes given
// the fixture's folder, so a case can size its names to that folder.
struct MalformedCase {
  const char* what;
  std::function<std::string(const std::string& dir)> build;
};

// A valid archive: root "<noname>" with a.txt ("abc") and sub/b.txt ("de").
std::string Valid() {
  return BuildZpk(ZDir("<noname>", {ZFile("a.txt", "abc"), ZDir("sub", {ZFile("b.txt", "de")})}));
}

// Root "<noname>" with one file record as given and the data "abc".
std::string OneFile(int32_t offset, int32_t length) {
  // The data block holds exactly the three bytes "abc", so each OneFile case sets the offset or
  // length past them; for example, length 4 from offset 0 runs one byte beyond.
  ZpkBytes b;
  b.Header().Dir("<noname>").File("a.txt", offset, length).DirEnd();
  b.DataBlock("abc");
  return b.bytes;
}

// A root holding one empty subdirectory named as given, with both directories closed and an empty
// data block, so the name is all that changes between these cases.
std::string DirNamed(const std::string& name) {
  ZpkBytes b;
  b.Header().Dir("<noname>").Dir(name).DirEnd().DirEnd();
  b.DataBlock("");
  return b.bytes;
}

// For the name truncation, Valid().substr(0, 12 + 8 + 2 + 3) keeps the 12-byte header, the 'DIR_'
// tag and record length (8), the name length (2) and 3 of the 8 bytes of "<noname>". The data
// truncation drops "de" of sub/b.txt, the last two of the five data bytes.
const MalformedCase kCases[] = {
    {"negative file offset", [](const std::string&) { return OneFile(-4, 3); }},
    {"negative file length", [](const std::string&) { return OneFile(0, -1); }},
    {"offset beyond the file", [](const std::string&) { return OneFile(1000, 1); }},
    {"length past the end", [](const std::string&) { return OneFile(0, 4); }},
    {"offset and length overflow", [](const std::string&) { return OneFile(0x7ffffff0, 0x7ffffff0); }},
    {"negative data offset",
     [](const std::string&) {
       ZpkBytes b;
       b.Header().Dir("<noname>").DirEnd();
       b.DataBlock("");
       // Set after DataBlock, which would otherwise write the real offset over it.
       b.SetDataOffset(-100);
       return b.bytes;
     }},
    {"data offset beyond the file",
     [](const std::string&) {
       ZpkBytes b;
       b.Header().Dir("<noname>").File("a.txt", 0, 0).DirEnd();
       b.DataBlock("");
       b.SetDataOffset(0x7fffff00);
       return b.bytes;
     }},
    {"truncated in the data", [](const std::string&) { return Valid().substr(0, Valid().size() - 2); }},
    {"truncated in a name", [](const std::string&) { return Valid().substr(0, 12 + 8 + 2 + 3); }},
    {"truncated in file fields",
     [](const std::string&) {
       ZpkBytes b;
       // Tag, record length 15 (10 + "a.txt") and the offset, then the bytes end before the length
       // field.
       b.Header().Dir("<noname>").Code("FILE").Int32(15).Int32(0);
       return b.bytes;
     }},
    {"truncated after a tag",
     [](const std::string&) {
       ZpkBytes b;
       b.Header().Dir("<noname>").Code("DEND");
       return b.bytes;
     }},
    {"truncated in a tag",
     [](const std::string&) {
       ZpkBytes b;
       b.Header().Dir("<noname>").DirEnd();
       // Two bytes of a four-byte tag.
       b.bytes += "DN";
       return b.bytes;
     }},
    {"negative name length",
     [](const std::string&) {
       ZpkBytes b;
       // The length field says -5 while five name bytes follow.
       b.Header().DirWithLength(-5, "abcde").DirEnd();
       return b.bytes;
     }},
    {"name length above 511",
     [](const std::string&) {
       ZpkBytes b;
       b.Header().DirWithLength(600, std::string(600, 'n')).DirEnd();
       return b.bytes;
     }},
    {"empty name", [](const std::string&) { return DirNamed(""); }},
    {"name with a separator", [](const std::string&) { return DirNamed("a/b"); }},
    {"name with a backslash", [](const std::string&) { return DirNamed("a\\b"); }},
    {"name '..'", [](const std::string&) { return DirNamed(".."); }},
    {"name with a NUL byte", [](const std::string&) { return DirNamed(std::string("a\0b", 3)); }},
    {"directories nested 17 deep",
     [](const std::string&) {
       ZpkBytes b;
       b.Header().Dir("<noname>");
       // The root plus 16 "d" levels makes 17 nested directories, each closed by its own DEND.
       for (int i = 1; i < 17; i++) b.Dir("d");
       for (int i = 0; i < 17; i++) b.DirEnd();
       b.DataBlock("");
       return b.bytes;
     }},
    {"directory end without a directory",
     [](const std::string&) {
       ZpkBytes b;
       b.Header().DirEnd();
       b.DataBlock("");
       return b.bytes;
     }},
    {"file before the root",
     [](const std::string&) {
       ZpkBytes b;
       b.Header().File("a.txt", 0, 1).Dir("<noname>").DirEnd();
       b.DataBlock("a");
       return b.bytes;
     }},
    {"file after the root ended",
     [](const std::string&) {
       ZpkBytes b;
       b.Header().Dir("<noname>").DirEnd().File("a.txt", 0, 1);
       b.DataBlock("a");
       return b.bytes;
     }},
    {"second top-level directory",
     [](const std::string&) {
       ZpkBytes b;
       b.Header().Dir("<noname>").DirEnd().Dir("again").DirEnd();
       b.DataBlock("");
       return b.bytes;
     }},
    {"full name longer than a listing holds",
     [](const std::string& dir) {
       // Each level is allowed on its own; together with the root path the
       // names no longer fit the 512-byte buffer of a listing.
       int levels = (600 - static_cast<int>(dir.size())) / 41 + 1;
       // Each level adds 40 name bytes and a separator, so levels * 41 exceeds 600 - dir.size().
       // With a 100-byte folder, 500 / 41 + 1 = 13 levels add 533 bytes, 633 in all. The cap at 15
       // keeps the depth at 16 with the root, one below the 17-deep case.
       if (levels > 15) levels = 15;
       std::string name(40, 'n');
       ZpkBytes b;
       b.Header().Dir("<noname>");
       for (int i = 0; i < levels; i++) b.Dir(name);
       // levels + 1 DEND records: one per added level and one for the root.
       for (int i = 0; i <= levels; i++) b.DirEnd();
       b.DataBlock("");
       return b.bytes;
     }},
};

}  // namespace

class ZpkMalformedTest : public FileServerFixture {
 protected:
  const char* ServerClass() const override { return "zzpkfileserver"; }
};

TEST_F(ZpkMalformedTest, BrokenTablesAreRefused) {
  // The cast relies on the fixture having installed the class ServerClass names.
  zZpkFileServer* zfs = static_cast<zZpkFileServer*>(fs);
  // The same folder and name for every case: a refused archive leaves nothing behind.
  std::string archive = Dir() + "/bad.zpk";
  for (const MalformedCase& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ztest::WriteFile(archive, c.build(Dir())));
    // Cleared for each case so the message checks below match only this case's output.
    ClearLog();
    EXPECT_FALSE(zfs->AddZpkFile(archive.c_str()));
    EXPECT_NE(Log().find("Error parsing table of contents in zpk file '" + archive + "'\n"), std::string::npos)
        << Log();
    EXPECT_NE(Log().find("zZpkFileWrapper: could not parse table of contents in file '" + archive + "'!\n"),
              std::string::npos);
    // A refused archive must neither stay counted nor show members under the folder named after
    // the archive without its extension.
    EXPECT_EQ(zfs->GetNumZpkFiles(), 0);
    EXPECT_FALSE(fs->FileExists((Dir() + "/bad/a.txt").c_str()));
    EXPECT_FALSE(fs->DirectoryExists((Dir() + "/bad").c_str()));
  }
  // The valid archive under the same name mounts and reads.
  ASSERT_TRUE(ztest::WriteFile(archive, Valid()));
  ASSERT_TRUE(zfs->AddZpkFile(archive.c_str()));
  // Both members come back whole, including sub/b.txt, whose data starts at offset 3.
  EXPECT_EQ(ReadAll(Dir() + "/bad/a.txt"), "abc");
  EXPECT_EQ(ReadAll(Dir() + "/bad/sub/b.txt"), "de");
}

TEST_F(ZpkMalformedTest, BrokenHeadersAreRefused) {
  zZpkFileServer* zfs = static_cast<zZpkFileServer*>(fs);
  std::string archive = Dir() + "/bad.zpk";
  // Every header is shorter than the 12 bytes Header writes. The third literal converts from a C
  // string, so it stops at its first NUL and keeps five bytes; the fourth keeps ten through its
  // explicit length. "0KPZ" is 'ZPK0' in file order, and 0x0c is the header length 12.
  const std::string headers[] = {"", "0KP", "0KPZ\x0c\0\0\0", std::string("0KPZ\x0c\0\0\0\0\0", 10)};
  for (const std::string& h : headers) {
    SCOPED_TRACE(h.size());
    ASSERT_TRUE(ztest::WriteFile(archive, h));
    ClearLog();
    EXPECT_FALSE(zfs->AddZpkFile(archive.c_str()));
    EXPECT_NE(Log().find("Error reading header in zpk file '" + archive + "'\n"), std::string::npos) << Log();
    EXPECT_EQ(zfs->GetNumZpkFiles(), 0);
  }
}
