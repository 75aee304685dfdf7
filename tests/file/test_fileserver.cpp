// File server operations, file nodes and script commands.
#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/testenv.h"
#include "file/file_fixture.h"
#include "kernel/zclass.h"
#include "kernel/zcmdproto.h"
#include "kernel/zcrc.h"
#include "kernel/zfilenode.h"

namespace {

// A missing path makes stat fail, so this gives false rather than an error.
bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class FileServerTest : public FileTest {};

TEST_F(FileServerTest, MakePathCreatesMissingParents) {
  ASSERT_TRUE(fs->SetAssign("work", Dir().c_str()));
  // Both separator kinds and a trailing separator are accepted, and all three missing levels are
  // created.
  EXPECT_TRUE(fs->MakePath("work:a/b\\c/"));
  EXPECT_TRUE(IsDir(Dir() + "/a/b/c"));
  // An existing directory: true, nothing new.
  EXPECT_TRUE(fs->MakePath("work:a/b"));
  // The repeated MakePath on an existing path adds nothing below it, so c still has no subfolders.
  EXPECT_TRUE(fs->ListDirectories("work:a/b/c").Empty());
  // A relative path none of whose ancestors exists fails and creates nothing.
  EXPECT_FALSE(fs->MakePath("zz_no_such_folder_here/x/y"));
  EXPECT_FALSE(IsDir("zz_no_such_folder_here"));
  // An undefined assign or a file in the way fail.
  EXPECT_FALSE(fs->MakePath("nope:x"));
  ASSERT_TRUE(ztest::WriteFile(Dir() + "/plain", "x"));
  // A regular file where a folder is needed makes creating the subfolder fail.
  EXPECT_FALSE(fs->MakePath("work:plain/sub"));
}

TEST_F(FileServerTest, CopyFile) {
  std::string src = Dir() + "/src.bin";
  std::string dst = Dir() + "/dst.bin";
  // The data has a NUL byte in the middle, so the size is given and the copy must match all 7
  // bytes, not a C string.
  ASSERT_TRUE(ztest::WriteFile(src, std::string("copy\0me", 7)));
  EXPECT_TRUE(fs->CopyFile(src.c_str(), dst.c_str()));
  EXPECT_EQ(ztest::ReadFile(dst), std::string("copy\0me", 7));

  // Onto an existing read-only destination.
  ASSERT_TRUE(ztest::WriteFile(src, "second"));
  // A read-only destination does not block the copy, and afterwards the destination is writable.
  fs->SetFileReadOnly(dst.c_str(), true);
  EXPECT_TRUE(fs->IsFileReadOnly(dst.c_str()));
  EXPECT_TRUE(fs->CopyFile(src.c_str(), dst.c_str()));
  EXPECT_EQ(ztest::ReadFile(dst), "second");
  EXPECT_FALSE(fs->IsFileReadOnly(dst.c_str()));

  // Onto itself: refused, the data stays.
  EXPECT_FALSE(fs->CopyFile(src.c_str(), src.c_str()));
  EXPECT_EQ(ztest::ReadFile(src), "second");
  // A missing source or a folder as source fails.
  EXPECT_FALSE(fs->CopyFile((Dir() + "/none").c_str(), dst.c_str()));
  // A folder as source fails and leaves no file behind at the destination.
  EXPECT_FALSE(fs->CopyFile(Dir().c_str(), (Dir() + "/dircopy").c_str()));
  EXPECT_FALSE(fs->FileExists((Dir() + "/dircopy").c_str()));
}

TEST_F(FileServerTest, ReadOnlyFlagKeepsOtherPermissions) {
  std::string path = Dir() + "/ro.txt";
  ASSERT_TRUE(ztest::WriteFile(path, "x"));
  // Starting from 0664, setting read-only clears all three write bits, giving 0444; clearing it
  // again restores only the owner's write bit, giving 0644, not the group's.
  ASSERT_EQ(chmod(path.c_str(), 0664), 0);
  EXPECT_FALSE(fs->IsFileReadOnly(path.c_str()));
  fs->SetFileReadOnly(path.c_str(), true);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_TRUE(fs->IsFileReadOnly(path.c_str()));
  fs->SetFileReadOnly(path.c_str(), false);
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // A missing file is reported as not read-only.
  EXPECT_FALSE(fs->IsFileReadOnly((Dir() + "/none").c_str()));
}

TEST_F(FileServerTest, DeleteFileAndDirectory) {
  std::string sub = Dir() + "/sub";
  ASSERT_TRUE(fs->MakePath(sub.c_str()));
  std::string file = sub + "/f.txt";
  ASSERT_TRUE(ztest::WriteFile(file, "x"));
  // The order matters: the folder cannot go while f.txt is in it, and can once the file is
  // deleted.
  EXPECT_FALSE(fs->DeleteDirectory(sub.c_str()));  // not empty
  EXPECT_FALSE(fs->DeleteFile(sub.c_str()));       // a folder is no file
  EXPECT_TRUE(fs->DeleteFile(file.c_str()));
  EXPECT_FALSE(fs->FileExists(file.c_str()));
  // A second delete of the same file fails.
  EXPECT_FALSE(fs->DeleteFile(file.c_str()));
  EXPECT_TRUE(fs->DeleteDirectory(sub.c_str()));
  EXPECT_FALSE(fs->DirectoryExists(sub.c_str()));
  EXPECT_FALSE(fs->DeleteFile("nope:f"));
}

TEST_F(FileServerTest, Checksum) {
  struct Case {
    const char* name;
    const char* data;
    bool exists;
    unsigned int crc;
  };
  // An empty file checksums to 0 and still counts as found; a missing file returns false.
  const Case cases[] = {
      {"digits", "123456789", true, 0x89A1897Fu},
      {"empty", "", true, 0u},
      {"missing", nullptr, false, 0u},
  };
  for (const Case& c : cases) {
    std::string path = Dir() + "/" + c.name;
    if (c.data) {
      ASSERT_TRUE(ztest::WriteFile(path, c.data));
    }
    // Preset to a value no case expects, so the check proves Checksum writes the result even when
    // the file is missing, where it becomes 0.
    unsigned int crc = 0xdeadbeef;
    EXPECT_EQ(fs->Checksum(path.c_str(), crc), c.exists) << c.name;
    EXPECT_EQ(crc, c.crc) << c.name;
  }
  zCrc crc;
  const unsigned char digits[] = "123456789";
  // Checksumming the bytes directly gives the same value as the file, and zero bytes give 0.
  EXPECT_EQ(crc.Checksum(digits, 9), 0x89A1897Fu);
  EXPECT_EQ(crc.Checksum(digits, 0), 0u);
}

TEST_F(FileServerTest, ReadWholeFileReadsEveryByteOrSaysWhyNot) {
  struct Case {
    const char* name;
    const char* data;  // null: no file
    size_t size;
    int maxSize;
    zFileServer2::ReadResult result;
  };
  // The binary case holds a NUL, CR and LF, so its size is given explicitly; at-limit and
  // over-limit show the limit is inclusive: 5 bytes pass with maxSize 5, 6 bytes give
  // ReadTooLarge.
  const Case cases[] = {
      {"binary", "ab\0\r\ncd", 8, 100, zFileServer2::ReadOk},
      {"empty", "", 0, 100, zFileServer2::ReadOk},
      {"at-limit", "12345", 5, 5, zFileServer2::ReadOk},
      {"over-limit", "123456", 6, 5, zFileServer2::ReadTooLarge},
      {"missing", nullptr, 0, 100, zFileServer2::ReadNotOpened},
  };
  for (const Case& c : cases) {
    const std::string path = Dir() + "/" + c.name;
    if (c.data) {
      ASSERT_TRUE(ztest::WriteFile(path, std::string(c.data, c.size)));
    }
    // Starting from a non-empty string shows that every failure result leaves the output empty.
    std::string out = "stale";
    EXPECT_EQ(c.result, fs->ReadWholeFile(path.c_str(), out, c.maxSize)) << c.name;
    EXPECT_EQ(c.result == zFileServer2::ReadOk ? std::string(c.data, c.size) : std::string(), out) << c.name;
  }
  // Paths go through the assigns like every other file server call.
  ASSERT_TRUE(fs->SetAssign("rwf", Dir().c_str()));
  std::string out;
  // Without maxSize the default limit applies; the 8-byte binary file is read through the assign.
  EXPECT_EQ(zFileServer2::ReadOk, fs->ReadWholeFile("rwf:binary", out));
  EXPECT_EQ(8u, out.size());
}

TEST_F(FileServerTest, FileNodeWritesThroughScriptObject) {
  zFileNode* node = fs->CreateFileNode("out");
  ASSERT_NE(node, nullptr);
  // The node is registered in the kernel under /sys/share/files with the given name.
  EXPECT_EQ(ks->Lookup("/sys/share/files/out"), node);
  EXPECT_FALSE(node->IsOpen());
  // A path in a missing folder fails to open and leaves the node closed.
  EXPECT_FALSE(node->Open((Dir() + "/no/such/dir.txt").c_str(), "w"));
  EXPECT_FALSE(node->IsOpen());
  std::string path = Dir() + "/node.txt";
  ASSERT_TRUE(node->Open(path.c_str(), "w"));
  // PutS writes the string as given; a line end appears only when the string contains one.
  EXPECT_TRUE(node->PutS("line\n"));
  EXPECT_TRUE(node->PutS("more"));
  node->Close();
  EXPECT_EQ(ztest::ReadFile(path), "line\nmore");
  // Releasing a node with an open file closes it.
  ASSERT_TRUE(node->Open(path.c_str(), "w"));
  EXPECT_TRUE(node->PutS("x"));
  // Releasing with the file open closes it, so "x" is on disk; the earlier content is gone because
  // mode "w" emptied the file.
  node->Release();
  EXPECT_EQ(ztest::ReadFile(path), "x");
  // A name with a slash, or an empty name, is refused with a null node.
  EXPECT_EQ(fs->CreateFileNode("a/b"), nullptr);
  EXPECT_EQ(fs->CreateFileNode(""), nullptr);
}

TEST_F(FileServerTest, SecondFileNodeOfSameNameIsFatal) {
  ASSERT_NE(fs->CreateFileNode("dup"), nullptr);
  EXPECT_DEATH(fs->CreateFileNode("dup"), "zFileServer2: file node 'dup' exists!");
}

TEST_F(FileServerTest, SecondFileServerIsFatal) {
  // Only one file server may exist; creating a second object aborts on the singleton assertion.
  EXPECT_DEATH(ks->CreateObject("zfileserver2"), ZTEST_ASSERT_BANNER ".*0 == Singleton");
}

TEST_F(FileServerTest, NewFileServerTakesOverAssigns) {
  ASSERT_TRUE(fs->SetAssign("keep", "/kept/here"));
  // The assigns node lives in the kernel tree rather than in the server, so it must survive the
  // server being replaced.
  zRoot* assigns = ks->Lookup("/sys/share/assigns");
  // A server this fixture created is released and created again; one created elsewhere is swapped
  // through the kernel.
  if (ownServer) {
    fs->Release();
    ks->New("zfileserver2", "/sys/servers/file2");
  } else {
    ks->ReplaceFileServer("zfileserver2");
  }
  // The old pointer is stale after the release, so the current instance is fetched again.
  fs = zFileServer2::Instance();
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(ks->Lookup("/sys/share/assigns"), assigns);
  // The stored assign gained a trailing separator, and ManglePath joins onto it with no doubled
  // slash.
  EXPECT_STREQ(fs->GetAssign("keep"), "/kept/here/");
  EXPECT_STREQ(fs->ManglePath("keep:x").Get(), "/kept/here/x");
}

// Runs a script command on an object with string inputs; the command is returned for its outputs.
class ScriptCall {
 public:
  // Looks up the command prototype by name, makes a command, pushes each input as a string in
  // order and dispatches it to the object; if no prototype is found nothing is dispatched.
  ScriptCall(zObject* obj, const char* name, std::initializer_list<const char*> inputs) {
    proto = obj->GetClass()->FindCmdByName(name);
    EXPECT_NE(proto, nullptr) << name;
    if (!proto) return;
    cmd = proto->NewCmd();
    for (const char* in : inputs) cmd->In()->SetS(in);
    obj->Dispatch(cmd);
  }
  // Hands the command back to its prototype, so outputs must be read while the ScriptCall is
  // alive; hence each call below sits in its own block.
  ~ScriptCall() {
    if (proto) proto->RelCmd(cmd);
  }
  zArg* Out() { return cmd->Out(); }

 private:
  zCmdProto* proto = nullptr;
  zCmd* cmd = nullptr;
};

TEST_F(FileServerTest, ScriptCommands) {
  std::string path = Dir() + "/script.txt";
  { ScriptCall c(fs, "setassign", {"scr", Dir().c_str()}); }
  {
    ScriptCall c(fs, "getassign", {"scr"});
    // The assign is returned with the trailing separator added when it was set.
    EXPECT_EQ(std::string(c.Out()->GetS()), Dir() + "/");
  }
  {
    ScriptCall c(fs, "getassign", {"undefined"});
    // An undefined assign yields a null string output.
    EXPECT_EQ(c.Out()->GetS(), nullptr);
  }
  {
    ScriptCall c(fs, "manglepath", {"scr:a\\b.txt"});
    // The backslash in the input becomes a forward slash in the resolved path.
    EXPECT_EQ(std::string(c.Out()->GetS()), Dir() + "/a/b.txt");
  }
  {
    ScriptCall c(fs, "fileexists", {"scr:script.txt"});
    // The file does not exist yet; it is only written through the node further down.
    EXPECT_FALSE(c.Out()->GetB());
  }
  zObject* node = nullptr;
  {
    ScriptCall c(fs, "createfilenode", {"scriptnode"});
    // The node comes back as an object output, and the later commands are dispatched to it
    // directly.
    node = c.Out()->GetO();
    ASSERT_NE(node, nullptr);
  }
  {
    ScriptCall c(node, "open", {"scr:script.txt", "w"});
    EXPECT_TRUE(c.Out()->GetB());
  }
  {
    ScriptCall c(node, "isopen", {});
    EXPECT_TRUE(c.Out()->GetB());
  }
  {
    ScriptCall c(node, "puts", {"from a script"});
    EXPECT_TRUE(c.Out()->GetB());
  }
  { ScriptCall c(node, "close", {}); }
  {
    // A second close, or a puts without a file, is reported, not fatal.
    ScriptCall c(node, "close", {});
    // A puts on a closed node reports false through its output.
    ScriptCall p(node, "puts", {"lost"});
    EXPECT_FALSE(p.Out()->GetB());
  }
  {
    ScriptCall c(fs, "fileexists", {"scr:script.txt"});
    EXPECT_TRUE(c.Out()->GetB());
  }
  EXPECT_EQ(ztest::ReadFile(path), "from a script");
  // The command codes are the ones binary object files use.
  EXPECT_NE(fs->GetClass()->FindCmdById(Z_FOURCC('S', 'A', 'S', 'S')), nullptr);
  EXPECT_NE(fs->GetClass()->FindCmdById(Z_FOURCC('C', 'F', 'L', 'N')), nullptr);
  EXPECT_NE(node->GetClass()->FindCmdById(Z_FOURCC('P', 'U', 'T', 'S')), nullptr);
}

}  // namespace
