// Mounting zpk archives, reading and listing their members, and the rules
// that decide between disk and archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

#include "common/testenv.h"
#include "file/zzpkdirectory.h"
#include "file/zzpkfile.h"
#include "file/zzpkfileserver.h"
#include "kernel/zcmd.h"
#include "kernel/zcmdproto.h"
#include "kernel/zcrc.h"
#include "kernel/zdirectory.h"
#include "zpk/zpk_fixture.h"
#include "zpk/zpk_writer.h"

using namespace zpktest;

namespace {

std::string Pattern(int n) {
  std::string s;
  for (int i = 0; i < n; i++) s.push_back(static_cast<char>('A' + (i * 7) % 26));
  return s;
}

const std::string kReadme = "hello archive\nsecond line\n";
const std::string kA = Pattern(100);
const std::string kX = "0123456789";

// The archive most tests mount: root "<noname>" stands for the archive's name.
ZpkEntry SampleTree() {
  return ZDir("<noname>", {ZFile("readme.txt", kReadme),
                           ZDir("tex", {ZFile("a.dds", kA), ZFile("b.dds", "bbb")}),
                           ZDir("sub", {ZDir("deep", {ZFile("x.bin", kX)})}),
                           ZDir("void", {}),
                           ZFile("empty.txt", "")});
}

}  // namespace

class ZpkTest : public FileServerFixture {
 protected:
  const char* ServerClass() const override { return "zzpkfileserver"; }
  void SetUp() override {
    FileServerFixture::SetUp();
    zfs = static_cast<zZpkFileServer*>(fs);
  }
  // Writes an archive into the test folder and returns its path.
  std::string WriteArchive(const std::string& name, const std::string& bytes) {
    std::string path = Dir() + "/" + name;
    EXPECT_TRUE(ztest::WriteFile(path, bytes));
    return path;
  }
  // Writes and mounts the sample archive as data.zpk; members appear under Dir()/data.
  void MountSample() {
    ASSERT_TRUE(zfs->AddZpkFile(WriteArchive("data.zpk", BuildZpk(SampleTree())).c_str()));
    data = Dir() + "/data";
  }
  zZpkFileServer* zfs = nullptr;
  std::string data;
};

TEST_F(ZpkTest, MountReadAndList) {
  MountSample();
  EXPECT_EQ(zfs->GetNumZpkFiles(), 1);

  EXPECT_TRUE(fs->FileExists((data + "/readme.txt").c_str()));
  EXPECT_TRUE(fs->FileExists((data + "/sub/deep/x.bin").c_str()));
  EXPECT_FALSE(fs->FileExists((data + "/tex").c_str()));  // a directory is no file
  EXPECT_FALSE(fs->FileExists((data + "/nope.txt").c_str()));
  EXPECT_TRUE(fs->DirectoryExists((data + "/tex").c_str()));
  EXPECT_TRUE(fs->DirectoryExists(data.c_str()));
  EXPECT_FALSE(fs->DirectoryExists((data + "/readme.txt").c_str()));

  EXPECT_EQ(ReadAll(data + "/readme.txt"), kReadme);
  EXPECT_EQ(ReadAll(data + "/tex/a.dds"), kA);
  EXPECT_EQ(ReadAll(data + "/sub/deep/x.bin"), kX);
  bool opened = false;
  EXPECT_EQ(ReadAll(data + "/empty.txt", "rb", &opened), "");
  EXPECT_TRUE(opened);

  // Listings come in table order with full names built from the root path.
  EXPECT_EQ(ToVector(fs->ListFiles((data + "/tex").c_str())),
            (std::vector<std::string>{data + "/tex/a.dds", data + "/tex/b.dds"}));
  EXPECT_EQ(ToVector(fs->ListFiles(data.c_str())),
            (std::vector<std::string>{data + "/readme.txt", data + "/empty.txt"}));
  EXPECT_EQ(ToVector(fs->ListDirectories(data.c_str())),
            (std::vector<std::string>{data + "/tex", data + "/sub", data + "/void"}));

  // Checksums read members like disk files.
  unsigned int crc = 0;
  ASSERT_TRUE(fs->Checksum((data + "/tex/a.dds").c_str(), crc));
  zCrc crcer;
  EXPECT_EQ(crc, crcer.Checksum(reinterpret_cast<const unsigned char*>(kA.data()), static_cast<unsigned int>(kA.size())));

  // Assigns reach members too.
  fs->SetAssign("pak", Dir().c_str());
  EXPECT_EQ(ReadAll("pak:data/tex/b.dds"), "bbb");
}

TEST_F(ZpkTest, MembersReadLikeFiles) {
  MountSample();
  zFile* f = fs->NewFileObject();
  ASSERT_TRUE(f->Open((data + "/readme.txt").c_str(), "r"));
  EXPECT_TRUE(static_cast<zZpkFile*>(f)->IsZpkFile());
  EXPECT_EQ(f->GetSize(), static_cast<int>(kReadme.size()));
  zFileTime t = f->GetLastWriteTime();
  EXPECT_EQ(t.lowDateTime, 0u);
  EXPECT_EQ(t.highDateTime, 0u);
  char line[64];
  EXPECT_TRUE(f->GetS(line, sizeof(line)));
  EXPECT_STREQ(line, "hello archive");
  EXPECT_TRUE(f->GetS(line, sizeof(line)));
  EXPECT_STREQ(line, "second line");
  EXPECT_FALSE(f->GetS(line, sizeof(line)));
  EXPECT_TRUE(f->Eof());

  // A second member of the same archive, read in turns with the first.
  zFile* g = fs->NewFileObject();
  ASSERT_TRUE(g->Open((data + "/tex/a.dds").c_str(), "rb"));
  f->Seek(0, zFile::START);
  char a[6] = {0}, b[6] = {0};
  EXPECT_EQ(g->Read(a, 5), 5);
  EXPECT_EQ(f->Read(b, 5), 5);
  EXPECT_EQ(std::string(a), kA.substr(0, 5));
  EXPECT_EQ(std::string(b), "hello");
  EXPECT_EQ(g->Read(a, 5), 5);
  EXPECT_EQ(std::string(a), kA.substr(5, 5));
  g->Close();
  g->Release();
  f->Close();
  f->Release();
}

TEST_F(ZpkTest, ReadStopsAtTheMemberEnd) {
  MountSample();
  zFile* f = fs->NewFileObject();
  ASSERT_TRUE(f->Open((data + "/tex/a.dds").c_str(), "rb"));
  char buf[200];
  ASSERT_TRUE(f->Seek(95, zFile::START));
  EXPECT_EQ(f->Read(buf, 100), 5);
  EXPECT_EQ(std::string(buf, 5), kA.substr(95));
  EXPECT_EQ(f->Read(buf, 100), 0);
  EXPECT_TRUE(f->Eof());
  f->Close();
  f->Release();
}

TEST_F(ZpkTest, SeekClampsToTheMember) {
  MountSample();
  struct Case {
    int start;
    int offset;
    zFile::SeekType origin;
    int expected;
  };
  const Case cases[] = {
      {0, -1, zFile::END, 9},     {0, 50, zFile::START, 10},   {2, -5, zFile::CURRENT, 0},
      {4, 3, zFile::CURRENT, 7},  {0, -20, zFile::END, 0},     {3, 0x7fffffff, zFile::CURRENT, 10},
      {5, 0, static_cast<zFile::SeekType>(3), 0},
  };
  zFile* f = fs->NewFileObject();
  ASSERT_TRUE(f->Open((data + "/sub/deep/x.bin").c_str(), "rb"));
  for (const Case& c : cases) {
    f->Seek(c.start, zFile::START);
    EXPECT_TRUE(f->Seek(c.offset, c.origin));
    EXPECT_EQ(f->Tell(), c.expected) << "start " << c.start << " offset " << c.offset << " origin " << c.origin;
  }
  f->Seek(0, zFile::END);
  EXPECT_TRUE(f->Eof());
  f->Close();
  f->Release();
}

TEST_F(ZpkTest, DiskFileWinsOverMember) {
  MountSample();
  ASSERT_EQ(mkdir(data.c_str(), 0777), 0);
  ASSERT_TRUE(ztest::WriteFile(data + "/readme.txt", "from disk"));
  zFile* f = fs->NewFileObject();
  ASSERT_TRUE(f->Open((data + "/readme.txt").c_str(), "rb"));
  EXPECT_FALSE(static_cast<zZpkFile*>(f)->IsZpkFile());
  f->Close();
  f->Release();
  EXPECT_EQ(ReadAll(data + "/readme.txt"), "from disk");
  // Members the disk does not hide still come from the archive.
  EXPECT_EQ(ReadAll(data + "/tex/b.dds"), "bbb");
  // The disk directory and the archive directory of the same path: the disk wins.
  EXPECT_EQ(ToVector(fs->ListFiles(data.c_str())), (std::vector<std::string>{data + "/readme.txt"}));

  // Opening for writing makes a disk file, never a member.
  EXPECT_TRUE(WriteAll(data + "/empty.txt", "written"));
  EXPECT_EQ(ztest::ReadFile(data + "/empty.txt"), "written");
  // Where the disk cannot take the file, writing is refused instead of reaching the archive.
  zFile* w = fs->NewFileObject();
  EXPECT_FALSE(w->Open((data + "/tex/b.dds").c_str(), "wb"));
  EXPECT_FALSE(w->IsOpen());
  w->Release();
}

TEST_F(ZpkTest, CaseRules) {
  MountSample();
  // Below the root path the path is lower-cased before it is compared.
  EXPECT_EQ(ReadAll(data + "/TEX/A.DDS"), kA);
  EXPECT_EQ(ReadAll(Dir() + "/DATA/Tex/B.dds"), "bbb");
  // "." and ".." walk the table; nothing lies above the root.
  EXPECT_EQ(ReadAll(data + "/tex/./../sub/deep/../deep/x.bin"), kX);
  EXPECT_FALSE(fs->FileExists((data + "/../data/readme.txt").c_str()));
  EXPECT_FALSE(fs->FileExists((data + "/readme.txt/x").c_str()));  // below a file

  // The root path itself compares exactly.
  std::string upper = Dir();
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  ASSERT_NE(upper, Dir());
  EXPECT_FALSE(fs->FileExists((upper + "/data/readme.txt").c_str()));
  // ...and must end at a separator: a sibling folder that starts with the same text is not the root path.
  EXPECT_FALSE(fs->FileExists((Dir() + "x/data/readme.txt").c_str()));
  EXPECT_FALSE(fs->FileExists((Dir() + "/other/readme.txt").c_str()));
}

TEST_F(ZpkTest, RootNamedLikeTheArchiveShowsInDiskListings) {
  ZpkEntry root = ZDir("pack.zpk", {ZFile("inner.txt", "inside"), ZDir("d", {})});
  std::string archive = WriteArchive("pack.zpk", BuildZpk(root));
  ASSERT_TRUE(ztest::WriteFile(Dir() + "/plain.txt", "plain"));
  ASSERT_TRUE(zfs->AddZpkFile(archive.c_str()));

  EXPECT_EQ(ReadAll(Dir() + "/pack.zpk/inner.txt"), "inside");
  // The disk entry pack.zpk is shown as the archive's root directory.
  EXPECT_EQ(ToVector(fs->ListDirectories(Dir().c_str())), (std::vector<std::string>{Dir() + "/pack.zpk"}));
  EXPECT_EQ(ToVector(fs->ListFiles(Dir().c_str())), (std::vector<std::string>{Dir() + "/plain.txt"}));
  EXPECT_EQ(ToVector(fs->ListDirectories((Dir() + "/pack.zpk").c_str())),
            (std::vector<std::string>{Dir() + "/pack.zpk/d"}));
}

TEST_F(ZpkTest, ArchiveDirectoryObject) {
  MountSample();
  zDirectory* d = fs->NewDirectoryObject();
  ASSERT_TRUE(d->Open((data + "/void").c_str()));
  EXPECT_TRUE(static_cast<zZpkDirectory*>(d)->IsZpkDir());
  EXPECT_TRUE(d->IsEmpty());
  EXPECT_FALSE(d->SetToFirstEntry());
  d->Close();
  EXPECT_FALSE(d->IsOpen());

  ASSERT_TRUE(d->Open((data + "/sub").c_str()));
  EXPECT_FALSE(d->IsEmpty());
  ASSERT_TRUE(d->SetToFirstEntry());
  EXPECT_EQ(std::string(d->GetEntryName()), data + "/sub/deep");
  EXPECT_EQ(d->GetEntryType(), zDirectory::DIRECTORY);
  EXPECT_FALSE(d->SetToNextEntry());
  // Deleting it while open warns and closes it.
  ClearLog();
  delete d;
  EXPECT_NE(Log().find("Warning: Directory destroyed before closing"), std::string::npos);
}

TEST_F(ZpkTest, MountReplaceAndRemove) {
  std::string archive = WriteArchive("data.zpk", BuildZpk(SampleTree()));
  ASSERT_TRUE(zfs->AddZpkFile(archive.c_str()));
  ASSERT_TRUE(zfs->AddZpkFile(archive.c_str()));
  EXPECT_EQ(zfs->GetNumZpkFiles(), 1);

  // A second archive in another folder; the first mounted wins where both could answer.
  std::string other = ztest::MakeTempDir("zpk2");
  ASSERT_TRUE(ztest::WriteFile(other + "/data.zpk", BuildZpk(ZDir("<noname>", {ZFile("o.txt", "o")}))));
  ASSERT_TRUE(zfs->AddZpkFile((other + "/data.zpk").c_str()));
  EXPECT_EQ(zfs->GetNumZpkFiles(), 2);
  EXPECT_EQ(ReadAll(other + "/data/o.txt"), "o");

  zfs->RemoveZpkFile((Dir() + "/*.zpk").c_str());
  EXPECT_EQ(zfs->GetNumZpkFiles(), 1);
  EXPECT_FALSE(fs->FileExists((Dir() + "/data/readme.txt").c_str()));
  EXPECT_TRUE(fs->FileExists((other + "/data/o.txt").c_str()));

  EXPECT_FALSE(zfs->AddZpkFile((Dir() + "/missing.zpk").c_str()));
  EXPECT_EQ(zfs->GetNumZpkFiles(), 1);
}

TEST_F(ZpkTest, ParseDirectoryMatchesTheExtensionExactly) {
  std::string bytes = BuildZpk(ZDir("<noname>", {ZFile("f.txt", "f")}));
  WriteArchive("a.zpk", bytes);
  WriteArchive("b.ZPK", bytes);
  WriteArchive("c.txt", bytes);
  ASSERT_EQ(mkdir((Dir() + "/d.zpk").c_str(), 0777), 0);  // a directory is skipped
  fs->SetAssign("packs", Dir().c_str());

  ClearLog();
  EXPECT_EQ(zfs->ParseDirectory("packs:", "zpk"), 1);
  EXPECT_NE(Log().find("*** Reading zpk file '" + Dir() + "/a.zpk'"), std::string::npos);
  EXPECT_TRUE(fs->FileExists((Dir() + "/a/f.txt").c_str()));
  EXPECT_FALSE(fs->FileExists((Dir() + "/b/f.txt").c_str()));

  ClearLog();
  EXPECT_EQ(zfs->ParseDirectory((Dir() + "/nowhere").c_str(), "zpk"), 0);
  EXPECT_NE(Log().find("zZpkFileServer::ParseDirectory(): could not open dir '" + Dir() + "/nowhere'"),
            std::string::npos);

  // The script command returns the count.
  zCmdProto* proto = fs->GetClass()->FindCmdByName("parsedirectory");
  ASSERT_NE(proto, nullptr);
  zCmd* cmd = proto->NewCmd();
  cmd->In()->SetS(Dir().c_str());
  cmd->In()->SetS("ZPK");
  fs->Dispatch(cmd);
  EXPECT_EQ(cmd->Out()->GetI(), 1);
  proto->RelCmd(cmd);
  EXPECT_TRUE(fs->FileExists((Dir() + "/b/f.txt").c_str()));
}

TEST_F(ZpkTest, WrongMagicIsRefused) {
  std::string bytes = BuildZpk(SampleTree());
  bytes[0] = 'X';
  std::string archive = WriteArchive("data.zpk", bytes);
  ClearLog();
  EXPECT_FALSE(zfs->AddZpkFile(archive.c_str()));
  EXPECT_NE(Log().find("Error reading header in zpk file '" + archive + "'\n"), std::string::npos);
  EXPECT_EQ(zfs->GetNumZpkFiles(), 0);
}

TEST_F(ZpkTest, TableEndsAtAnyOtherTag) {
  // Another tag inside a directory ends the table there, keeping what was read.
  ZpkBytes b;
  b.Header().Dir("<noname>").File("a.txt", 0, 1).Code("XXXX").Int32(0).File("b.txt", 1, 1);
  b.DataBlock("ab");
  std::string archive = WriteArchive("cut.zpk", b.bytes);
  ASSERT_TRUE(zfs->AddZpkFile(archive.c_str()));
  EXPECT_EQ(ReadAll(Dir() + "/cut/a.txt"), "a");
  EXPECT_FALSE(fs->FileExists((Dir() + "/cut/b.txt").c_str()));

  // A table that ends with the end of the file right after the root's end is complete.
  ZpkBytes e;
  e.Header(0).Dir("<noname>").Dir("sub").DirEnd().DirEnd();
  std::string ended = WriteArchive("ended.zpk", e.bytes);
  ASSERT_TRUE(zfs->AddZpkFile(ended.c_str()));
  EXPECT_TRUE(fs->DirectoryExists((Dir() + "/ended/sub").c_str()));
}

TEST_F(ZpkTest, DirectoriesNestSixteenDeep) {
  ZpkBytes b;
  b.Header();
  std::string path = Dir() + "/deep";
  b.Dir("<noname>");
  for (int i = 1; i < 16; i++) {
    b.Dir("d");
    path += "/d";
  }
  b.File("f", 0, 1);
  for (int i = 0; i < 16; i++) b.DirEnd();
  b.DataBlock("z");
  ASSERT_TRUE(zfs->AddZpkFile(WriteArchive("deep.zpk", b.bytes).c_str()));
  EXPECT_EQ(ReadAll(path + "/f"), "z");
  EXPECT_EQ(ToVector(fs->ListFiles(path.c_str())), (std::vector<std::string>{path + "/f"}));
}

using ZpkDeathTest = ZpkTest;

TEST_F(ZpkDeathTest, WritingToAMemberIsFatal) {
  MountSample();
  zFile* f = fs->NewFileObject();
  ASSERT_TRUE(f->Open((data + "/readme.txt").c_str(), "rb"));
  EXPECT_DEATH(f->Write("x", 1), "zZpkFile: Writing to zpk files not supported!");
  f->Close();
  f->Release();
}
