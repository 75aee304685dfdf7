// jovar switching between fullscreen and a window where the window system
// does not simply do what it is asked, on a private X server
// (common/xserver.h) as a user runs it. In fullscreen: with no window manager
// at all (as a kiosk runs the game), under openbox with a size larger than
// any the screen has, and under twm, which makes no window fullscreen. In a
// window: under metacity, which takes a window of the screen's size without a
// frame for a fullscreen one, and with a size larger than the screen. At the
// start and after each Alt+Enter the whole picture is on the screen (a
// fullscreen window covers it; a window lies on it at the size asked for, or
// as large as fits, and is neither fullscreen nor iconified in the window
// manager's eyes); F2 and Tab bring the system GUI, a click where the dock's
// display adjustment button is drawn opens the "Display Adjustments" window,
// and a click where its close button is drawn closes it. What the program
// took instead of the window manager, or instead of the size asked for, the
// log says once. And a fullscreen program whose keyboard focus another
// program takes, for a moment or for good.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "common/waitfor.h"
#include "jovardesktop.h"

namespace {

using jovartest::JovarDesktopTest;

// The Tcl the test asks the program through its console: the GUI's root window, and the display adjustment
// windows shown in it.
const char* const kProcs =
    "proc fsRoot {} { return \"[/sys/servers/gui.getrootpath]/[/sys/servers/gui.getrootwindow]\" }; "
    "proc fsAdjust {} { set found {}; foreach c [[fsRoot].getchildren] { "
    "if {[$c.isa zguiadjustdisplaywindow] && [$c.isshown]} { lappend found $c } }; return $found }; "
    "proc fsTitles {} { set t {}; foreach c [fsAdjust] { lappend t [$c.gettitle] }; return [join $t |] }; "
    "set ::desktopFrames 0";

struct FullscreenCase {
  const char* name;
  bool windowManager;  // openbox runs on the screen
  int w, h;            // asked for on the command line
  const char* said;    // what the log says once of what fullscreen took
};

const FullscreenCase kCases[] = {
    // The window manager's part is the backend's.
    {"NoWindowManager", false, 640, 480, "zpSdlWindow: no window manager made the window fullscreen, "
                                         "it covers the display (0,0 1280x1024) by itself"},
    // The screen's only mode is 1280x1024.
    {"LargerThanTheScreen", true, 1920, 1080, "zpSdlWindow: the display has no mode of 1920x1080 or larger, "
                                              "fullscreen takes its nearest, 1280x1024"},
};

void PrintTo(const FullscreenCase& c, std::ostream* os) {
  *os << c.name;
}

// The program's window on the screen, and what a user does to it, for the tests below.
class JovarScreenTest : public JovarDesktopTest {
 protected:
  // The window's client area on the screen, as the X server has it.
  struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
    std::string Text() const {
      return std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(x) + "," + std::to_string(y);
    }
  };
  Geometry Geom() {
    Geometry g;
    if (!x.ScreenPos(window, g.x, g.y) || !x.GetSize(window, g.w, g.h)) g = Geometry();
    return g;
  }
  bool CoversTheScreen() {
    const Geometry g = Geom();
    return x.Viewable(window) && g.x == 0 && g.y == 0 && g.w == screenW && g.h == screenH;
  }
  // The screen pixel where the point fx, fy of a GUI widget (a Tcl expression) is drawn: the picture covers the
  // window's client area.
  bool WhereDrawn(const std::string& widget, float fx, float fy, int& px, int& py) {
    std::istringstream pos(Ask("zguiScreenPos " + widget + " " + std::to_string(fx) + " " + std::to_string(fy)));
    float rx = -1.0f, ry = -1.0f;
    if (!(pos >> rx >> ry)) return false;
    // Where the window is once the window manager is done with it (framing it, or framing it anew out of
    // fullscreen, moves the client area).
    Geometry g;
    if (!x.SettledScreenPos(window, g.x, g.y) || !x.GetSize(window, g.w, g.h)) return false;
    px = g.x + int(rx * float(g.w));
    py = g.y + int(ry * float(g.h));
    return true;
  }
  // The pointer into the middle of the window, and the keyboard's focus on it: openbox gives it when asked, and
  // with no window manager it follows the pointer.
  bool FocusTheWindow() {
    const Geometry g = Geom();
    x.MovePointer(g.x + g.w / 2, g.y + g.h / 2);
    if (windowManager) x.AskActivate(window);
    return ztest::WaitFor([&] {
      const unsigned long focus = x.FocusWindow();
      return focus == window || (focus == 1 && PointerOverWindow());
    });
  }
  // The display's type as the program has it ("fullscreen", "windowed").
  std::string DisplayType() { return Ask("lindex [/sys/servers/gfx.getdisplaymode] 1"); }

  // The user's keys have reached the program and a frame of it has taken them: a look at the pointer is a round trip,
  // after which the X server has sent them on.
  void KeysTaken() {
    int px = 0, py = 0;
    x.PointerPos(px, py);
    Frames();
  }
  // F2 and Tab: the system GUI, in GUI control (the program starts in game control without it).
  void ShowTheSystemGui() {
    ASSERT_TRUE(FocusTheWindow()) << "focus " << x.FocusWindow() << ", window " << Geom().Text();
    ASSERT_NE("SystemRootWindow", Ask("/sys/servers/gui.getrootwindow")) << Out();
    x.PressKeys({"F2"});
    ASSERT_TRUE(ztest::WaitFor([&] { return Ask("/sys/servers/gui.getrootwindow") == "SystemRootWindow"; },
                               ztest::kWaitSeconds, 20))
        << "F2 did not show the system GUI\n" << Out();
    x.PressKeys({"Tab"});
    KeysTaken();
  }
  // The dock's display adjustment button clicked where it is drawn: the window it opens is shown, and a click where
  // its close button is drawn closes it.
  void OpenAndCloseTheDisplayAdjustments() {
    ASSERT_TRUE(FocusTheWindow()) << "focus " << x.FocusWindow() << ", window " << Geom().Text();
    ASSERT_EQ("SystemRootWindow", Ask("/sys/servers/gui.getrootwindow")) << Out();
    ASSERT_EQ("", Ask("fsTitles"));
    int bx = 0, by = 0;
    ASSERT_TRUE(WhereDrawn("[zguiFindWidget [fsRoot] AdjustDisplayButton]", 0.5f, 0.5f, bx, by)) << Out();
    x.Click(bx, by);
    EXPECT_TRUE(ztest::WaitFor([&] { return Ask("fsTitles") == "Display Adjustments"; }, ztest::kWaitSeconds, 20))
        << "a click at " << bx << "," << by << " on the window " << Geom().Text() << " opened \""
        << Ask("fsTitles") << "\"\n" << Out();
    if (Ask("fsTitles").empty()) return;
    int cx = 0, cy = 0;
    ASSERT_TRUE(WhereDrawn("[zguiFindWidget [lindex [fsAdjust] 0] CloseButton]", 0.5f, 0.5f, cx, cy));
    x.Click(cx, cy);
    EXPECT_TRUE(ztest::WaitFor([&] { return Ask("fsTitles").empty(); }, ztest::kWaitSeconds, 20))
        << "a click at " << cx << "," << cy << " did not close it";
  }
  // Alt+Enter on the keyboard; the display of `type` is shown on the screen afterwards.
  void PressAltEnter(const std::string& type) {
    ASSERT_TRUE(FocusTheWindow()) << "focus " << x.FocusWindow() << ", window " << Geom().Text();
    x.PressKeys({"Alt_L", "Return"});
    ASSERT_TRUE(ztest::WaitFor([&] { return DisplayType() == type && x.Viewable(window); }, ztest::kWaitSeconds, 20))
        << "Alt+Enter did not switch to " << type << "\n" << Out();
  }
  // How often the log holds the line.
  int Said(const std::string& line) {
    return ztest::CountOf(ztest::ReadFile(stateDir + "/Quillmark/Zolvan2/jovar.log"), line);
  }
  // The started program's window is shown at whatever size (starting up loads the demo world: a longer wait than a
  // switch's), and its console answers the test's procs.
  void WaitShown() {
    ASSERT_TRUE(ztest::WaitFor(
        [&] {
          if (!window) window = x.FindWindow("Jovar");
          return window && x.Viewable(window);
        },
        4 * ztest::kWaitSeconds))
        << Out();
    ASSERT_EQ("42", Ask("expr {6 * 7}")) << Out();
    ASSERT_EQ("0", Ask(kProcs)) << Out();
  }
  // The window's client area lies on the screen, the window shown.
  bool LiesOnTheScreen() {
    const Geometry g = Geom();
    return x.Viewable(window) && g.w > 0 && g.h > 0 && g.x >= 0 && g.y >= 0 && g.x + g.w <= screenW &&
           g.y + g.h <= screenH;
  }
  // The window manager has the window neither iconified nor hidden.
  bool NotIconified() {
    const std::string state = x.ManagerState(window);
    return state.find("ICONIC") == std::string::npos && state.find("HIDDEN") == std::string::npos;
  }
  // Returns after a whole frame of the program's that began at least `ms` milliseconds, by the program's own clock,
  // after the call.
  void ProgramTimePasses(int ms) {
    auto now = [&] { return std::strtoll(Ask("clock milliseconds").c_str(), nullptr, 10); };
    const long long until = now() + ms;
    ASSERT_GT(until, ms) << Out();
    ASSERT_TRUE(ztest::WaitFor([&] { return now() >= until; }, ztest::kWaitSeconds, 20)) << Out();
    Frames();
  }
  // The window as the X server and the window manager have it, for a failure's message.
  std::string Described() { return Geom().Text() + ", state \"" + x.ManagerState(window) + "\""; }
};

class JovarFullscreenTest : public JovarScreenTest, public ::testing::WithParamInterface<FullscreenCase> {
 public:
  JovarFullscreenTest() { windowManager = GetParam().windowManager; }
};

TEST_P(JovarFullscreenTest, TheWindowCoversTheScreenAndClicksLandWhereTheDockIsDrawn) {
  const FullscreenCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(ztest::MakeTempDir("jovarfullscreen"),
                                {"-w", std::to_string(c.w), "-h", std::to_string(c.h), "-fullscreen"}));
  ASSERT_NO_FATAL_FAILURE(WaitShown());

  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round == 0 ? "at the start" : "after Alt+Enter twice");
    if (round > 0) {
      ASSERT_NO_FATAL_FAILURE(PressAltEnter("windowed"));
      ASSERT_NO_FATAL_FAILURE(PressAltEnter("fullscreen"));
    }
    EXPECT_TRUE(ztest::WaitFor([&] { return CoversTheScreen(); }))
        << "the window is " << Geom().Text() << " on a screen of " << screenW << "x" << screenH;
    // The system GUI and GUI control stay through the switches.
    if (round == 0) {
      ASSERT_NO_FATAL_FAILURE(ShowTheSystemGui());
    }
    ASSERT_NO_FATAL_FAILURE(OpenAndCloseTheDisplayAdjustments());
    // The picture keeps the size asked for, stretched over the window.
    EXPECT_EQ(std::to_string(c.w) + " " + std::to_string(c.h), Ask("lrange [/sys/servers/gfx.getdisplaymode] 4 5"));
  }
  EXPECT_EQ(1, Said(c.said)) << Out();
}

INSTANTIATE_TEST_SUITE_P(Screen, JovarFullscreenTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FullscreenCase>& info) { return info.param.name; });

// A window manager that does not simply do what the program asks of it, and a size larger than the screen. Each
// Alt+Enter (`switches` of them) gives the other display; each display shows the whole picture, and a click on the
// dock lands. Before: under metacity, back in a window the window stayed the screen's size in the window manager's
// fullscreen state with the picture in its lower left corner and clicks landing nowhere, and with a size larger than
// the screen it was left iconified; a window larger than the screen ran off it, dock and all; under twm the
// fullscreen window's lowest rows lay below the screen, under twm's title bar.
struct SwitchCase {
  const char* name;
  const char* manager;   // the window manager on the screen
  int w, h;              // asked for on the command line
  bool fullscreen;       // started with -fullscreen
  int switches;          // Alt+Enters
  int windowW, windowH;  // the window's size in a window; 0 where it is as large as fits on the screen
  const char* said;      // what the log says once, or null
};

const SwitchCase kSwitchCases[] = {
    {"MetacityWindowed", "metacity", 640, 480, false, 2, 640, 480, nullptr},
    {"MetacityFullscreen", "metacity", 640, 480, true, 2, 640, 480, nullptr},
    {"MetacityLargerThanTheScreen", "metacity", 1920, 1080, true, 4, 0, 0,
     "zpSdlWindow: a window of 1920x1080 does not fit the display's usable area (0,0 1280x1024, the window's frame "},
    {"OpenboxWindowLargerThanTheScreen", "openbox", 1920, 1080, false, 2, 0, 0,
     "zpSdlWindow: a window of 1920x1080 does not fit the display's usable area (0,0 1280x1024, the window's frame "},
    {"TwmFullscreen", "twm", 640, 480, true, 2, 640, 480,
     "zpSdlWindow: the window manager did not make the window fullscreen, the window asks it to cover the display "
     "(0,0 1280x1024)"},
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
  *os << c.name;
}

class JovarDisplaySwitchTest : public JovarScreenTest, public ::testing::WithParamInterface<SwitchCase> {
 public:
  JovarDisplaySwitchTest() { managerName = GetParam().manager; }

 protected:
  // The display of that type shows the whole picture: fullscreen covers the screen, a window lies on it at its size,
  // and neither is iconified; a window is not in the window manager's fullscreen state.
  bool Whole(bool fullscreen) {
    if (!NotIconified()) return false;
    if (fullscreen) return CoversTheScreen();
    const SwitchCase& c = GetParam();
    const Geometry g = Geom();
    return x.ManagerState(window).find("FULLSCREEN") == std::string::npos && LiesOnTheScreen() &&
           (c.windowW == 0 || (g.w == c.windowW && g.h == c.windowH));
  }
};

TEST_P(JovarDisplaySwitchTest, EveryAltEnterShowsTheWholePictureAndClicksLandWhereTheDockIsDrawn) {
  const SwitchCase& c = GetParam();
  std::vector<std::string> args = {"-w", std::to_string(c.w), "-h", std::to_string(c.h)};
  if (c.fullscreen) args.push_back("-fullscreen");
  ASSERT_NO_FATAL_FAILURE(Start(ztest::MakeTempDir("jovarswitch"), args));
  ASSERT_NO_FATAL_FAILURE(WaitShown());

  bool fullscreen = c.fullscreen;
  for (int step = 0; step <= c.switches; step++) {
    SCOPED_TRACE(std::to_string(step) + " Alt+Enters, " + (fullscreen ? "fullscreen" : "in a window"));
    if (step > 0) {
      fullscreen = !fullscreen;
      ASSERT_NO_FATAL_FAILURE(PressAltEnter(fullscreen ? "fullscreen" : "windowed"));
    }
    ASSERT_TRUE(ztest::WaitFor([&] { return Whole(fullscreen); })) << "the window is " << Described();
    if (step == 0) {
      ASSERT_NO_FATAL_FAILURE(ShowTheSystemGui());
    }
    ASSERT_NO_FATAL_FAILURE(OpenAndCloseTheDisplayAdjustments());
    // The picture keeps the size asked for, stretched over the window.
    EXPECT_EQ(std::to_string(c.w) + " " + std::to_string(c.h), Ask("lrange [/sys/servers/gfx.getdisplaymode] 4 5"));
    // Nothing the window manager does later takes it away.
    EXPECT_TRUE(Whole(fullscreen)) << "the window is " << Described();
  }
  if (c.said) {
    EXPECT_EQ(1, Said(c.said)) << Out();
  }
}

INSTANTIATE_TEST_SUITE_P(Managers, JovarDisplaySwitchTest, ::testing::ValuesIn(kSwitchCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return info.param.name; });

// Another program takes the keyboard focus from the fullscreen program. For a moment (0.3 s; a window manager does it
// while it makes a window fullscreen, for longer on a busy machine) the window stays fullscreen and shown, and a click
// on the dock lands. For good (the user activates the other program) the window is minimized; activated again, it
// covers the screen and clicks land. Before, the window was minimized at the first focus loss the program read, so
// under metacity on a busy machine Alt+Enter left it iconified, the screen black.
class JovarFocusTest : public JovarScreenTest, public ::testing::WithParamInterface<const char*> {
 public:
  JovarFocusTest() { managerName = GetParam(); }
};

TEST_P(JovarFocusTest, AMomentWithoutTheFocusKeepsFullscreenALastingLossMinimizesIt) {
  ASSERT_NO_FATAL_FAILURE(Start(ztest::MakeTempDir("jovarfocus"), {"-w", "640", "-h", "480"}));
  ASSERT_NO_FATAL_FAILURE(WaitShown());
  // Opened before the program is fullscreen: a window manager gives a new window the focus.
  const unsigned long other = x.OpenOtherWindow("Another program", 1000, 40, 160, 120);
  ASSERT_NE(0ul, other);
  ASSERT_TRUE(ztest::WaitFor([&] { return x.Viewable(other); }));
  ASSERT_NO_FATAL_FAILURE(ShowTheSystemGui());
  ASSERT_NO_FATAL_FAILURE(PressAltEnter("fullscreen"));
  ASSERT_TRUE(ztest::WaitFor([&] { return NotIconified() && CoversTheScreen(); })) << "the window is " << Described();

  // A moment, well after the switch (SDL holds back focus changes for a while after it set a display mode). The
  // program reads the loss, and whatever it does of it, it has done within the half second after.
  ASSERT_NO_FATAL_FAILURE(ProgramTimePasses(1000));
  ASSERT_TRUE(FocusTheWindow()) << "focus " << x.FocusWindow() << ", window " << Described();
  const double away = x.LendFocus(other, window, 0.3);
  ASSERT_NO_FATAL_FAILURE(ProgramTimePasses(1000));
  EXPECT_TRUE(NotIconified() && CoversTheScreen())
      << "the focus was away for at most " << away << " s, the window is " << Described();
  EXPECT_EQ("fullscreen", DisplayType());
  ASSERT_NO_FATAL_FAILURE(OpenAndCloseTheDisplayAdjustments());

  // For good.
  x.AskActivate(other);
  EXPECT_TRUE(ztest::WaitFor([&] { return !NotIconified() && !x.Viewable(window); }))
      << "the other program has the focus (" << (x.FocusWindow() == other) << "), the window is " << Described();

  // Activated again.
  x.AskActivate(window);
  ASSERT_TRUE(ztest::WaitFor([&] { return NotIconified() && CoversTheScreen(); })) << "the window is " << Described();
  EXPECT_EQ("fullscreen", DisplayType());
  ASSERT_NO_FATAL_FAILURE(OpenAndCloseTheDisplayAdjustments());
  EXPECT_TRUE(NotIconified() && CoversTheScreen()) << "the window is " << Described();
}

INSTANTIATE_TEST_SUITE_P(Managers, JovarFocusTest, ::testing::Values("metacity", "openbox"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "metacity" ? "Metacity" : "Openbox";
                         });

}  // namespace
