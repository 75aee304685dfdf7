// The log handlers: the base handler's state, the default handler's line
// buffer and the application handler's log file.
#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/applog.h"
#include "common/testenv.h"
#include "kernel/zdefaultloghandler.h"
#include "kernel/zwin32loghandler.h"
#include "util/zlinebuffer.h"

namespace {

enum Op { kPrint, kMessage, kError, kDebug };

// Calls one of a handler's va_list operations with printf-style arguments.
void Call(zLogHandler& h, Op op, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  switch (op) {
    case kPrint:
      h.Print(fmt, args);
      break;
    case kMessage:
      h.Message(fmt, args);
      break;
    case kError:
      h.Error(fmt, args);
      break;
    case kDebug:
      h.OutputDebug(fmt, args);
      break;
  }
  va_end(args);
}

// The line buffer's lines from the oldest to the newest, joined by '\n'.
std::string AllLines(const zLineBuffer* lb) {
  std::string all;
  int l = lb->GetHeadLine();
  while (true) {
    all += lb->GetLine(l);
    if (l == lb->GetTailLine()) break;
    all += "\n";
    l = lb->GetNextLine(l);
  }
  return all;
}

// Total number of characters kept in the line buffer.
size_t CharsKept(const zLineBuffer* lb) {
  size_t n = 0;
  for (int l = 0; l < Z_NUM_LINES; l++) n += strlen(lb->GetLine(l));
  return n;
}

// Points XDG_STATE_HOME (and HOME) at fresh folders for one test.
class StateFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    savedState = getenv("XDG_STATE_HOME");
    savedHome = getenv("HOME");
    stateDir = ztest::MakeTempDir("state");
    setenv("XDG_STATE_HOME", stateDir.c_str(), 1);
  }
  void TearDown() override {
    setenv("XDG_STATE_HOME", savedState.c_str(), 1);
    setenv("HOME", savedHome.c_str(), 1);
  }
  std::string LogPath() const { return stateDir + "/Quillmark/Zolvan2/jovar.log"; }
  // What this process wrote to the log file.
  std::string MyLog() const { return ztest::ProcessLog(ztest::ReadFile(LogPath()), long(getpid())); }

  std::string savedState, savedHome, stateDir;
};

}  // namespace

TEST(LogHandler, BaseOpensClosesAndDropsOutput) {
  zLogHandler h;
  EXPECT_FALSE(h.IsOpen());
  EXPECT_TRUE(h.Open());
  EXPECT_TRUE(h.IsOpen());
  testing::internal::CaptureStdout();
  Call(h, kPrint, "x");
  Call(h, kError, "y");
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_EQ(nullptr, h.GetLineBuffer());
  h.Close();
  EXPECT_FALSE(h.IsOpen());
}

TEST(LogHandlerDeathTest, BaseOpenTwiceAndCloseUnopenedAssert) {
  EXPECT_DEATH(
      {
        zLogHandler h;
        h.Open();
        h.Open();
      },
      ZTEST_ASSERT_BANNER "\nexpression: !this->isOpen\n");
  EXPECT_DEATH(
      {
        zLogHandler h;
        h.Close();
      },
      ZTEST_ASSERT_BANNER "\nexpression: this->isOpen\n");
}

TEST(DefaultLogHandler, PrintGoesToStdoutAndLineBuffer) {
  zDefaultLogHandler h;
  h.Open();
  testing::internal::CaptureStdout();
  Call(h, kPrint, "first %d\n", 1);
  Call(h, kMessage, "second\nthird");
  Call(h, kDebug, " end\n");
  fflush(stdout);
  EXPECT_EQ("first 1\nsecond\nthird end\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ("first 1\nsecond\nthird end\n", AllLines(h.GetLineBuffer()));
  h.Close();
}

TEST(DefaultLogHandler, ErrorAlsoReachesStderr) {
  zDefaultLogHandler h;
  h.Open();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Call(h, kError, "broken %s\n", "pipe");
  EXPECT_EQ("broken pipe\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ("broken pipe\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ("broken pipe\n", AllLines(h.GetLineBuffer()));
  h.Close();
}

// A long result is cut to 2047 characters in the line buffer.
TEST(DefaultLogHandler, LineBufferKeeps2047CharactersOfALongResult) {
  zDefaultLogHandler h;
  h.Open();
  std::string big(3000, 'a');
  testing::internal::CaptureStdout();
  Call(h, kPrint, "%s", big.c_str());
  EXPECT_EQ(3000u, testing::internal::GetCapturedStdout().size());
  EXPECT_EQ(2047u, CharsKept(h.GetLineBuffer()));
  h.Close();
}

TEST(DefaultLogHandlerDeathTest, FormatTextOf1024CharactersAsserts) {
  std::string fmt(1024, 'f');
  EXPECT_DEATH(
      {
        zDefaultLogHandler h;
        Call(h, kPrint, fmt.c_str());
      },
      ZTEST_ASSERT_BANNER "\nexpression: strlen\\(msg\\) < 1024\n");
}

TEST(DefaultLogHandler, FormatTextOf1023CharactersIsAccepted) {
  std::string fmt(1023, 'f');
  zDefaultLogHandler h;
  testing::internal::CaptureStdout();
  Call(h, kPrint, fmt.c_str());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(1023u, CharsKept(h.GetLineBuffer()));
}

TEST_F(StateFolderTest, LogFileIsPrivateAndHoldsThePrintedText) {
  zWin32LogHandler h("jovar");
  EXPECT_STREQ("Quillmark/Zolvan2", h.GetVendorPath());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(h.Open());
  EXPECT_EQ(LogPath(), h.GetLogFilePath());
  ASSERT_TRUE(h.IsLogFileOpen());
  struct stat st;
  ASSERT_EQ(0, stat(LogPath().c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  Call(h, kPrint, "hello %d\n", 5);
  Call(h, kDebug, "dbg\n");
  // Nothing goes to standard output; debug output goes to standard error.
  EXPECT_EQ("dbg\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_EQ("hello 5\ndbg\n", MyLog());
  // On disk every line is marked with the process, after the line that opens the run.
  const std::string pid = "[" + std::to_string(getpid()) + "] ";
  const std::string file = ztest::ReadFile(LogPath());
  EXPECT_EQ(0u, file.find(pid + "jovar log opened ")) << file;
  EXPECT_NE(std::string::npos, file.find("\n" + pid + "hello 5\n" + pid + "dbg\n")) << file;
  EXPECT_EQ("hello 5\ndbg\n", AllLines(h.GetLineBuffer()));
  h.Close();
  EXPECT_FALSE(h.IsOpen());
  EXPECT_FALSE(h.IsLogFileOpen());
}

// Opening appends: an earlier run's lines stay, and the mode is made private.
TEST_F(StateFolderTest, ReopenAppendsAndTightensTheMode) {
  std::string dir = stateDir + "/Quillmark/Zolvan2";
  ASSERT_EQ(0, system(("mkdir -p '" + dir + "'").c_str()));
  ASSERT_TRUE(ztest::WriteFile(LogPath(), "[1] old contents\n"));
  chmod(LogPath().c_str(), 0644);
  {
    zWin32LogHandler h("jovar");
    ASSERT_TRUE(h.Open());
    Call(h, kPrint, "run 1\n");
    h.Close();
    ASSERT_TRUE(h.Open());
    Call(h, kPrint, "run 2\n");
  }  // the destructor closes an open handler
  EXPECT_EQ(0u, ztest::ReadFile(LogPath()).find("[1] old contents\n"));
  EXPECT_EQ("run 1\nrun 2\n", MyLog());
  struct stat st;
  ASSERT_EQ(0, stat(LogPath().c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
}

// The log file gets at most 1023 characters of a message, the line buffer 2047. A cut message still ends its
// line: the next one starts a line of its own, with its process mark.
TEST_F(StateFolderTest, LongResultIsCutIn1023InFileAnd2047InLineBuffer) {
  zWin32LogHandler h("jovar");
  ASSERT_TRUE(h.Open());
  std::string big(3000, 'z');
  Call(h, kPrint, "%s", big.c_str());
  EXPECT_EQ(2047u, CharsKept(h.GetLineBuffer()));
  Call(h, kPrint, "%s\n", std::string(1500, 'y').c_str());
  Call(h, kPrint, "%s\n", std::string(1022, 'x').c_str());
  Call(h, kPrint, "AFTER\n");
  const std::string lines = std::string(1023, 'z') + "\n" + std::string(1023, 'y') + "\n" +
                            std::string(1022, 'x') + "\n" + "AFTER\n";
  EXPECT_EQ(lines, MyLog());
  const std::string pid = "[" + std::to_string(getpid()) + "] ";
  EXPECT_NE(std::string::npos, ztest::ReadFile(LogPath()).find("\n" + pid + "AFTER\n"));
  h.Close();
}

TEST_F(StateFolderTest, FolderChoice) {
  struct Case {
    const char* xdg;     // XDG_STATE_HOME; "@" is the test's state folder, "" unsets it
    const char* vendor;  // null for the default
    const char* app;
    std::string expected;  // below the test's folder
  } cases[] = {
      {"@", nullptr, "jovar", "/Quillmark/Zolvan2/jovar.log"},
      {"@", "Acme/Tools", "viewer", "/Acme/Tools/viewer.log"},
      {"relative/state", nullptr, "jovar", "/home/.local/state/Quillmark/Zolvan2/jovar.log"},
      {"", nullptr, "jovar", "/home/.local/state/Quillmark/Zolvan2/jovar.log"},
  };
  for (const Case& c : cases) {
    std::string base = ztest::MakeTempDir("fc");
    std::string xdg = c.xdg;
    if (xdg == "@") {
      setenv("XDG_STATE_HOME", base.c_str(), 1);
    } else if (xdg.empty()) {
      unsetenv("XDG_STATE_HOME");
    } else {
      setenv("XDG_STATE_HOME", c.xdg, 1);
    }
    setenv("HOME", (base + "/home").c_str(), 1);
    zWin32LogHandler h(c.app, c.vendor);
    ASSERT_TRUE(h.Open());
    EXPECT_EQ(base + c.expected, h.GetLogFilePath()) << c.xdg;
    EXPECT_TRUE(h.IsLogFileOpen()) << c.xdg;
    Call(h, kPrint, "x");
    h.Close();
    EXPECT_EQ("x", ztest::ProcessLog(ztest::ReadFile(base + c.expected), long(getpid()))) << c.xdg;
  }
}

// A log file that cannot be created is not an error: output still reaches
// the line buffer, and closing the handler stays safe.
// Standard error says once why there is no log file.
TEST_F(StateFolderTest, UncreatableLogFileLeavesOnlyTheLineBuffer) {
  ASSERT_TRUE(ztest::WriteFile(stateDir + "/Quillmark", "a file where the folder should be"));
  zWin32LogHandler h("jovar");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(h.Open());
  EXPECT_FALSE(h.IsLogFileOpen());
  Call(h, kPrint, "still kept\n");
  Call(h, kPrint, "and this\n");
  h.Close();
  ASSERT_TRUE(h.Open());
  Call(h, kPrint, "after reopening\n");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ("jovar: no log file: cannot create the folder '" + stateDir +
                "/Quillmark/Zolvan2': Not a directory; the log is kept only for the console\n",
            err);
  EXPECT_EQ("still kept\nand this\nafter reopening\n", AllLines(h.GetLineBuffer()));
  h.Close();
  EXPECT_FALSE(h.IsOpen());
}

// Two processes of the application write the same log: each keeps every
// line it wrote, whichever opened the file first.
TEST_F(StateFolderTest, TwoProcessesKeepTheirLines) {
  const int kLines = 300;
  zWin32LogHandler mine("jovar");
  ASSERT_TRUE(mine.Open());
  Call(mine, kPrint, "first of the parent\n");
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    zWin32LogHandler h("jovar");
    h.Open();
    for (int i = 0; i < kLines; i++) Call(h, kPrint, "child line %d\n", i);
    h.Close();
    _exit(0);
  }
  for (int i = 0; i < kLines; i++) Call(mine, kPrint, "parent line %d\n", i);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  mine.Close();
  const std::string file = ztest::ReadFile(LogPath());
  std::string parent = "first of the parent\n", kid;
  for (int i = 0; i < kLines; i++) {
    parent += "parent line " + std::to_string(i) + "\n";
    kid += "child line " + std::to_string(i) + "\n";
  }
  EXPECT_TRUE(parent == ztest::ProcessLog(file, long(getpid()))) << file;
  EXPECT_TRUE(kid == ztest::ProcessLog(file, long(child))) << file;
}

// The file is kept below its cap: a full file becomes "jovar.log.1" and a
// new one starts, so the newest lines are always there and nothing else grows.
TEST_F(StateFolderTest, AFullLogFileIsRotatedOnce) {
  zWin32LogHandler h("jovar");
  EXPECT_EQ(8 * 1024 * 1024, h.GetMaxFileSize());
  h.SetMaxFileSize(10);
  EXPECT_EQ(zWin32LogHandler::MinMaxFileSize, h.GetMaxFileSize());
  h.SetMaxFileSize(8192);
  ASSERT_TRUE(h.Open());
  const int kLines = 2000;  // about 90 kB with the prefixes
  for (int i = 0; i < kLines; i++) Call(h, kPrint, "line %04d of the flood .....................\n", i);
  h.Close();
  const std::string current = ztest::ReadFile(LogPath());
  const std::string older = ztest::ReadFile(LogPath() + ".1");
  EXPECT_LE(current.size(), 8192u);
  EXPECT_LE(older.size(), 8192u);
  EXPECT_GT(older.size(), 8192u - 200u) << "rotated only when full";
  EXPECT_EQ((std::vector<std::string>{"jovar.log", "jovar.log.1"}), ztest::ListDir(stateDir + "/Quillmark/Zolvan2"));
  // The two files hold the newest lines without a gap, the last one included.
  const std::string kept = ztest::ProcessLog(older + current, long(getpid()));
  std::string tail;
  for (int i = kLines - 1; i >= 0 && tail.size() < kept.size(); i--) {
    char line[64];
    snprintf(line, sizeof(line), "line %04d of the flood .....................\n", i);
    tail = line + tail;
  }
  EXPECT_TRUE(tail == kept) << kept;
}

// Processes rotating the same file at once keep it at the cap too.
TEST_F(StateFolderTest, ProcessesRotatingTogetherKeepTheCap) {
  std::vector<pid_t> children;
  for (int c = 0; c < 3; c++) {
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
      zWin32LogHandler h("jovar");
      h.SetMaxFileSize(16384);
      h.Open();
      for (int i = 0; i < 3000; i++) Call(h, kPrint, "process %d line %d\n", c, i);
      h.Close();
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // A line another process writes between the size check and the write may go over by that line.
  const size_t slack = 3 * 64;
  EXPECT_LE(ztest::ReadFile(LogPath()).size(), 16384u + slack);
  EXPECT_LE(ztest::ReadFile(LogPath() + ".1").size(), 16384u + slack);
  EXPECT_EQ((std::vector<std::string>{"jovar.log", "jovar.log.1"}), ztest::ListDir(stateDir + "/Quillmark/Zolvan2"));
}

// A symbolic link planted at the log's place is not followed.
TEST_F(StateFolderTest, SymlinkAtTheLogPathIsNotFollowed) {
  std::string dir = stateDir + "/Quillmark/Zolvan2";
  ASSERT_EQ(0, system(("mkdir -p '" + dir + "'").c_str()));
  std::string victim = stateDir + "/victim";
  ASSERT_TRUE(ztest::WriteFile(victim, "precious\n"));
  ASSERT_EQ(0, symlink(victim.c_str(), LogPath().c_str()));
  zWin32LogHandler h("jovar");
  ASSERT_TRUE(h.Open());
  EXPECT_FALSE(h.IsLogFileOpen());
  Call(h, kPrint, "overwrite?\n");
  h.Close();
  EXPECT_EQ("precious\n", ztest::ReadFile(victim));
}

TEST_F(StateFolderTest, MessageIsLoggedAndShownOnStderr) {
  zWin32LogHandler h("jovar");
  ASSERT_TRUE(h.Open());
  testing::internal::CaptureStderr();
  Call(h, kMessage, "level %d loaded", 3);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ("jovar message: level 3 loaded\n", err);
  EXPECT_EQ("level 3 loaded", MyLog());
  h.Close();
}

// Error logs the text, shows it, and takes the handler down with the file
// complete on disk; the handler stays safe to destroy afterwards.
TEST_F(StateFolderTest, ErrorLogsShowsAndTakesTheHandlerDown) {
  auto* h = new zWin32LogHandler("jovar");
  ASSERT_TRUE(h->Open());
  Call(*h, kPrint, "working\n");
  testing::internal::CaptureStderr();
  Call(*h, kError, "out of %s\n", "memory");
  EXPECT_EQ("jovar error: out of memory\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ("working\nout of memory\n", MyLog());
  EXPECT_FALSE(h->IsOpen());
  EXPECT_FALSE(h->IsLogFileOpen());
  delete h;
}

// Text from outside (a garbage file's words in a message) reaches the log file and standard error with its
// unsafe bytes escaped; the console's line buffer keeps it as it is.
TEST_F(StateFolderTest, UnsafeBytesReachTheFileAndStandardErrorEscaped) {
  struct Case {
    Op op;
    const char* what;
    const char* shown;  // what standard error shows ("" for nothing)
  };
  const char* const word = "\x1b]0;owned\x07\xff\xc3\xbc";
  const std::string escaped = "\\x1b]0;owned\\x07\\xff\xc3\xbc";
  for (const Case& c : {Case{kPrint, "print", ""}, Case{kMessage, "message", "jovar message: "},
                        Case{kDebug, "debug", ""}, Case{kError, "error", "jovar error: "}}) {
    SCOPED_TRACE(c.what);
    zWin32LogHandler h("jovar");
    ASSERT_TRUE(h.Open());
    testing::internal::CaptureStderr();
    Call(h, c.op, "Unknown keyword %s in file %s\n", word, "x.zanim2");
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "Unknown keyword " + escaped + " in file x.zanim2\n";
    // The file holds the runs of every case so far: this one's line is its end.
    const std::string log = MyLog();
    ASSERT_GE(log.size(), line.size()) << log;
    EXPECT_EQ(line, log.substr(log.size() - line.size()));
    EXPECT_EQ(std::string::npos, ztest::ReadFile(LogPath()).find('\x1b'));
    EXPECT_EQ(c.op == kPrint ? std::string() : c.shown + line, err);
    if (c.op != kError) {
      EXPECT_EQ("Unknown keyword " + std::string(word) + " in file x.zanim2\n", AllLines(h.GetLineBuffer()));
      h.Close();
    }
  }
}

TEST_F(StateFolderTest, OpenTwiceAssertsOnTheLogFile) {
  std::string dir = stateDir;
  EXPECT_DEATH(
      {
        setenv("XDG_STATE_HOME", dir.c_str(), 1);
        zWin32LogHandler h("jovar");
        h.Open();
        h.Open();
      },
      ZTEST_ASSERT_BANNER "\nexpression: 0 == this->logFile\n");
}
