// The application's command line: the splitter, the options and their
// defaults, the window title and display mode, the help text and the
// refused values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jovarmain.h"
#include "zcmdlineargs.h"

namespace {

// Copies every entry the splitter made, entry 0 included, so each table row states the whole argv;
// a null line is handed straight to zCmdLineArgs.
std::vector<std::string> Split(const char* line) {
  zCmdLineArgs args(line);
  std::vector<std::string> out;
  for (int i = 0; i < args.argc; i++) out.emplace_back(args.argv[i]);
  return out;
}

// One input line and the complete list of entries expected from it, starting with the "invalid"
// placeholder that every row shows in entry 0.
struct SplitCase {
  const char* line;
  std::vector<std::string> entries;
};

TEST(CmdLineArgsTest, SplitsTheLineAsTheTableSays) {
  const std::vector<SplitCase> cases = {
      {"", {"invalid"}},
      {nullptr, {"invalid"}},
      {"-w 800", {"invalid", "-w", "800"}},
      {"  -w\t800", {"invalid", "-w", "800"}},
      {"-startup \"my scripts/s.tcl\" -x 3", {"invalid", "-startup", "my scripts/s.tcl", "-x", "3"}},
      {"a \"\" b", {"invalid", "a", "", "b"}},
      // One blank after the last token ends the scan; more blanks leave one empty entry.
      {"-w 800 ", {"invalid", "-w", "800"}},
      {"-w 800   ", {"invalid", "-w", "800", ""}},
      {"-w 800\t\t", {"invalid", "-w", "800", ""}},
      // An opening quote without a closing one: the token starts behind it.
      {"-view \"open end", {"invalid", "-view", "open", "end"}},
      {"\"a b\"c", {"invalid", "a b", "c"}},
      {"a\r\nb", {"invalid", "a", "", "b"}},
  };
  // Inserting a null char pointer into a stream is undefined, so the null row is labelled "(null)"
  // instead.
  for (const SplitCase& c : cases) EXPECT_EQ(c.entries, Split(c.line)) << (c.line ? c.line : "(null)");
}

// Seventy tokens go in, but only 64 entries come out: the placeholder plus t0 to t62, so the
// splitter stops at its limit rather than failing.
TEST(CmdLineArgsTest, KeepsTheFirst63TokensOfALongerLine) {
  std::string line;
  // Each token is followed by exactly one blank, which the table shows adds no empty trailing
  // entry, so the count reflects the cap alone.
  for (int i = 0; i < 70; i++) line += "t" + std::to_string(i) + " ";
  const std::vector<std::string> e = Split(line.c_str());
  ASSERT_EQ(64u, e.size());
  EXPECT_EQ("invalid", e[0]);
  EXPECT_EQ("t0", e[1]);
  EXPECT_EQ("t62", e[63]);
}

// "-x" appears at entries 1 and 4; FindArg gives the first one, and a value is whatever token
// follows, even another option, while an option with nothing after it falls back to the default.
TEST(CmdLineArgsTest, ReadsValuesBehindTheirOptions) {
  zCmdLineArgs args("-x -w 800 -x 5 -y");
  EXPECT_EQ(1, args.FindArg("-x"));
  EXPECT_EQ(0, args.FindArg("invalid")) << "entry 0 is no option";
  EXPECT_FALSE(args.HasArg("-h"));
  EXPECT_STREQ("-w", args.GetStringArg("-x", "none")) << "the value is the next token, whatever it is";
  EXPECT_EQ(800, args.GetIntArg("-w", 640));
  EXPECT_EQ(7, args.GetIntArg("-y", 7)) << "an option given last has no value";
  EXPECT_EQ(640, args.GetIntArg("-h", 640));
}

// An empty line gives the built-in servers and scripts, a 640 by 480 window at 0, 0 titled
// "Jovar", no vertical sync and dialog-box mode on.
TEST(JovarOptionsTest, DefaultsWithoutArguments) {
  zCmdLineArgs args("");
  const JovarOptions o = jovar_read_options(args);
  EXPECT_EQ("ztclserver", o.scriptServer);
  EXPECT_EQ("zsceneserver", o.sceneServer);
  EXPECT_EQ("home:bin/startup.tcl", o.startup);
  EXPECT_EQ("home:bin/stdinput.tcl", o.input);
  EXPECT_EQ("home:bin/stdlight.tcl", o.stage);
  EXPECT_FALSE(o.hasView || o.hasProjDir || o.hasFeatureSet || o.help || o.fullscreen || o.alwaysOnTop);
  EXPECT_EQ("Jovar", jovar_window_title(o));
  const zDisplayMode2 mode = jovar_display_mode(o);
  EXPECT_EQ(zDisplayMode2::Windowed, mode.GetType());
  EXPECT_EQ(640, mode.GetWidth());
  EXPECT_EQ(480, mode.GetHeight());
  EXPECT_EQ(0, mode.GetXPos());
  EXPECT_EQ(0, mode.GetYPos());
  EXPECT_STREQ("Jovar", mode.GetWindowTitle());
  EXPECT_FALSE(mode.GetVerticalSync());
  EXPECT_TRUE(mode.GetDialogBoxMode());
}

// The quoted startup path keeps its blank as one token, and -view puts the viewed file ahead of
// the application name in the title.
TEST(JovarOptionsTest, ReadsEveryOption) {
  zCmdLineArgs args(
      "-scriptserver zbinscriptserver -sceneserver myscene -startup \"my scripts/s.tcl\" -view scene.z2 -stage st.tcl "
      "-input in.tcl -alwaysontop -x 10 -y 20 -w 800 -h 600 -projdir /tmp/p -featureset dx9");
  const JovarOptions o = jovar_read_options(args);
  EXPECT_EQ("zbinscriptserver", o.scriptServer);
  EXPECT_EQ("myscene", o.sceneServer);
  EXPECT_EQ("my scripts/s.tcl", o.startup);
  EXPECT_EQ("st.tcl", o.stage);
  EXPECT_EQ("in.tcl", o.input);
  EXPECT_EQ("/tmp/p", o.projDir);
  EXPECT_EQ("dx9", o.featureSet);
  EXPECT_EQ("scene.z2 - Jovar", jovar_window_title(o));
  const zDisplayMode2 mode = jovar_display_mode(o);
  EXPECT_EQ(zDisplayMode2::AlwaysOnTop, mode.GetType());
  EXPECT_EQ(10, mode.GetXPos());
  EXPECT_EQ(20, mode.GetYPos());
  EXPECT_EQ(800, mode.GetWidth());
  EXPECT_EQ(600, mode.GetHeight());
}

// With both flags given, the mode is Fullscreen; "-x" has no value after it, so x stays 0.
TEST(JovarOptionsTest, FullscreenWinsOverAlwaysOnTopAndALastOptionKeepsItsDefault) {
  zCmdLineArgs args("-fullscreen -alwaysontop -x");
  const JovarOptions o = jovar_read_options(args);
  EXPECT_EQ(zDisplayMode2::Fullscreen, jovar_display_mode(o).GetType());
  EXPECT_EQ(0, o.x);
}

// Help wins over the other options: jovar_main prints the text to standard output and returns 5
// without starting anything; the 17 counted newlines pin the text's length.
TEST(JovarMainTest, HelpPrintsTheTextAndReturns5) {
  testing::internal::CaptureStdout();
  const int rc = jovar_main("-w 800 -help");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(5, rc);
  EXPECT_EQ(0u, out.find("zviewer - Zolvan2 Object Viewer\nCommand line args:\n------------------\n-help "));
  EXPECT_NE(std::string::npos, out.find("-startup                startup script to run, default is: home:bin/startup.tcl\n"));
  EXPECT_NE(std::string::npos, out.find("(assigns it to the projdir: alias, for use in the user's scripts)\n"));
  int lines = 0;
  for (char c : out) lines += c == '\n';
  EXPECT_EQ(17, lines);
}

// Each refused value makes jovar_main return 1 and name the broken rule on standard error; sizes
// must lie in 1 to 65535.
TEST(JovarMainTest, RefusesBadValuesBeforeStartingAnything) {
  struct Case {
    const char* line;
    const char* message;
  };
  for (const Case& c : {Case{"-featureset DX9", "Invalid feature set string specified: DX9"}, Case{"-w 0", "w > 0"},
                        Case{"-h 65536", "h <= 65535"}, Case{"-w -5", "w > 0"},
                        Case{"-w 99999999999", "w <= 65535"}, Case{"-featureset nine", "Invalid feature set string specified: nine"}}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, jovar_main(c.line)) << c.line;
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find(c.message)) << c.line;
  }
}

// A refused size names the value as it was typed and the number read from it (a number read the way every
// number option is: the leading digits, 0 without any).
TEST(JovarMainTest, ARefusedSizeNamesTheValueAsTypedAndTheNumberRead) {
  // For example, "70000px" is read from its leading digits as 70000 and "99999999999" clamps to
  // 2147483647; the "read as" part appears only when the number differs from the text, and the
  // escape byte is printed as \x1b rather than sent raw to the terminal.
  struct Case {
    const char* line;
    const char* message;  // the whole of standard error
  };
  for (const Case& c : {Case{"-h abc", "jovar: h > 0 (-h abc, read as 0)\n"},
                        Case{"-w 0", "jovar: w > 0 (-w 0)\n"},
                        Case{"-w -5", "jovar: w > 0 (-w -5)\n"},
                        Case{"-w 640 -h -0x10", "jovar: h > 0 (-h -0x10, read as 0)\n"},
                        Case{"-h 65536", "jovar: h <= 65535 (-h 65536)\n"},
                        Case{"-w 70000px", "jovar: w <= 65535 (-w 70000px, read as 70000)\n"},
                        Case{"-w 99999999999", "jovar: w <= 65535 (-w 99999999999, read as 2147483647)\n"},
                        Case{"-w \"\"", "jovar: w > 0 (-w , read as 0)\n"},
                        Case{"-w \"\x1b[2J\"", "jovar: w > 0 (-w \\x1b[2J, read as 0)\n"}}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, jovar_main(c.line)) << c.line;
    EXPECT_EQ(c.message, testing::internal::GetCapturedStderr()) << c.line;
  }
}

// Unset or empty means 0 without a message; zero, negatives, suffixes such as "8M", words and
// overflowing digits all give 0 and a message naming JOVAR_LOG_MAX_BYTES.
TEST(JovarMainTest, TheLogCapSettingIsAPositiveNumberOfBytes) {
  struct Case {
    const char* value;
    long long bytes;
    bool refused;
  };
  for (const Case& c : {Case{nullptr, 0, false}, Case{"", 0, false}, Case{"65536", 65536, false},
                        Case{"0", 0, true}, Case{"-5", 0, true}, Case{"8M", 0, true}, Case{"lots", 0, true},
                        Case{"99999999999999999999999", 0, true}}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.bytes, jovar_log_cap_setting(c.value)) << (c.value ? c.value : "(unset)");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.refused, err.find("JOVAR_LOG_MAX_BYTES") != std::string::npos) << err;
  }
}

// argv[0] is left out, arguments with a blank and empty ones are quoted, and splitting the joined
// line gives the same list back behind the placeholder; the const_cast only fits the char**
// parameter, so the literals must be read and never written.
TEST(JovarMainTest, JoinsProgramArgumentsSoTheSplitterGetsThemBack) {
  const char* argv[] = {"jovar", "-startup", "my scripts/s.tcl", "", "-w", "800"};
  const std::string line = jovar_join_args(6, const_cast<char**>(argv));
  EXPECT_EQ("-startup \"my scripts/s.tcl\" \"\" -w 800", line);
  EXPECT_EQ((std::vector<std::string>{"invalid", "-startup", "my scripts/s.tcl", "", "-w", "800"}), Split(line.c_str()));
}

}  // namespace
