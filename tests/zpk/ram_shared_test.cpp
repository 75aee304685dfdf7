// Shared memory blocks: publication across processes, the header as outside
// input, the lock, and who removes a name.
#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "file/zramfile.h"
#include "file/zsharedmemory.h"
#include "kernel/zfile.h"
#include "zpk/ram_common.h"

namespace {

// Writes an int32 into a block's shared header (offset 1 capacity, 5 size).
bool PatchHeader(const std::string& name, int offset, int value) {
  int fd = shm_open(zSharedMemory::MappingName(name.c_str()).c_str(), O_RDWR, 0);
  if (fd < 0) return false;
  struct stat st;
  fstat(fd, &st);
  void* view = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (view == MAP_FAILED) return false;
  unsigned char* p = static_cast<unsigned char*>(view) + offset;
  uint32_t u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; i++) p[i] = static_cast<unsigned char>((u >> (8 * i)) & 0xff);
  munmap(view, static_cast<size_t>(st.st_size));
  return true;
}

}  // namespace

class RamSharedTest : public RamTest {
 protected:
  // A block object of `name` at its own hierarchy path (several may share a name).
  zSharedMemory* NewBlock(const std::string& where, const std::string& name) {
    return static_cast<zSharedMemory*>(ks->New("zsharedmemory", ("/test/" + where + "/" + name).c_str()));
  }
  // Publishes `data` through a block object.
  static void Publish(zSharedMemory* m, const std::string& data) {
    m->Create();
    if (static_cast<int>(data.size()) > m->Capacity()) m->SetCapacity(static_cast<int>(data.size()));
    if (!data.empty()) m->Write(data.data(), 0, static_cast<int>(data.size()) - 1);
    m->Close();
  }
  // Reads a whole opened block.
  static std::string ReadOpen(zSharedMemory* m) {
    if (m->GetSize() == 0) return "";
    m->SetReadBufferCapacity(m->GetSize());
    m->Read(0, m->GetSize() - 1);
    return std::string(reinterpret_cast<const char*>(m->GetReadBuffer()), static_cast<size_t>(m->GetSize()));
  }
};

TEST_F(RamSharedTest, ForkedProcessReadsThePublication) {
  std::string name = Unique("shared.txt");
  const std::string data = "published in the parent\n";
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child: its copy of the hierarchy has no block of that name, so what
    // it reads can only come through the shared memory.
    close(pipeFds[1]);
    char go = 0;
    if (read(pipeFds[0], &go, 1) != 1) _exit(10);
    zFile* f = zFileServer2::Instance()->NewFileObject();
    if (!f->Open(name.c_str(), "r")) _exit(2);
    if (static_cast<zRamFile*>(f)->IsDiskFile()) _exit(3);
    if (f->GetSize() != static_cast<int>(data.size())) _exit(4);
    char buf[64] = {0};
    if (f->Read(buf, sizeof(buf)) != static_cast<int>(data.size())) _exit(5);
    if (data != buf) _exit(6);
    f->Close();
    // No destructors here: they would drop the parent's objects' copies.
    _exit(0);
  }
  close(pipeFds[0]);
  ASSERT_TRUE(WriteAll(name, data, "w"));
  ASSERT_EQ(write(pipeFds[1], "g", 1), 1);
  close(pipeFds[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1x: child failed at step " << WEXITSTATUS(status);
}

TEST_F(RamSharedTest, SizeIsClampedToTheMapping) {
  struct Case {
    int headerSize;
    int expected;
  };
  const Case cases[] = {{1000000, 3}, {INT_MAX, 3}, {-7, 0}, {2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headerSize);
    std::string name = Unique("clamp.txt");
    ASSERT_TRUE(WriteAll(name, "abc", "w"));
    // Another process rewrites the header: the size is outside input.
    ASSERT_TRUE(PatchHeader(name, 5, c.headerSize));
    ClearLog();
    zFile* f = fs->NewFileObject();
    ASSERT_TRUE(f->Open(name.c_str(), "r"));
    EXPECT_EQ(f->GetSize(), c.expected);
    std::string got;
    char buf[4096];
    int n;
    while ((n = f->Read(buf, sizeof(buf))) > 0) got.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(got, std::string("abc").substr(0, static_cast<size_t>(c.expected)));
    EXPECT_TRUE(f->Eof());
    f->Close();
    f->Release();
    if (c.headerSize != c.expected) {
      EXPECT_NE(Log().find("claims " + std::to_string(c.headerSize) + " bytes but holds 3"), std::string::npos);
    }
  }
}

TEST_F(RamSharedTest, HeaderWithoutCapacityIsNotPublished) {
  std::string name = Unique("nocap.txt");
  ASSERT_TRUE(WriteAll(name, "abc", "w"));
  ASSERT_TRUE(PatchHeader(name, 1, 0));
  zSharedMemory* m = NewBlock("reader", name);
  ClearLog();
  EXPECT_FALSE(m->Open());
  EXPECT_FALSE(m->IsOpen());
  EXPECT_NE(Log().find("is not published yet"), std::string::npos);
}

TEST_F(RamSharedTest, PublisherRemovesItsNameWhenItDropsIt) {
  std::string name = Unique("drop.txt");
  zSharedMemory* m = NewBlock("a", name);
  Publish(m, "abc");
  EXPECT_TRUE(m->IsPublished());
  EXPECT_TRUE(MappingExists(name));
  struct stat st;
  ASSERT_EQ(stat(("/dev/shm" + zSharedMemory::MappingName(name.c_str())).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The next Create drops the publication.
  m->Create();
  EXPECT_FALSE(m->IsPublished());
  EXPECT_FALSE(MappingExists(name));
  m->Close();  // size 0: nothing published
  EXPECT_FALSE(MappingExists(name));

  Publish(m, "again");
  EXPECT_TRUE(MappingExists(name));
  m->Release();  // destruction drops it too
  EXPECT_FALSE(MappingExists(name));
}

TEST_F(RamSharedTest, ANewerPublicationReplacesTheOlderOne) {
  std::string name = Unique("repl.txt");
  zSharedMemory* a = NewBlock("a", name);
  zSharedMemory* b = NewBlock("b", name);
  zSharedMemory* reader = NewBlock("r", name);
  Publish(a, "first");
  ASSERT_TRUE(reader->Open());
  EXPECT_EQ(ReadOpen(reader), "first");

  // A larger block under the same name while a reader still holds the first.
  std::string longer(6000, 'L');
  Publish(b, longer);
  EXPECT_EQ(ReadOpen(reader), "first");  // the reader keeps its bytes
  reader->Close();

  // The older publisher drops its block without removing the newer one's name.
  a->Release();
  ASSERT_TRUE(MappingExists(name));
  ASSERT_TRUE(reader->Open());
  EXPECT_EQ(reader->GetSize(), 6000);
  EXPECT_EQ(ReadOpen(reader), longer);
  reader->Close();
  b->Release();
  EXPECT_FALSE(MappingExists(name));
}

TEST_F(RamSharedTest, TheLockIsWaitedForBoundedly) {
  std::string name = Unique("lock.txt");
  zSharedMemory* pub = NewBlock("p", name);
  zSharedMemory* first = NewBlock("first", name);
  zSharedMemory* second = NewBlock("second", name);
  Publish(pub, "abc");
  int saved = zSharedMemory::GetLockTimeout();
  zSharedMemory::SetLockTimeout(100);

  ASSERT_TRUE(first->Open());  // holds the lock until Close
  ClearLog();
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(second->Open());
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_GE(waited.count(), 100);
  EXPECT_LT(waited.count(), 5000);
  EXPECT_NE(Log().find("lock of block '" + name + "' not released within 100 ms"), std::string::npos);
  EXPECT_FALSE(second->IsOpen());

  first->Close();
  ASSERT_TRUE(second->Open());
  EXPECT_EQ(ReadOpen(second), "abc");
  second->Close();
  zSharedMemory::SetLockTimeout(saved);
}

using RamSharedDeathTest = RamSharedTest;

TEST_F(RamSharedDeathTest, ReadingOutsideTheBlockIsFatal) {
  std::string name = Unique("range.txt");
  zSharedMemory* m = NewBlock("a", name);
  Publish(m, "abc");
  ASSERT_TRUE(m->Open());
  // The dying process removes its own publication first: it never gets to drop it.
  EXPECT_DEATH(
      {
        shm_unlink(zSharedMemory::MappingName(name.c_str()).c_str());
        m->Read(2, 3);
      },
      ZTEST_ASSERT_BANNER ".*this->Readable\\(start, end\\)");
  m->Close();
}
