// RAM files: writing, publishing, reading back, and the fallback to disk.
#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>

#include "common/testenv.h"
#include "file/zramfile.h"
#include "file/zsharedmemory.h"
#include "zpk/ram_common.h"

std::string RamTest::Unique(const std::string& name) {
  static int counter = 0;
  std::string unique = "t" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + name;
  this->names.push_back(unique);
  return unique;
}

zSharedMemory* RamTest::Block(const std::string& name) {
  zRoot* obj = ks->Lookup((std::string(zRamFile::MemoryPath) + "/" + name).c_str());
  return obj ? static_cast<zSharedMemory*>(obj) : nullptr;
}

bool RamTest::MappingExists(const std::string& name) {
  int fd = shm_open(zSharedMemory::MappingName(name.c_str()).c_str(), O_RDONLY, 0);
  if (fd < 0) return false;
  close(fd);
  return true;
}

void RamTest::TearDown() {
  FileServerFixture::TearDown();
  // The kernel is gone, and with it every block: nothing stays published.
  for (const std::string& n : this->names) EXPECT_FALSE(MappingExists(n)) << n;
}

TEST_F(RamTest, WriteCloseAndReadBack) {
  std::string name = Unique("x.txt");
  zFile* f = fs->NewFileObject();
  ASSERT_TRUE(f->Open(("temp:some/dir/" + name).c_str(), "w"));
  EXPECT_FALSE(static_cast<zRamFile*>(f)->IsDiskFile());
  EXPECT_EQ(f->Write("abc", 3), 3);
  // A block being written reads back through the same file.
  ASSERT_TRUE(f->Seek(0, zFile::START));
  char buf[8] = {0};
  EXPECT_EQ(f->Read(buf, 8), 3);
  EXPECT_STREQ(buf, "abc");
  f->Close();
  EXPECT_TRUE(MappingExists(name));
  // No disk file was written.
  EXPECT_FALSE(fs->DirectoryExists("temp:some"));

  // Directories and assigns play no part: only the name counts.
  ASSERT_TRUE(f->Open(("c:/elsewhere/" + name).c_str(), "r"));
  EXPECT_EQ(f->GetSize(), 3);
  EXPECT_EQ(f->GetLastWriteTime().lowDateTime, 0u);
  std::memset(buf, 0, sizeof(buf));
  EXPECT_EQ(f->Read(buf, 3), 3);
  EXPECT_STREQ(buf, "abc");
  EXPECT_TRUE(f->Eof());
  f->Close();
  f->Release();
  EXPECT_TRUE(fs->FileExists(name.c_str()));
  EXPECT_EQ(ReadAll(name, "r"), "abc");
}

TEST_F(RamTest, LargeWriteDoublesTheCapacity) {
  std::string name = Unique("big.bin");
  std::string data(10000, 'q');
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<char>('a' + i % 23);
  zFile* f = fs->NewFileObject();
  ASSERT_TRUE(f->Open(name.c_str(), "wb"));
  EXPECT_EQ(f->Write(data.data(), 10000), 10000);
  ASSERT_NE(Block(name), nullptr);
  EXPECT_EQ(Block(name)->Capacity(), 16384);
  f->Close();
  f->Release();
  EXPECT_EQ(ReadAll(name, "rb"), data);
}

TEST_F(RamTest, SeekAndReadOnAThreeByteFile) {
  std::string name = Unique("s.txt");
  ASSERT_TRUE(WriteAll(name, "abc", "w"));
  zFile* f = fs->NewFileObject();
  ASSERT_TRUE(f->Open(name.c_str(), "r"));
  struct Case {
    int start;
    int offset;
    zFile::SeekType origin;
    int expected;
  };
  const Case cases[] = {{0, -1, zFile::END, 2}, {0, 10, zFile::START, 3}, {1, -5, zFile::CURRENT, 0},
                        {1, 1, zFile::CURRENT, 2}, {2, 0x7fffffff, zFile::CURRENT, 3}};
  for (const Case& c : cases) {
    f->Seek(c.start, zFile::START);
    EXPECT_TRUE(f->Seek(c.offset, c.origin));
    EXPECT_EQ(f->Tell(), c.expected) << c.offset;
  }
  f->Seek(1, zFile::START);
  char buf[8] = {0};
  EXPECT_EQ(f->Read(buf, 5), 2);
  EXPECT_STREQ(buf, "bc");
  EXPECT_EQ(f->Read(buf, 5), 0);
  EXPECT_TRUE(f->Eof());
  f->Close();
  f->Release();
}

TEST_F(RamTest, NothingPublishedFallsBackToDisk) {
  std::string name = Unique("y.txt");
  bool opened = true;
  ClearLog();
  EXPECT_EQ(ReadAll(name, "r", &opened), "");
  EXPECT_FALSE(opened);
  EXPECT_NE(Log().find("Failed to open file mapping (Error: " + std::to_string(ENOENT) + ")."), std::string::npos);
  EXPECT_EQ(Block(name), nullptr);  // no block object stays behind

  // With a disk file of that path, it is opened instead.
  std::string disk = Dir() + "/" + name;
  ASSERT_TRUE(ztest::WriteFile(disk, "from disk"));
  zFile* f = fs->NewFileObject();
  ASSERT_TRUE(f->Open(disk.c_str(), "r"));
  EXPECT_TRUE(static_cast<zRamFile*>(f)->IsDiskFile());
  char buf[16] = {0};
  EXPECT_EQ(f->Read(buf, 15), 9);
  EXPECT_STREQ(buf, "from disk");
  f->Close();
  EXPECT_FALSE(f->IsOpen());
  EXPECT_FALSE(static_cast<zRamFile*>(f)->IsDiskFile());
  // Closed for real: the object opens again, now on a published block.
  ASSERT_TRUE(WriteAll(name, "ram", "w"));
  ASSERT_TRUE(f->Open(disk.c_str(), "r"));
  EXPECT_FALSE(static_cast<zRamFile*>(f)->IsDiskFile());
  EXPECT_EQ(f->GetSize(), 3);
  f->Close();
  f->Release();
}

TEST_F(RamTest, EmptyFilePublishesNothing) {
  std::string name = Unique("e.txt");
  std::string disk = Dir() + "/" + name;
  ASSERT_TRUE(ztest::WriteFile(disk, "disk"));
  ASSERT_TRUE(WriteAll(disk, "", "w"));  // a RAM file of size 0
  EXPECT_FALSE(MappingExists(name));
  EXPECT_EQ(ztest::ReadFile(disk), "disk");  // the disk file was not touched
  EXPECT_EQ(ReadAll(disk, "r"), "disk");
}

TEST_F(RamTest, ModeLettersDecide) {
  std::string name = Unique("m.txt");
  std::string disk = Dir() + "/" + name;
  ASSERT_TRUE(ztest::WriteFile(disk, "disk"));
  ASSERT_TRUE(WriteAll(name, "ram", "w"));
  EXPECT_EQ(ReadAll(disk, "r"), "ram");
  EXPECT_EQ(ReadAll(disk, "rb"), "ram");
  EXPECT_EQ(ReadAll(disk, "R"), "disk");  // only lower-case letters count
  EXPECT_EQ(ReadAll(disk, "br+w"), "ram");  // the first of 'w' and 'r' decides
  // "w" again replaces the block.
  ASSERT_TRUE(WriteAll(name, "again", "wb"));
  EXPECT_EQ(ReadAll(name, "r"), "again");
}

TEST_F(RamTest, NamesThatCannotNameABlockUseTheDisk) {
  const char* bad[] = {"", ".", "..", "a/b"};
  for (const char* n : bad) EXPECT_FALSE(zSharedMemory::IsValidName(n)) << n;
  EXPECT_FALSE(zSharedMemory::IsValidName(std::string(300, 'n').c_str()));
  EXPECT_TRUE(zSharedMemory::IsValidName("x.txt"));

  // "dir/.." and "dir/." name no block: the disk path is used (a directory, so nothing opens).
  EXPECT_FALSE(WriteAll(Dir() + "/.", "x", "w"));
  EXPECT_FALSE(WriteAll(Dir() + "/", "x", "w"));
  bool opened = true;
  ReadAll(Dir() + "/..", "r", &opened);
  EXPECT_FALSE(opened);
  // A name too long for the system: the disk file is written instead.
  std::string longName = Dir() + "/" + std::string(250, 'l');
  EXPECT_TRUE(WriteAll(longName, "long", "w"));
  EXPECT_EQ(ztest::ReadFile(longName), "long");
  EXPECT_EQ(ks->Lookup(zRamFile::MemoryPath), nullptr);  // no block object was made
}

TEST_F(RamTest, ABlockInUseLeavesTheOtherFileOnDisk) {
  std::string name = Unique("u.txt");
  ASSERT_TRUE(WriteAll(name, "abc", "w"));
  zFile* first = fs->NewFileObject();
  ASSERT_TRUE(first->Open(name.c_str(), "r"));
  ClearLog();
  zFile* second = fs->NewFileObject();
  EXPECT_FALSE(second->Open(name.c_str(), "r"));  // no disk file of that name
  EXPECT_NE(Log().find("is in use"), std::string::npos);
  // A writer of the same name meanwhile writes its disk file.
  std::string disk = Dir() + "/" + name;
  ASSERT_TRUE(second->Open(disk.c_str(), "w"));
  EXPECT_TRUE(static_cast<zRamFile*>(second)->IsDiskFile());
  EXPECT_EQ(second->Write("disk", 4), 4);
  second->Close();
  second->Release();
  EXPECT_EQ(ztest::ReadFile(disk), "disk");
  // The first file still reads its block.
  char buf[4] = {0};
  EXPECT_EQ(first->Read(buf, 3), 3);
  EXPECT_STREQ(buf, "abc");
  first->Close();
  first->Release();
}

using RamDeathTest = RamTest;

TEST_F(RamDeathTest, WritingAFileOpenedForReadingIsFatal) {
  std::string name = Unique("d.txt");
  ASSERT_TRUE(WriteAll(name, "abc", "w"));
  zFile* f = fs->NewFileObject();
  ASSERT_TRUE(f->Open(name.c_str(), "r"));
  // The dying process removes its own publication first: it never gets to drop it.
  EXPECT_DEATH(
      {
        shm_unlink(zSharedMemory::MappingName(name.c_str()).c_str());
        f->Write("x", 1);
      },
      ZTEST_ASSERT_BANNER ".*this->Writable\\(0, this->Capacity\\(\\) - 1\\)");
  f->Close();
  f->Release();
}
