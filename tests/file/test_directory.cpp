// Directory objects and listings.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/testenv.h"
#include "file/file_fixture.h"
#include "kernel/zdirectory.h"

namespace {

// Adds a builder for a small tree whose entries are created out of name order, so the tests can
// check that listings sort them.
class DirectoryTest : public FileTest {
 protected:
  // A folder with files and subfolders made in an unsorted order.
  std::string MakeTree() {
    // The tree holds b.txt then a.txt, a dot file, folders zdir then c, and a link to c; the
    // expected lists below rely on exactly these six entries.
    std::string root = Dir() + "/tree";
    mkdir(root.c_str(), 0700);
    EXPECT_TRUE(ztest::WriteFile(root + "/b.txt", "b"));
    EXPECT_TRUE(ztest::WriteFile(root + "/a.txt", "a"));
    EXPECT_TRUE(ztest::WriteFile(root + "/.hidden", "h"));
    mkdir((root + "/zdir").c_str(), 0700);
    mkdir((root + "/c").c_str(), 0700);
    EXPECT_EQ(symlink("c", (root + "/link").c_str()), 0);  // a link to a folder is a folder
    return root;
  }
  // Copies each zString into a std::string so gtest can compare whole listings and print them on
  // failure.
  static std::vector<std::string> Names(const zArray<zString>& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Size(); i++) out.push_back(list[i].Get());
    return out;
  }
};

TEST_F(DirectoryTest, WalksEntriesSortedWithFullPaths) {
  std::string root = MakeTree();
  zDirectory* dir = fs->NewDirectoryObject();
  ASSERT_TRUE(dir->Open((root + "/").c_str()));  // trailing separator is dropped
  EXPECT_TRUE(dir->IsOpen());
  EXPECT_FALSE(dir->IsEmpty());
  std::vector<std::pair<std::string, zDirectory::EntryType>> seen;
  // The first entry becomes current here, which is why the loop below is a do-while: the body must
  // run before the first SetToNextEntry.
  ASSERT_TRUE(dir->SetToFirstEntry());
  do {
    seen.emplace_back(dir->GetEntryName(), dir->GetEntryType());
  } while (dir->SetToNextEntry());
  EXPECT_FALSE(dir->SetToNextEntry());  // stays at the end
  dir->Close();
  EXPECT_FALSE(dir->IsOpen());
  delete dir;

  std::vector<std::pair<std::string, zDirectory::EntryType>> expected = {
      {root + "/.hidden", zDirectory::FILE}, {root + "/a.txt", zDirectory::FILE},
      {root + "/b.txt", zDirectory::FILE},   {root + "/c", zDirectory::DIRECTORY},
      {root + "/link", zDirectory::DIRECTORY}, {root + "/zdir", zDirectory::DIRECTORY},
  };
  // The order is by name: '.' sorts before letters, so .hidden comes first, and the link sits
  // between c and zdir with the folder type of its target.
  EXPECT_EQ(seen, expected);
}

TEST_F(DirectoryTest, ListFilesAndDirectoriesThroughAssign) {
  std::string root = MakeTree();
  ASSERT_TRUE(fs->SetAssign("tree", root.c_str()));
  // ListFiles and ListDirectories split the same folder by entry type, and each name comes back as
  // a full path with the assign resolved.
  EXPECT_EQ(Names(fs->ListFiles("tree:")),
            (std::vector<std::string>{root + "/.hidden", root + "/a.txt", root + "/b.txt"}));
  EXPECT_EQ(Names(fs->ListDirectories("tree:")),
            (std::vector<std::string>{root + "/c", root + "/link", root + "/zdir"}));
  // A path naming a file, a missing path and an empty path all give an empty list rather than
  // failing.
  EXPECT_TRUE(fs->ListFiles("tree:a.txt").Empty());  // a file is no directory
  EXPECT_TRUE(fs->ListFiles((root + "/missing").c_str()).Empty());
  EXPECT_TRUE(fs->ListDirectories("").Empty());
}

TEST_F(DirectoryTest, EmptyDirectory) {
  std::string empty = Dir() + "/empty";
  mkdir(empty.c_str(), 0700);
  zDirectory* dir = fs->NewDirectoryObject();
  ASSERT_TRUE(dir->Open(empty.c_str()));
  EXPECT_TRUE(dir->IsEmpty());
  // With no entries, neither moving to the first nor to the next entry succeeds.
  EXPECT_FALSE(dir->SetToFirstEntry());
  EXPECT_FALSE(dir->SetToNextEntry());
  dir->Close();
  // A failed Open leaves the object closed, so the delete below raises no warning.
  EXPECT_FALSE(dir->Open((Dir() + "/nothere").c_str()));
  EXPECT_FALSE(dir->IsOpen());
  delete dir;
  EXPECT_TRUE(fs->ListFiles(empty.c_str()).Empty());
}

TEST_F(DirectoryTest, RootFolderEntriesHaveOneSeparator) {
  zDirectory* dir = fs->NewDirectoryObject();
  ASSERT_TRUE(dir->Open("/"));
  ASSERT_TRUE(dir->SetToFirstEntry());
  std::string name = dir->GetEntryName();
  // Joining "/" with an entry name must not double the separator: the name starts with exactly one
  // slash.
  EXPECT_EQ(name[0], '/');
  EXPECT_NE(name[1], '/');
  dir->Close();
  delete dir;
}

TEST_F(DirectoryTest, DeletingOpenDirectoryWarnsAndCloses) {
  zDirectory* dir = fs->NewDirectoryObject();
  ASSERT_TRUE(dir->Open(Dir().c_str()));
  // Clearing first means the check below sees only what the delete printed.
  ClearLog();
  delete dir;
  EXPECT_NE(Log().find("Warning: Directory destroyed before closing"), std::string::npos);
}

TEST_F(DirectoryTest, ExistenceChecks) {
  std::string file = Dir() + "/f.txt";
  ASSERT_TRUE(ztest::WriteFile(file, "x"));
  EXPECT_TRUE(fs->FileExists(file.c_str()));
  // FileExists is false for a folder and DirectoryExists is false for a file; an empty path and an
  // undefined assign are false for both.
  EXPECT_FALSE(fs->FileExists(Dir().c_str()));
  EXPECT_FALSE(fs->FileExists(""));
  EXPECT_FALSE(fs->FileExists((Dir() + "/g.txt").c_str()));
  EXPECT_TRUE(fs->DirectoryExists(Dir().c_str()));
  EXPECT_FALSE(fs->DirectoryExists(file.c_str()));
  EXPECT_FALSE(fs->DirectoryExists(""));
  EXPECT_FALSE(fs->DirectoryExists("nope:"));
}

}  // namespace
