// The script commands of the text view, the directory lister, the context
// menu and the tool windows, each class's own table against the commands it
// is meant to have, prototype and four-character code: nothing more (a
// getter only the program's code needs stays off the table), nothing less.
#include <set>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "kernel/zclass.h"
#include "kernel/zcmdproto.h"
#include "util/zhashlist.h"

namespace guitest {
namespace {

// "proto CODE" for each command a class defines itself.
std::set<std::string> OwnCommands(zClass* cl) {
  std::set<std::string> out;
  if (!cl->GetCmdList()) return out;
  for (zHashNode* n = cl->GetCmdList()->GetHead(); n; n = n->GetSucc()) {
    const auto* proto = static_cast<zCmdProto*>(n);
    const unsigned id = proto->GetId();
    const char code[5] = {char(id >> 24), char(id >> 16), char(id >> 8), char(id), 0};
    out.insert(std::string(proto->GetProtoDef()) + " " + code);
  }
  return out;
}

TEST_F(GuiTest, EachClassOffersScriptsExactlyItsOwnCommands) {
  const struct {
    const char* cls;
    const char* superclass;
    std::vector<std::string> cmds;
  } tables[] = {
      {"zguitextview",
       "zguiwidget",
       {"v_setfont_s SFNT", "s_getfont_v GFNT", "v_setborder_f SBRD", "f_getborder_v GBRD",
        "v_settextcolor_ffff STXC", "ffff_gettextcolor_v GTXC", "v_beginappend_v BGAP", "v_appendline_s APPL",
        "v_endappend_v EDAP", "i_getnumvisiblelines_v GNVL", "v_setselectionenabled_b SSLE",
        "i_getselectionenabled_v GSLE", "v_setselectionindex_i SSLI", "i_getselectionindex_v GSLI"}},
      {"zguidirlister",
       "zguitextview",
       {"v_setdirectory_s SDIR", "s_getdirectory_v GDIR", "v_setignoresubdirs_b SISD", "b_getignoresubdirs_v GISD",
        "v_setignorefiles_b SIFL", "b_getignorefiles_v GIFL", "v_setpattern_s SPTN", "s_getpattern_v GPTN"}},
      {"zguicontextmenu", "zguiclientwindow", {"v_addentry_s ADDE"}},
      {"zguitextwindow", "zguiclientwindow", {}},
      {"zguimessagebox", "zguiclientwindow", {}},
      {"zguifiledialog", "zguiclientwindow", {}},
      {"zguiwatcherwindow", "zguiclientwindow", {}},
      {"zguiconsolewindow", "zguiclientwindow", {}},
      {"zguicoloradjustwindow", "zguiclientwindow", {}},
      {"zguitexbrowserwindow", "zguiclientwindow", {}},
      {"zguigraphicsbrowserwindow", "zguiclientwindow", {}},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(t.cls);
    zClass* cl = ks->FindClass(t.cls);
    ASSERT_NE(nullptr, cl);
    ASSERT_NE(nullptr, cl->GetSuperClass());
    EXPECT_STREQ(t.superclass, cl->GetSuperClass()->GetName());
    EXPECT_EQ(std::set<std::string>(t.cmds.begin(), t.cmds.end()), OwnCommands(cl));
  }
  // What a script asks of them is refused as a command the object does not take.
  Tcl("sel /gui; new zguitextview view; new zguicontextmenu menu; new zguimessagebox box; new zguifiledialog dialog; "
      "new zguitextwindow text; sel /");
  for (const char* line : {"/gui/view.getnumlines", "/gui/view.getline 0", "/gui/view.getlineoffset",
                           "/gui/menu.getselectedindex", "/gui/box.settext hello", "/gui/box.getanswer",
                           "/gui/dialog.setdirectory home:", "/gui/dialog.getresult",
                           "/gui/text.setfilename home:readme.txt"}) {
    const std::string object = std::string(line).substr(0, std::string(line).find('.'));
    std::string cmd = std::string(line).substr(object.size() + 1);
    cmd = cmd.substr(0, cmd.find(' '));
    zString result;
    EXPECT_FALSE(tcl->Run(line, result)) << line;
    EXPECT_EQ("Object '" + object + "' doesn't accept command '" + cmd + "'", std::string(result.Get())) << line;
  }
}

}  // namespace
}  // namespace guitest
