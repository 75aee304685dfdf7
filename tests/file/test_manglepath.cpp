// Assigns and path mangling.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "common/testenv.h"
#include "file/file_fixture.h"
#include "kernel/zenv.h"
#include "kernel/zfolders.h"

namespace {

struct MangleCase {
  const char* path;
  const char* expected;
};

class ManglePathTest : public FileTest {};

TEST_F(ManglePathTest, ResolvesAssignsAndNormalisesSeparators) {
  ASSERT_TRUE(fs->SetAssign("home", "C:/game/"));
  ASSERT_TRUE(fs->SetAssign("proj", "home:"));
  ASSERT_TRUE(fs->SetAssign("data", "proj:data\\"));
  const MangleCase cases[] = {
      {"proj:data\\x.tga", "C:/game/data/x.tga"},   // proj -> home chain
      {"data:x.tga", "C:/game/data/x.tga"},          // three levels deep
      {"home:", "C:/game"},                          // value alone, trailing '/' dropped
      {"home:a/b/", "C:/game/a/b"},                  // one trailing separator dropped
      {"c:\\temp\\", "c:/temp"},                     // drive letter is no assign
      {":x\\y", ":x/y"},                             // colon at index 0
      {"a\\b\\", "a/b"},                             // no colon: separators only
      {"a/b//", "a/b/"},                             // only one trailing separator goes
      {"/data/x:y/z", "/data/x:y/z"},                // colon after a slash is part of a path
      {"dir\\name:v", "dir/name:v"},                 // same with a backslash
      {"/", "/"},                                    // the root folder stays
      {"", ""},
  };
  for (const MangleCase& c : cases) {
    EXPECT_STREQ(fs->ManglePath(c.path).Get(), c.expected) << "path: " << c.path;
  }
}

TEST_F(ManglePathTest, ValueEndingInAssignIsResolvedInTurn) {
  // "proj" holding the bare text "home:" (as an environment object may) works too.
  ASSERT_TRUE(fs->SetAssign("home", "/srv/game"));
  zEnv* proj = static_cast<zEnv*>(ks->New("zenv", "/sys/share/assigns/proj"));
  proj->SetS("home:");
  EXPECT_STREQ(fs->ManglePath("proj:data\\x.tga").Get(), "/srv/game/data/x.tga");
}

TEST_F(ManglePathTest, UndefinedAssignGivesEmptyPathAndNamesIt) {
  ClearLog();
  EXPECT_STREQ(fs->ManglePath("nope:x").Get(), "");
  EXPECT_NE(Log().find("Assign 'nope' not defined!"), std::string::npos) << Log();
  EXPECT_EQ(fs->GetAssign("nope"), nullptr);
  // Navigation names are no assigns even though the hierarchy knows them.
  EXPECT_EQ(fs->GetAssign(".."), nullptr);
  EXPECT_STREQ(fs->ManglePath("..:x").Get(), "");
}

TEST_F(ManglePathTest, AssignCycleStopsAndIsLogged) {
  ASSERT_TRUE(fs->SetAssign("ping", "pong:a"));
  ASSERT_TRUE(fs->SetAssign("pong", "ping:b"));
  ASSERT_TRUE(fs->SetAssign("self", "self:"));
  ClearLog();
  EXPECT_STREQ(fs->ManglePath("ping:x.txt").Get(), "");
  EXPECT_NE(Log().find("a cycle?"), std::string::npos) << Log();
  EXPECT_STREQ(fs->ManglePath("self:x").Get(), "");
  EXPECT_FALSE(fs->FileExists("ping:x.txt"));
}

TEST_F(ManglePathTest, LongLegalChainResolves) {
  // A chain exactly as deep as the limit still resolves.
  ASSERT_TRUE(fs->SetAssign("a0", "/base"));
  for (int i = 1; i < zFileServer2::MaxAssignDepth; i++) {
    std::string prev = "a" + std::to_string(i - 1) + ":";
    ASSERT_TRUE(fs->SetAssign(("a" + std::to_string(i)).c_str(), prev.c_str()));
  }
  std::string top = "a" + std::to_string(zFileServer2::MaxAssignDepth - 1) + ":f";
  EXPECT_STREQ(fs->ManglePath(top.c_str()).Get(), "/base/f");
}

TEST_F(ManglePathTest, SetAssignStoresOneTrailingSlash) {
  const MangleCase cases[] = {
      {"C:\\dir\\", "C:\\dir/"},
      {"C:/dir", "C:/dir/"},
      {"C:/dir/", "C:/dir/"},
      {"", "/"},
  };
  for (const MangleCase& c : cases) {
    ASSERT_TRUE(fs->SetAssign("data", c.path));
    EXPECT_STREQ(fs->GetAssign("data"), c.expected) << "value: " << c.path;
  }
  // The assign is one "zenv" object that the second call updated.
  zRoot* obj = ks->Lookup("/sys/share/assigns/data");
  ASSERT_NE(obj, nullptr);
  EXPECT_TRUE(obj->IsA("zenv"));
}

TEST_F(ManglePathTest, SetAssignRefusesNamesThatAreNoPlainNames) {
  const char* bad[] = {"", "a/b", "a\\b", "x:y", ".", ".."};
  for (const char* name : bad) {
    EXPECT_FALSE(fs->SetAssign(name, "/tmp")) << "name: " << name;
  }
  EXPECT_EQ(ks->Lookup("/sys/share/assigns/a"), nullptr);
  // An object under the assigns that holds no string is not overwritten.
  zEnv* number = static_cast<zEnv*>(ks->New("zenv", "/sys/share/assigns/number"));
  number->SetI(3);
  EXPECT_FALSE(fs->SetAssign("number", "/tmp"));
  EXPECT_EQ(number->GetI(), 3);
  EXPECT_EQ(fs->GetAssign("number"), nullptr);
}

TEST_F(ManglePathTest, StandardAssigns) {
  std::string exe = z_executable_path();
  ASSERT_FALSE(exe.empty());
  std::string bin = exe.substr(0, exe.rfind('/') + 1);
  EXPECT_STREQ(fs->GetAssign("bin"), bin.c_str());
  EXPECT_STREQ(fs->GetAssign("home"), zFileServer2::HomeFromExecutable(exe.c_str()).Get());
  // The test environment points the documents and temporary folders into its own tree.
  EXPECT_EQ(std::string(fs->GetAssign("user")), std::string(std::getenv("XDG_DOCUMENTS_DIR")) + "/");
  EXPECT_EQ(std::string(fs->GetAssign("temp")), std::string(std::getenv("TMPDIR")) + "/");
}

TEST(HomeFromExecutable, PlatformFolderGoesTwoLevelsUp) {
  const MangleCase cases[] = {
      {"D:/x/bin/WIN32D/app.exe", "D:/x/"},
      {"C:\\game\\bin\\win32\\app.exe", "C:/game/"},
      {"D:/tools/app.exe", "D:/tools/"},
      {"/opt/jovar/bin/jovar", "/opt/jovar/bin/"},
      {"/opt/win32x/jovar", "/opt/win32x/"},
      {"/win32/jovar", "/"},
      {"/opt/jovar/bin/linux/jovar", "/opt/jovar/"},
      {"/home/u/build/run/bin/Linux/jovar", "/home/u/build/run/"},
      {"/opt/linuxx/jovar", "/opt/linuxx/"},
  };
  for (const MangleCase& c : cases) {
    EXPECT_STREQ(zFileServer2::HomeFromExecutable(c.path).Get(), c.expected) << c.path;
  }
}

// Sets an environment variable for one scope and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name(name) {
    const char* old = std::getenv(name);
    if (old) {
      had = true;
      saved = old;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had) {
      setenv(name, saved.c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  const char* name;
  bool had = false;
  std::string saved;
};

TEST(Folders, DocumentsFromUserDirsFile) {
  std::string config = ztest::MakeTempDir("config");
  ASSERT_TRUE(ztest::WriteFile(config + "/user-dirs.dirs",
                               "# written by a test\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                               "XDG_DOCUMENTS_DIR=\"$HOME/My Papers\"\n"));
  ScopedEnv docs("XDG_DOCUMENTS_DIR", nullptr);
  ScopedEnv cfg("XDG_CONFIG_HOME", config.c_str());
  std::string expected = z_home_dir() + "/My Papers";
  EXPECT_EQ(z_documents_dir(), expected);
  EXPECT_TRUE(ztest::WriteFile(expected + "/probe", "x"));  // the folder was created
}

TEST(Folders, DocumentsFallBackToHome) {
  std::string config = ztest::MakeTempDir("emptyconfig");
  ScopedEnv docs("XDG_DOCUMENTS_DIR", nullptr);
  ScopedEnv cfg("XDG_CONFIG_HOME", config.c_str());
  EXPECT_EQ(z_documents_dir(), z_home_dir());
}

TEST(Folders, MissingHomeUsesPasswordDatabase) {
  ScopedEnv home("HOME", nullptr);
  std::string dir = z_home_dir();
  EXPECT_FALSE(dir.empty());
  EXPECT_EQ(dir[0], '/');
}

TEST(Folders, TempFolder) {
  {
    ScopedEnv tmp("TMPDIR", "/var/tmp/");
    EXPECT_EQ(z_temp_dir(), "/var/tmp");
  }
  {
    ScopedEnv tmp("TMPDIR", nullptr);
    EXPECT_EQ(z_temp_dir(), "/tmp");
  }
}

}  // namespace
