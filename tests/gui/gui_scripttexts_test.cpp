// Texts between the GUI classes and the scripts: what every string getter of
// the GUI's script classes answers on a fresh object, after its setter was
// given "" and a text, and from a saved and loaded widget tree (an empty text
// is "", ":null:" only where the getter answers nothing); that no such getter
// is left out of the table; the setters that refuse ":null:" instead of
// storing it; a text entry's number commands; and the brush measure falling
// back to the other GUI's skin.
#include <set>
#include <string>

#include "gui/zguitextentry.h"
#include "common/testenv.h"
#include "gui_fixture.h"
#include "kernel/zclass.h"
#include "kernel/zcmdproto.h"
#include "util/zhashlist.h"

namespace guitest {
namespace {

class GuiScriptTextsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    // Objects of every GUI script class with string getters, fresh, below a window "/gui/Root".
    Tcl("sel /gui; new zguiwindow Root; sel Root");
    for (const char* line : {"new zguibutton button", "new zguiwindow win", "new zguiclientwindow client",
                             "new zguitextlabel label", "new zguitextentry entry", "new zguitextview view",
                             "new zguidirlister lister"}) {
      Tcl(line);
    }
    Tcl("sel /");
  }
};

// A text with a blank and a percent sign, as a script hands it over.
const char* const kText = "say 50% done";

// Each string getter of the GUI's script classes, reached as a script reaches it: "<object>.get<what> <arg>",
// its setter "<object>.set<what> <arg> <value>". The answers of a fresh object, after the setter was given ""
// (null: the setter is not asked with "") and after it was given a text (null: no setter). A text is ""
// when empty; ":null:" stays only where the getter answers nothing (no root window, an empty widget command,
// an unnamed brush, an empty title).
struct Getter {
  const char* cls;     // the class that defines the getter
  const char* object;  // the object asked
  const char* what;    // the getter is "get" + what, the setter "set" + what
  const char* arg;     // an index both take first, or ""
  const char* fresh;
  const char* emptied;
  const char* text;
};

const Getter kGetters[] = {
    // The root path first: the root window is looked up below it.
    {"zguiserver", "/sys/servers/gui", "rootpath", "", "/gui", "", "/gui"},
    {"zguiserver", "/sys/servers/gui", "rootwindow", "", ":null:", ":null:", "Root"},
    {"zguiwidget", "/gui/Root/button", "command", "", ":null:", ":null:", kText},
    {"zguiwidget", "/gui/Root/button", "showcommand", "", "", "", kText},
    {"zguiwidget", "/gui/Root/button", "hidecommand", "", "", "", kText},
    {"zguiwidget", "/gui/Root/button", "framecommand", "", "", "", kText},
    {"zguiwidget", "/gui/Root/button", "buttondowncommand", "", "", "", kText},
    {"zguiwidget", "/gui/Root/button", "tooltip", "", "", "", kText},
    {"zguiwidget", "/gui/Root/button", "defaultbrush", "", ":null:", ":null:", "button_n"},
    {"zguiwidget", "/gui/Root/button", "pressedbrush", "", ":null:", ":null:", "button_p"},
    {"zguiwidget", "/gui/Root/button", "highlightbrush", "", ":null:", ":null:", "button_h"},
    {"zguiwidget", "/gui/Root/button", "disabledbrush", "", ":null:", ":null:", "button_n"},
    {"zguiwindow", "/gui/Root/win", "escapecommand", "", "", "", kText},
    {"zguiwindow", "/gui/Root/win", "closecommand", "", "", "", kText},
    {"zguiclientwindow", "/gui/Root/client", "title", "", "NoTitle", ":null:", kText},
    {"zguitextlabel", "/gui/Root/label", "font", "", "GuiDefault", "", kText},
    {"zguitextlabel", "/gui/Root/label", "alignment", "", "center", nullptr, "left"},
    {"zguitextlabel", "/gui/Root/label", "text", "", "", "", kText},
    {"zguitextlabel", "/gui/Root/entry", "text", "", "", "", kText},
    {"zguitextentry", "/gui/Root/entry", "cursorbrush", "", ":null:", ":null:", "textcursor"},
    {"zguitextentry", "/gui/Root/entry", "emptytext", "", "", "", kText},
    {"zguitextview", "/gui/Root/view", "font", "", "GuiSmall", "", kText},
    {"zguidirlister", "/gui/Root/lister", "directory", "", "xxx:", "", kText},
    {"zguidirlister", "/gui/Root/lister", "pattern", "", "*", "", kText},
    {"zguiskin", "/sys/share/rsrc/skins/fresh", "textureprefix", "", "", "", kText},
    {"zguiskin", "/sys/share/rsrc/skins/fresh", "texturepostfix", "", "", "", kText},
    {"zguiskin", "/sys/share/rsrc/skins/fresh", "windowfont", "", "GuiDefault", "", kText},
    {"zguiskin", "/sys/share/rsrc/skins/fresh", "buttonfont", "", "GuiSmall", "", kText},
    {"zguiskin", "/sys/share/rsrc/skins/fresh", "labelfont", "", "GuiSmall", "", kText},
};

// Only the widget base saves anything of a widget: its commands, tooltip and brushes come back from a saved
// tree, every other text comes back as on a fresh object.
bool Persisted(const Getter& g) { return std::string(g.cls) == "zguiwidget"; }
bool InTheTree(const Getter& g) { return std::string(g.object).rfind("/gui/Root/", 0) == 0; }

std::string Call(const Getter& g, const char* verb) {
  std::string line = std::string(g.object) + "." + verb + g.what;
  if (g.arg[0]) line += std::string(" ") + g.arg;
  return line;
}

class GuiGetterTableTest : public GuiScriptTextsTest {
 protected:
  std::string Get(const Getter& g) { return Tcl(Call(g, "get")); }
  void Set(const Getter& g, const char* value) { Tcl(Call(g, "set") + " {" + value + "}"); }
  static std::string Where(const Getter& g, const char* step) {
    return std::string(g.cls) + " " + Call(g, "get") + " " + step;
  }
  // Saves the tree "/gui/Root" with the saver class, deletes it and loads it back (named after the file).
  void SaveAndLoadTheTree(const char* saverClass) {
    const std::string file = ztest::MakeTempDir("guitexts") + "/Root.n";
    Tcl(std::string("/sys/servers/persist.setsaverclass ") + saverClass);
    ASSERT_EQ("true", Tcl("/gui/Root.saveas {" + file + "}")) << log.text;
    Tcl("/sys/servers/gui.setrootwindow {}; delete /gui/Root");
    ASSERT_EQ(nullptr, ks->Lookup("/gui/Root"));
    ASSERT_EQ("/gui/Root", Tcl("sel /gui; get {" + file + "}")) << log.text;
    Tcl("sel /; /sys/servers/persist.setsaverclass ztclserver");
  }
};

TEST_F(GuiGetterTableTest, EveryStringGetterAnswersItsTextFreshEmptiedSetAndFromASavedTree) {
  Tcl("/sys/servers/gui.newskin fresh");
  for (const Getter& g : kGetters) EXPECT_EQ(g.fresh, Get(g)) << Where(g, "fresh");
  for (const Getter& g : kGetters) {
    if (!g.emptied) continue;
    Set(g, "");
    EXPECT_EQ(g.emptied, Get(g)) << Where(g, "set to \"\"");
  }
  // What a getter answers its setter takes back unchanged.
  for (const Getter& g : kGetters) {
    if (!g.text || !g.emptied) continue;
    const std::string before = Get(g);
    Set(g, before.c_str());
    EXPECT_EQ(before, Get(g)) << Where(g, "set to its own answer");
  }
  SaveAndLoadTheTree("ztclserver");
  ASSERT_FALSE(HasFatalFailure());
  for (const Getter& g : kGetters) {
    if (!InTheTree(g)) continue;
    EXPECT_EQ(Persisted(g) ? g.emptied : g.fresh, Get(g)) << Where(g, "emptied, saved and loaded");
  }
  for (const Getter& g : kGetters) {
    if (!g.text) continue;
    Set(g, g.text);
    EXPECT_EQ(g.text, Get(g)) << Where(g, "set to a text");
  }
  for (const char* saver : {"ztclserver", "zbinscriptserver"}) {
    SaveAndLoadTheTree(saver);
    ASSERT_FALSE(HasFatalFailure()) << saver;
    for (const Getter& g : kGetters) {
      if (!InTheTree(g)) continue;
      EXPECT_EQ(Persisted(g) ? g.text : g.fresh, Get(g)) << Where(g, "set, saved and loaded") << " by " << saver;
    }
    // The next save starts from what this one saved.
  }
}

TEST_F(GuiScriptTextsTest, NoStringGetterOfTheGuiClassesIsLeftOutOfTheTable) {
  std::set<std::string> listed;
  for (const Getter& g : kGetters) listed.insert(std::string(g.cls) + ".get" + g.what);
  listed.insert("zguiskin.getsound");
  for (zHashNode* n = ks->GetClassList()->GetHead(); n; n = n->GetSucc()) {
    zClass* cl = static_cast<zClass*>(n);
    const std::string name = cl->GetName();
    if (name.rfind("zgui", 0) != 0 || name.rfind("zguitest", 0) == 0 || !cl->GetCmdList()) continue;
    for (zHashNode* c = cl->GetCmdList()->GetHead(); c; c = c->GetSucc()) {
      const std::string proto = static_cast<zCmdProto*>(c)->GetProtoDef();
      if (proto.rfind("s_", 0) != 0) continue;
      const std::string cmd = proto.substr(2, proto.find('_', 2) - 2);
      EXPECT_EQ(1u, listed.count(name + "." + cmd)) << name << "." << cmd << " is not checked";
      listed.erase(name + "." + cmd);
    }
  }
  EXPECT_TRUE(listed.empty()) << "listed but no such getter: " << *listed.begin();
}

TEST_F(GuiScriptTextsTest, ASoundTheSkinLacksAnswersNothing) {
  EXPECT_EQ(":null:", Tcl("/sys/share/rsrc/skins/default.getsound NoSuchSound"));
}

TEST_F(GuiScriptTextsTest, SettersThatNeedATextRefuseNullAndKeepWhatTheyHad) {
  Tcl("/gui/Root/button.settooltip {Open it}");
  Tcl("/gui/Root/button.settooltip :null:");
  EXPECT_EQ("Open it", Tcl("/gui/Root/button.gettooltip"));
  EXPECT_TRUE(log.Has("zguiwidget.settooltip: a text is needed, not :null:")) << log.text;
  // An empty text switches the tooltip off.
  Tcl("/gui/Root/button.settooltip {}");
  EXPECT_EQ("", Tcl("/gui/Root/button.gettooltip"));

  // Texts that are empty on a fresh object get one first, so that keeping it shows.
  Tcl("/gui/Root/button.setbuttondowncommand was");
  Tcl("/gui/Root/label.settext was");
  Tcl("/gui/Root/entry.setemptytext was");
  const struct {
    const char* set;
    const char* get;
    const char* kept;
  } refused[] = {
      {"/gui/Root/button.setbuttondowncommand", "/gui/Root/button.getbuttondowncommand", "was"},
      {"/gui/Root/label.settext", "/gui/Root/label.gettext", "was"},
      {"/gui/Root/label.setfont", "/gui/Root/label.getfont", "GuiDefault"},
      {"/gui/Root/entry.setemptytext", "/gui/Root/entry.getemptytext", "was"},
      {"/gui/Root/view.setfont", "/gui/Root/view.getfont", "GuiSmall"},
      {"/gui/Root/lister.setdirectory", "/gui/Root/lister.getdirectory", "xxx:"},
      {"/gui/Root/lister.setpattern", "/gui/Root/lister.getpattern", "*"},
      {"/sys/share/rsrc/skins/default.setwindowfont", "/sys/share/rsrc/skins/default.getwindowfont", "GuiDefault"},
      {"/sys/share/rsrc/skins/default.setbuttonfont", "/sys/share/rsrc/skins/default.getbuttonfont", "GuiSmall"},
      {"/sys/share/rsrc/skins/default.setlabelfont", "/sys/share/rsrc/skins/default.getlabelfont", "GuiSmall"},
      {"/sys/servers/gui.setrootpath", "/sys/servers/gui.getrootpath", "/gui"},
  };
  for (const auto& r : refused) {
    Tcl(std::string(r.set) + " :null:");
    EXPECT_EQ(r.kept, Tcl(r.get)) << r.set;
  }
  // Brushes and sounds need names too.
  Tcl("/sys/share/rsrc/skins/default.addbrush :null: skin 0 0 1 1 1 1 1 1");
  Tcl("/sys/share/rsrc/skins/default.adddynamicbrush :null: 8 8");
  EXPECT_TRUE(log.Has("zguiskin.addbrush: a text is needed")) << log.text;
  EXPECT_TRUE(log.Has("zguiskin.adddynamicbrush: a text is needed")) << log.text;
}

TEST_F(GuiScriptTextsTest, ATextEntryReadsItsNumberFromItsLine) {
  Tcl("/gui/Root/entry.setint -5");
  EXPECT_EQ("-5", Tcl("/gui/Root/entry.gettext"));
  EXPECT_EQ("-5", Tcl("/gui/Root/entry.getint"));
  Tcl("/gui/Root/entry.settext 12abc");
  EXPECT_EQ("12", Tcl("/gui/Root/entry.getint"));
  // What a person types counts the same way.
  auto* entry = static_cast<zGuiTextEntry*>(ks->Lookup("/gui/Root/entry"));
  entry->SetText("");
  entry->SetActive(true);
  for (char c : std::string("307")) entry->OnChar(static_cast<unsigned char>(c));
  EXPECT_EQ("307", Tcl("/gui/Root/entry.getint"));
  // A plain label reads its own text.
  Tcl("/gui/Root/label.setint -5");
  EXPECT_EQ("-5", Tcl("/gui/Root/label.getint"));
  Tcl("/gui/Root/label.settext abc");
  EXPECT_EQ("0", Tcl("/gui/Root/label.getint"));
}

TEST_F(GuiScriptTextsTest, TheBrushMeasureFallsBackToTheOtherGuisSkinAsTheBrushLoaderDoes) {
  // A brush only the user's skin has, and one only the system skin has.
  Tcl("/sys/share/rsrc/skins/default.addbrush useronly skin 0 0 33 17 1 1 1 1");
  Tcl("/sys/share/rsrc/skins/system.addbrush systemonly skin 0 0 65 9 1 1 1 1");
  const std::string userSize = Tcl("/sys/servers/gui.computescreenspacebrushsize useronly");
  const std::string systemSize = Tcl("/sys/servers/gui.computescreenspacebrushsize systemonly");
  EXPECT_NE("0.0 0.0", userSize);
  EXPECT_NE("0.0 0.0", systemSize);
  Tcl("sel /gui; new zguiwindow UserRoot; sel /");
  Tcl("/sys/servers/gui.setrootwindow UserRoot");
  gui->ToggleSystemGui();
  ASSERT_EQ(gui->GetSystemSkin(), gui->GetSkin());
  EXPECT_EQ(userSize, Tcl("/sys/servers/gui.computescreenspacebrushsize useronly"));
  EXPECT_EQ(systemSize, Tcl("/sys/servers/gui.computescreenspacebrushsize systemonly"));
  EXPECT_FALSE(log.Has("no brush")) << log.text;
  // A brush neither skin has is logged and measured as nothing.
  EXPECT_EQ("0.0 0.0", Tcl("/sys/servers/gui.computescreenspacebrushsize nosuchbrush"));
  EXPECT_TRUE(log.Has("no brush 'nosuchbrush'")) << log.text;
  gui->ToggleSystemGui();
}

}  // namespace
}  // namespace guitest
