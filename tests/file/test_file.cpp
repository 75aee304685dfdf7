// Disk files: open modes, reads and writes, seeking, lines and typed values.
#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

#include "common/testenv.h"
#include "file/file_fixture.h"
#include "kernel/zfile.h"

namespace {

class FileObjectTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    file = fs->NewFileObject();
    ASSERT_NE(file, nullptr);
  }
  void TearDown() override {
    if (file->IsOpen()) file->Close();
    file->Release();
    FileTest::TearDown();
  }
  // Writes a file into the test folder and returns its path.
  std::string Make(const char* name, const std::string& data) {
    std::string path = Dir() + "/" + name;
    EXPECT_TRUE(ztest::WriteFile(path, data));
    return path;
  }
  zFile* file = nullptr;
};

TEST_F(FileObjectTest, OpenModes) {
  std::string missing = Dir() + "/missing.bin";
  EXPECT_FALSE(file->Open(missing.c_str(), "rb"));
  EXPECT_FALSE(file->IsOpen());

  ASSERT_TRUE(file->Open(missing.c_str(), "wb"));  // creates an empty file
  EXPECT_EQ(file->GetSize(), 0);
  file->Close();
  EXPECT_TRUE(file->Exists(missing.c_str()));

  std::string full = Make("full.txt", "0123456789");
  ASSERT_TRUE(file->Open(full.c_str(), "w"));  // empties an existing file
  EXPECT_EQ(file->GetSize(), 0);
  file->Close();
  EXPECT_EQ(ztest::ReadFile(full), "");

  // A directory is not a file.
  EXPECT_FALSE(file->Open(Dir().c_str(), "rb"));
  EXPECT_FALSE(file->Exists(Dir().c_str()));
  // An undefined assign is no file either.
  EXPECT_FALSE(file->Open("nope:x.txt", "rb"));
}

TEST_F(FileObjectTest, ModeWithoutReadOrWriteGivesNoAccess) {
  std::string path = Make("a.txt", "content");
  ASSERT_TRUE(file->Open(path.c_str(), "a"));
  char buf[8] = {0};
  EXPECT_EQ(file->Read(buf, 4), 0);
  EXPECT_EQ(file->Write("xx", 2), 0);
  file->Close();
  EXPECT_EQ(ztest::ReadFile(path), "content");
  EXPECT_FALSE(file->Open((Dir() + "/absent.txt").c_str(), "a"));
}

TEST_F(FileObjectTest, ReadWriteThroughAssignAndCounters) {
  ASSERT_TRUE(fs->SetAssign("work", Dir().c_str()));
  int64_t writtenBefore = fs->GetBytesWritten();
  ASSERT_TRUE(file->Open("work:rw.bin", "rwb"));
  EXPECT_EQ(file->Write("hello world", 11), 11);
  EXPECT_EQ(fs->GetBytesWritten() - writtenBefore, 11);
  EXPECT_TRUE(file->Seek(0, zFile::START));
  char buf[16] = {0};
  int64_t readBefore = fs->GetBytesRead();
  EXPECT_EQ(file->Read(buf, 16), 11);  // short read at the end of the file
  EXPECT_EQ(fs->GetBytesRead() - readBefore, 16);  // the count asked for
  EXPECT_STREQ(buf, "hello world");
  EXPECT_EQ(file->Read(buf, 4), 0);
  file->Close();
  EXPECT_EQ(ztest::ReadFile(Dir() + "/rw.bin"), "hello world");
  // '+' is no access letter: "w+" writes but does not read.
  ASSERT_TRUE(file->Open("work:rw.bin", "w+"));
  EXPECT_EQ(file->Write("abc", 3), 3);
  ASSERT_TRUE(file->Seek(0, zFile::START));
  EXPECT_EQ(file->Read(buf, 3), 0);
  file->Close();
}

TEST_F(FileObjectTest, SeekAndEndOfFile) {
  std::string path = Make("ten.bin", "0123456789");
  ASSERT_TRUE(file->Open(path.c_str(), "rb"));
  EXPECT_EQ(file->GetSize(), 10);
  EXPECT_FALSE(file->Eof());
  EXPECT_TRUE(file->Seek(-4, zFile::END));
  EXPECT_EQ(file->Tell(), 6);
  EXPECT_FALSE(file->Eof());
  EXPECT_EQ(file->GetChar(), '6');
  EXPECT_TRUE(file->Seek(2, zFile::CURRENT));
  EXPECT_EQ(file->Tell(), 9);
  EXPECT_TRUE(file->Seek(0, zFile::END));
  EXPECT_TRUE(file->Eof());
  EXPECT_TRUE(file->Seek(3, zFile::START));
  EXPECT_EQ(file->Tell(), 3);
  EXPECT_FALSE(file->Seek(-1, zFile::START));  // refused; the position stays
  EXPECT_EQ(file->Tell(), 3);
  EXPECT_FALSE(file->Seek(0, static_cast<zFile::SeekType>(3)));  // no origin has this value
}

// A file opened for reading reads ahead in blocks: lines, typed values,
// reads of every size and seeks of every origin, before, inside and past a
// block, give the file's own bytes and positions throughout a file of several
// blocks.
TEST_F(FileObjectTest, ReadsAndSeeksAcrossReadAheadBlocksGiveTheFilesBytes) {
  std::string data;
  for (int i = 0; i < 20000; i++) data += (i % 97 == 96) ? '\n' : char('a' + (i * 7) % 26);
  std::string path = Make("blocks.txt", data);
  ASSERT_TRUE(file->Open(path.c_str(), "rb"));
  int pos = 0;
  auto expectRead = [&](int n) {
    std::string got(size_t(n), '\0');
    const int want = std::min(n, int(data.size()) - pos);
    EXPECT_EQ(want, file->Read(got.data(), n)) << "at " << pos;
    EXPECT_EQ(data.substr(size_t(pos), size_t(want)), got.substr(0, size_t(want))) << "at " << pos;
    pos += want;
    EXPECT_EQ(pos, file->Tell());
  };
  // Lines up to the first block's end and beyond it.
  char line[256];
  for (int l = 0; l < 50; l++) {
    ASSERT_TRUE(file->GetS(line, sizeof(line)));
    const size_t end = data.find('\n', size_t(pos));
    EXPECT_EQ(data.substr(size_t(pos), end - size_t(pos)), std::string(line)) << "line " << l;
    pos = int(end) + 1;
    EXPECT_EQ(pos, file->Tell());
  }
  expectRead(1);
  expectRead(5000);   // larger than a block
  expectRead(4095);
  expectRead(3);
  EXPECT_EQ(int((unsigned char)data[size_t(pos)]), int(file->GetChar()));
  pos++;
  // Back inside the block read ahead, back before it, forward past it, from the end.
  ASSERT_TRUE(file->Seek(-10, zFile::CURRENT));
  pos -= 10;
  expectRead(20);
  ASSERT_TRUE(file->Seek(100, zFile::START));
  pos = 100;
  expectRead(64);
  ASSERT_TRUE(file->Seek(9000, zFile::CURRENT));
  pos += 9000;
  expectRead(100);
  ASSERT_TRUE(file->Seek(-50, zFile::END));
  pos = int(data.size()) - 50;
  EXPECT_FALSE(file->Eof());
  expectRead(80);  // only 50 are left
  EXPECT_TRUE(file->Eof());
  EXPECT_EQ(0, file->Read(line, 10));
  EXPECT_FALSE(file->Seek(-1, zFile::START));
  EXPECT_EQ(int(data.size()), file->Tell());
  // After a refused seek, reading still starts where the file stood.
  ASSERT_TRUE(file->Seek(7, zFile::START));
  pos = 7;
  expectRead(10);
  file->Close();
  // Opened again, it starts at the beginning.
  ASSERT_TRUE(file->Open(path.c_str(), "rb"));
  pos = 0;
  expectRead(4);
}

TEST_F(FileObjectTest, GetSSplitsLines) {
  struct Line {
    const char* text;
    bool result;
  };
  struct Case {
    const char* name;
    std::string data;
    int numChars;
    std::vector<Line> lines;
  };
  const Case cases[] = {
      {"crlf", std::string("ab\r\ncd"), 16, {{"ab\r", true}, {"cd", true}, {"", false}}},
      {"nul", std::string("ab\0cd\n", 6), 16, {{"ab", true}, {"cd", true}, {"", false}}},
      {"empty lines", std::string("\n\nx\n"), 16, {{"", true}, {"", true}, {"x", true}, {"", false}}},
      {"across chunks", std::string(70, 'x') + "\nabc", 128, {{nullptr, true}, {"abc", true}, {"", false}}},
      {"empty file", std::string(), 16, {{"", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Make("lines.txt", c.data);
    ASSERT_TRUE(file->Open(path.c_str(), "r"));
    for (const Line& line : c.lines) {
      std::vector<char> buf(c.numChars, '#');
      EXPECT_EQ(file->GetS(buf.data(), c.numChars), line.result);
      std::string expected = line.text ? line.text : std::string(70, 'x');
      EXPECT_EQ(std::string(buf.data()), expected);
    }
    file->Close();
  }
}

TEST_F(FileObjectTest, GetSAfterLastLineStandsAtEndOfFile) {
  std::string path = Make("last.txt", "one\ntwo");
  ASSERT_TRUE(file->Open(path.c_str(), "r"));
  char buf[32];
  ASSERT_TRUE(file->GetS(buf, sizeof(buf)));
  EXPECT_FALSE(file->Eof());
  ASSERT_TRUE(file->GetS(buf, sizeof(buf)));
  EXPECT_STREQ(buf, "two");
  EXPECT_EQ(file->Tell(), 7);
  EXPECT_TRUE(file->Eof());
  EXPECT_EQ(file->GetLineNumber(), 2);
}

TEST_F(FileObjectTest, GetSOverlongLineIsCutWithoutOverrun) {
  std::string path = Make("long.txt", std::string(100, 'L'));
  ASSERT_TRUE(file->Open(path.c_str(), "r"));
  // Guard bytes behind the 50 usable places must stay untouched.
  char buf[60];
  std::memset(buf, '#', sizeof(buf));
  EXPECT_FALSE(file->GetS(buf, 50));
  EXPECT_EQ(std::string(buf), std::string(49, 'L'));
  EXPECT_EQ(file->Tell(), 49);
  for (int i = 50; i < 60; i++) EXPECT_EQ(buf[i], '#') << i;
  // The rest of the line comes next.
  EXPECT_TRUE(file->GetS(buf, 60));
  EXPECT_EQ(std::string(buf), std::string(51, 'L'));
  // A buffer of one place holds only the terminator.
  ASSERT_TRUE(file->Seek(0, zFile::START));
  char one = '#';
  EXPECT_FALSE(file->GetS(&one, 1));
  EXPECT_EQ(one, 0);
}

TEST_F(FileObjectTest, PutSWritesNoLineEnd) {
  std::string path = Dir() + "/puts.txt";
  ASSERT_TRUE(file->Open(path.c_str(), "w"));
  EXPECT_TRUE(file->PutS("a"));
  EXPECT_TRUE(file->PutS("b"));
  EXPECT_EQ(file->GetLineNumber(), 2);
  file->Close();
  EXPECT_EQ(ztest::ReadFile(path), "ab");
}

TEST_F(FileObjectTest, TypedValuesAreLittleEndian) {
  std::string path = Dir() + "/typed.bin";
  ASSERT_TRUE(file->Open(path.c_str(), "wb"));
  EXPECT_TRUE(file->PutInt(0x01020304));
  EXPECT_TRUE(file->PutShort(-2));
  EXPECT_TRUE(file->PutChar(0xAB));
  EXPECT_TRUE(file->PutFloat(1.5f));
  file->Close();
  EXPECT_EQ(ztest::ReadFile(path), std::string("\x04\x03\x02\x01\xfe\xff\xab\x00\x00\xc0\x3f", 11));

  ASSERT_TRUE(file->Open(path.c_str(), "rb"));
  EXPECT_EQ(file->GetInt(), 0x01020304);
  EXPECT_EQ(file->GetShort(), -2);
  EXPECT_EQ(file->GetChar(), 0xAB);
  EXPECT_EQ(file->GetFloat(), 1.5f);
  EXPECT_TRUE(file->Eof());
  EXPECT_EQ(file->GetInt(), 0);  // at the end of the file
  EXPECT_EQ(file->GetChar(), 0);
  ASSERT_TRUE(file->Seek(-1, zFile::END));
  EXPECT_EQ(file->GetShort(), 0);  // one byte left is no short
  ASSERT_TRUE(file->Seek(-3, zFile::END));
  EXPECT_EQ(file->GetFloat(), 0.0f);
}

TEST_F(FileObjectTest, AppendFile) {
  std::string empty = Make("empty.bin", "");
  std::string part = Make("part.bin", "tail");
  std::string target = Dir() + "/target.bin";
  zFile* other = fs->NewFileObject();
  ASSERT_TRUE(file->Open(target.c_str(), "wb"));
  EXPECT_TRUE(file->PutS("head-"));
  ASSERT_TRUE(other->Open(empty.c_str(), "rb"));
  EXPECT_EQ(file->AppendFile(other), 0);
  other->Close();
  ASSERT_TRUE(other->Open(part.c_str(), "rb"));
  EXPECT_EQ(file->AppendFile(other), 4);
  other->Close();
  other->Release();
  file->Close();
  EXPECT_EQ(ztest::ReadFile(target), "head-tail");
}

TEST_F(FileObjectTest, LastWriteTimeCountsFrom1601) {
  std::string path = Make("stamp.bin", "x");
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = 0;
  times[1].tv_sec = 1000000000;  // 2001-09-09 01:46:40 UTC
  times[1].tv_nsec = 1234567;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  ASSERT_TRUE(file->Open(path.c_str(), "rb"));
  zFileTime t = file->GetLastWriteTime();
  // (1000000000 + 11644473600) s in 100 ns units, plus 12345 units.
  EXPECT_EQ(t.Ticks(), 126444736000000000ull + 12345ull);
  EXPECT_EQ(t.lowDateTime, static_cast<unsigned int>((126444736000000000ull + 12345ull) & 0xffffffffu));
  EXPECT_FALSE(t.IsZero());
  EXPECT_EQ(zFileTime::FromUnix(0, 0).Ticks(), 116444736000000000ull);
}

TEST_F(FileObjectTest, SecondOpenIsFatal) {
  std::string path = Make("twice.txt", "x");
  ASSERT_TRUE(file->Open(path.c_str(), "r"));
  EXPECT_DEATH(file->Open(path.c_str(), "r"), ZTEST_ASSERT_BANNER ".*!this->IsOpen\\(\\)");
}

}  // namespace
