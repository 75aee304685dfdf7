// jovar in fullscreen where the window system does not give the window the
// picture's size by itself, on a private X server (common/xserver.h) as a
// user runs it: with no window manager at all (as a kiosk runs the game), and
// under openbox with a size larger than any the screen has. Started with
// -fullscreen and again after Alt+Enter twice, the window covers the screen;
// F2 and Tab bring the system GUI, a click where the dock's display
// adjustment button is drawn opens the "Display Adjustments" window, and a
// click where its close button is drawn closes it. What fullscreen took
// instead of the window manager, or instead of the size asked for, the log
// says once. Before, with no window manager the window kept its own size in
// the middle of the screen and showed a corner of a screen-sized picture,
// and a size larger than the screen's left a window that was not fullscreen
// hanging off the screen's edges; clicks missed what was drawn under them.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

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
    "set ::fsFrames 0";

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

class JovarFullscreenTest : public JovarDesktopTest, public ::testing::WithParamInterface<FullscreenCase> {
 public:
  JovarFullscreenTest() { windowManager = GetParam().windowManager; }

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
  // Returns after a whole frame of the program's that began after the call.
  void Frames() {
    Ask("incr ::fsFrames");
    Ask("incr ::fsFrames");
  }
  // The screen pixel where the point fx, fy of a GUI widget (a Tcl expression) is drawn: the picture covers the
  // window's client area.
  bool WhereDrawn(const std::string& widget, float fx, float fy, int& px, int& py) {
    std::istringstream pos(Ask("zguiScreenPos " + widget + " " + std::to_string(fx) + " " + std::to_string(fy)));
    float rx = -1.0f, ry = -1.0f;
    if (!(pos >> rx >> ry)) return false;
    const Geometry g = Geom();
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
    const std::string log = ztest::ReadFile(stateDir + "/Quillmark/Zolvan2/jovar.log");
    int n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) n++;
    return n;
  }
};

TEST_P(JovarFullscreenTest, TheWindowCoversTheScreenAndClicksLandWhereTheDockIsDrawn) {
  const FullscreenCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(ztest::MakeTempDir("jovarfullscreen"),
                                {"-w", std::to_string(c.w), "-h", std::to_string(c.h), "-fullscreen"}));
  // Shown at whatever size (starting up loads the demo world: a longer wait than a switch's).
  ASSERT_TRUE(ztest::WaitFor(
      [&] {
        if (!window) window = x.FindWindow("Jovar");
        return window && x.Viewable(window);
      },
      4 * ztest::kWaitSeconds))
      << Out();
  ASSERT_EQ("42", Ask("expr {6 * 7}")) << Out();
  ASSERT_EQ("0", Ask(kProcs)) << Out();

  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round == 0 ? "at the start" : "after Alt+Enter twice");
    if (round > 0) {
      ASSERT_NO_FATAL_FAILURE(PressAltEnter("windowed"));
      ASSERT_NO_FATAL_FAILURE(PressAltEnter("fullscreen"));
    }
    EXPECT_TRUE(ztest::WaitFor([&] { return CoversTheScreen(); }))
        << "the window is " << Geom().Text() << " on a screen of " << screenW << "x" << screenH;
    // The system GUI and GUI control stay through the switches.
    if (round == 0) ASSERT_NO_FATAL_FAILURE(ShowTheSystemGui());
    ASSERT_NO_FATAL_FAILURE(OpenAndCloseTheDisplayAdjustments());
    // The picture keeps the size asked for, stretched over the window.
    EXPECT_EQ(std::to_string(c.w) + " " + std::to_string(c.h), Ask("lrange [/sys/servers/gfx.getdisplaymode] 4 5"));
  }
  EXPECT_EQ(1, Said(c.said)) << Out();
}

INSTANTIATE_TEST_SUITE_P(Screen, JovarFullscreenTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FullscreenCase>& info) { return info.param.name; });

}  // namespace
