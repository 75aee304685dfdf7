// Texts between the GUI classes and the scripts: what every string getter of
// the GUI's script classes answers on a fresh object (":null:" where the
// getter answers nothing), that no such getter is left out of the table, the
// setters that refuse ":null:" instead of storing it, a text entry's number
// commands, and the brush measure falling back to the other GUI's skin.
#include <set>
#include <string>

#include "gui/zguitextentry.h"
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
                             "new zguidirlister lister", "new zguimessagebox box", "new zguifiledialog dialog"}) {
      Tcl(line);
    }
    Tcl("sel /");
  }
};

// Each string getter of the GUI's script classes: the class that defines it, the object asked and the answer.
struct Getter {
  const char* cls;
  const char* object;
  const char* cmd;
  const char* answer;
};

const Getter kGetters[] = {
    // No root window after the server opened.
    {"zguiserver", "/sys/servers/gui", "getrootwindow", ":null:"},
    {"zguiserver", "/sys/servers/gui", "getrootpath", "/gui"},
    // A fresh widget or window has no commands, tooltip or brushes: each answers nothing.
    {"zguiwidget", "/gui/Root/button", "getcommand", ":null:"},
    {"zguiwidget", "/gui/Root/button", "getdefaultbrush", ":null:"},
    {"zguiwidget", "/gui/Root/button", "getpressedbrush", ":null:"},
    {"zguiwidget", "/gui/Root/button", "gethighlightbrush", ":null:"},
    {"zguiwidget", "/gui/Root/button", "getdisabledbrush", ":null:"},
    {"zguiwidget", "/gui/Root/button", "getshowcommand", ":null:"},
    {"zguiwidget", "/gui/Root/button", "gethidecommand", ":null:"},
    {"zguiwidget", "/gui/Root/button", "getframecommand", ":null:"},
    {"zguiwidget", "/gui/Root/button", "getbuttondowncommand", ":null:"},
    {"zguiwidget", "/gui/Root/button", "gettooltip", ":null:"},
    {"zguiwindow", "/gui/Root/win", "getescapecommand", ":null:"},
    {"zguiwindow", "/gui/Root/win", "getclosecommand", ":null:"},
    {"zguiclientwindow", "/gui/Root/client", "gettitle", "NoTitle"},
    {"zguitextlabel", "/gui/Root/label", "getfont", "GuiDefault"},
    {"zguitextlabel", "/gui/Root/label", "getalignment", "center"},
    {"zguitextlabel", "/gui/Root/label", "gettext", ":null:"},
    {"zguitextentry", "/gui/Root/entry", "getcursorbrush", ":null:"},
    {"zguitextentry", "/gui/Root/entry", "getemptytext", ":null:"},
    {"zguitextview", "/gui/Root/view", "getfont", "GuiSmall"},
    {"zguidirlister", "/gui/Root/lister", "getdirectory", "xxx:"},
    {"zguidirlister", "/gui/Root/lister", "getpattern", "*"},
    {"zguiskin", "/sys/share/rsrc/skins/default", "gettextureprefix", "textures:gui/"},
    {"zguiskin", "/sys/share/rsrc/skins/default", "gettexturepostfix", ".png"},
    {"zguiskin", "/sys/share/rsrc/skins/default", "getwindowfont", "GuiDefault"},
    {"zguiskin", "/sys/share/rsrc/skins/default", "getbuttonfont", "GuiSmall"},
    {"zguiskin", "/sys/share/rsrc/skins/default", "getlabelfont", "GuiSmall"},
    {"zguimessagebox", "/gui/Root/box", "gettext", ":null:"},
    {"zguimessagebox", "/gui/Root/box", "getoktext", "Ok"},
    {"zguimessagebox", "/gui/Root/box", "getcanceltext", "Cancel"},
    {"zguimessagebox", "/gui/Root/box", "geticonbrush", ":null:"},
    {"zguimessagebox", "/gui/Root/box", "getanswer", ":null:"},
    {"zguifiledialog", "/gui/Root/dialog", "getfilename", ":null:"},
    {"zguifiledialog", "/gui/Root/dialog", "getpath", ":null:"},
    {"zguifiledialog", "/gui/Root/dialog", "getdirectory", "home:"},
    {"zguifiledialog", "/gui/Root/dialog", "getextension", ":null:"},
    {"zguifiledialog", "/gui/Root/dialog", "getresult", ":null:"},
    {"zguifiledialog", "/gui/Root/dialog", "getpattern", "*"},
};

TEST_F(GuiScriptTextsTest, EveryStringGetterOfAFreshObjectAnswersItsValueOrNull) {
  for (const Getter& g : kGetters) {
    EXPECT_EQ(g.answer, Tcl(std::string(g.object) + "." + g.cmd)) << g.cls << "." << g.cmd;
  }
  // With an argument: the skin's sound by name, the file dialog's texts and a view's lines by index.
  EXPECT_EQ(":null:", Tcl("/sys/share/rsrc/skins/default.getsound NoSuchSound"));
  EXPECT_EQ("Ok", Tcl("/gui/Root/dialog.gettext 0"));
  EXPECT_EQ(":null:", Tcl("/gui/Root/view.getline 0"));
  Tcl("/gui/Root/view.appendline first");
  EXPECT_EQ("first", Tcl("/gui/Root/view.getline 0"));
  EXPECT_EQ("1", Tcl("/gui/Root/view.getnumlines"));
}

TEST_F(GuiScriptTextsTest, NoStringGetterOfTheGuiClassesIsLeftOutOfTheTable) {
  std::set<std::string> listed;
  for (const Getter& g : kGetters) listed.insert(std::string(g.cls) + "." + g.cmd);
  listed.insert("zguiskin.getsound");
  listed.insert("zguifiledialog.gettext");
  listed.insert("zguitextview.getline");
  int seen = 0;
  for (zHashNode* n = ks->GetClassList()->GetHead(); n; n = n->GetSucc()) {
    zClass* cl = static_cast<zClass*>(n);
    const std::string name = cl->GetName();
    if (name.rfind("zgui", 0) != 0 || name.rfind("zguitest", 0) == 0 || !cl->GetCmdList()) continue;
    for (zHashNode* c = cl->GetCmdList()->GetHead(); c; c = c->GetSucc()) {
      const std::string proto = static_cast<zCmdProto*>(c)->GetProtoDef();
      if (proto.rfind("s_", 0) != 0) continue;
      seen++;
      const std::string cmd = proto.substr(2, proto.find('_', 2) - 2);
      EXPECT_EQ(1u, listed.count(name + "." + cmd)) << name << "." << cmd << " is not checked";
    }
  }
  EXPECT_EQ(int(listed.size()), seen);
}

TEST_F(GuiScriptTextsTest, GettersAnswerNullAgainOnceTheTextIsGone) {
  // Each setter and getter pair: a text set reads back as it is, an empty one as nothing.
  const struct {
    const char* object;
    const char* what;
  } texts[] = {
      {"/gui/Root/button", "command"},
      {"/gui/Root/button", "showcommand"},
      {"/gui/Root/button", "hidecommand"},
      {"/gui/Root/button", "framecommand"},
      {"/gui/Root/button", "buttondowncommand"},
      {"/gui/Root/button", "tooltip"},
      {"/gui/Root/button", "defaultbrush"},
      {"/gui/Root/win", "escapecommand"},
      {"/gui/Root/win", "closecommand"},
      {"/gui/Root/client", "title"},
      {"/gui/Root/label", "text"},
      {"/gui/Root/entry", "emptytext"},
      {"/gui/Root/box", "text"},
      {"/gui/Root/dialog", "extension"},
  };
  for (const auto& t : texts) {
    const std::string set = std::string(t.object) + ".set" + t.what;
    const std::string get = std::string(t.object) + ".get" + t.what;
    Tcl(set + " {puts hi}");
    EXPECT_EQ("puts hi", Tcl(get)) << get;
    Tcl(set + " {}");
    EXPECT_EQ(":null:", Tcl(get)) << get;
  }
  Tcl("/gui/Root/button.setdefaultbrush button_n");
  Tcl("/gui/Root/button.setdefaultbrush :null:");
  EXPECT_EQ(":null:", Tcl("/gui/Root/button.getdefaultbrush"));
  Tcl("/sys/servers/gui.setrootwindow Root");
  EXPECT_EQ("Root", Tcl("/sys/servers/gui.getrootwindow"));
  Tcl("/sys/servers/gui.setrootwindow {}");
  EXPECT_EQ(":null:", Tcl("/sys/servers/gui.getrootwindow"));
  // An empty line of a view and a file dialog text outside the indices answer nothing too.
  Tcl("/gui/Root/view.appendline {}");
  EXPECT_EQ(":null:", Tcl("/gui/Root/view.getline 0"));
  EXPECT_EQ(":null:", Tcl("/gui/Root/dialog.gettext 9"));
}

TEST_F(GuiScriptTextsTest, SettersThatNeedATextRefuseNullAndKeepWhatTheyHad) {
  Tcl("/gui/Root/button.settooltip {Open it}");
  Tcl("/gui/Root/button.settooltip :null:");
  EXPECT_EQ("Open it", Tcl("/gui/Root/button.gettooltip"));
  EXPECT_TRUE(log.Has("zguiwidget.settooltip: a text is needed, not :null:")) << log.text;
  // An empty text switches the tooltip off: nothing is set.
  Tcl("/gui/Root/button.settooltip {}");
  EXPECT_EQ(":null:", Tcl("/gui/Root/button.gettooltip"));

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
