// The GUI class package.
//
// The order below is fixed; every superclass comes before its subclasses.
// Each class has one Z_DECLARE_MODULE and one Z_ADD_MODULE line; a new class
// gets its two lines at its place in that order.
#include "gui/zguipackage.h"

#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"

// Each line names one class module. The names match the second argument of that class's
// Z_IMPLEMENT_CLASS, as zguimessagebox and zguihorislidergroup do.
Z_DECLARE_MODULE(zguiserver);
Z_DECLARE_MODULE(zguiskin);
Z_DECLARE_MODULE(zguiwidget);
Z_DECLARE_MODULE(zguibutton);
Z_DECLARE_MODULE(zguidragbox);
Z_DECLARE_MODULE(zguiformlayout);
Z_DECLARE_MODULE(zguilabel);
Z_DECLARE_MODULE(zguiwindow);
Z_DECLARE_MODULE(zguicheckbuttongroup2);
Z_DECLARE_MODULE(zguitextlabel);
Z_DECLARE_MODULE(zguiclientwindow);
Z_DECLARE_MODULE(zguicheckbutton);
Z_DECLARE_MODULE(zguitextbutton);
Z_DECLARE_MODULE(zguitooltip);
Z_DECLARE_MODULE(zguicheckbuttongroup);
Z_DECLARE_MODULE(zguitextentry);
Z_DECLARE_MODULE(zguitextview);
Z_DECLARE_MODULE(zguidirlister);
Z_DECLARE_MODULE(zguicmdentry);
Z_DECLARE_MODULE(zguihorislidergroup);
Z_DECLARE_MODULE(zguislider2);
Z_DECLARE_MODULE(zguiipaddressentry);
Z_DECLARE_MODULE(zguitabbedlayout);
Z_DECLARE_MODULE(zguitexttable);
Z_DECLARE_MODULE(zguislideshow);
Z_DECLARE_MODULE(zguitextureview);
Z_DECLARE_MODULE(zguislide);
Z_DECLARE_MODULE(zguifadeouttextlabel);
Z_DECLARE_MODULE(zguitickerwidget);
Z_DECLARE_MODULE(zguicategorybrowser);
Z_DECLARE_MODULE(zguicanvas);
Z_DECLARE_MODULE(zguidiagramcanvas);
Z_DECLARE_MODULE(zguibar);
Z_DECLARE_MODULE(zguicolorlabel);
Z_DECLARE_MODULE(zguicolorpicker);
Z_DECLARE_MODULE(zguicoloradjust);
Z_DECLARE_MODULE(zguicolorslidergroup);
Z_DECLARE_MODULE(zguicoloradjustwindow);
Z_DECLARE_MODULE(zguicontextmenu);
Z_DECLARE_MODULE(zguisettingsform);
Z_DECLARE_MODULE(zguiconsolewindow);
Z_DECLARE_MODULE(zguidockwindow);
Z_DECLARE_MODULE(zguifiledialog);
Z_DECLARE_MODULE(zguimessagebox);
Z_DECLARE_MODULE(zguitextwindow);
Z_DECLARE_MODULE(zguiwatcherwindow);
Z_DECLARE_MODULE(zguigraphicsbrowserwindow);
Z_DECLARE_MODULE(zguitexbrowserwindow);
Z_DECLARE_MODULE(zguisysteminfowindow);
Z_DECLARE_MODULE(zguiadjustdisplaywindow);
Z_DECLARE_MODULE(zguiscenecontrolwindow);

// Adds the modules to the kernel server ks one by one, in the order written. A class's superclass,
// named in the string of its Z_IMPLEMENT_CLASS, has to come first. For example, zguiwidget is
// added before zguilabel, zguiformlayout before zguihorislidergroup, and zguiclientwindow before
// zguigraphicsbrowserwindow and zguimessagebox.
void zgui_package(zKernelServer* ks) {
  // The server and the skin come first, then zguiwidget, from which zguilabel and others derive.
  Z_ADD_MODULE(ks, zguiserver);
  Z_ADD_MODULE(ks, zguiskin);
  Z_ADD_MODULE(ks, zguiwidget);
  Z_ADD_MODULE(ks, zguibar);
  Z_ADD_MODULE(ks, zguibutton);
  Z_ADD_MODULE(ks, zguicanvas);
  Z_ADD_MODULE(ks, zguicolorlabel);
  Z_ADD_MODULE(ks, zguicolorpicker);
  Z_ADD_MODULE(ks, zguidragbox);
  Z_ADD_MODULE(ks, zguiformlayout);
  Z_ADD_MODULE(ks, zguilabel);
  Z_ADD_MODULE(ks, zguislideshow);
  Z_ADD_MODULE(ks, zguitextureview);
  Z_ADD_MODULE(ks, zguitextview);
  Z_ADD_MODULE(ks, zguiwindow);
  Z_ADD_MODULE(ks, zguicategorybrowser);
  Z_ADD_MODULE(ks, zguicheckbuttongroup2);
  Z_ADD_MODULE(ks, zguicoloradjust);
  Z_ADD_MODULE(ks, zguicolorslidergroup);
  Z_ADD_MODULE(ks, zguidiagramcanvas);
  Z_ADD_MODULE(ks, zguihorislidergroup);
  Z_ADD_MODULE(ks, zguisettingsform);
  Z_ADD_MODULE(ks, zguislider2);
  Z_ADD_MODULE(ks, zguitabbedlayout);
  Z_ADD_MODULE(ks, zguitexttable);
  Z_ADD_MODULE(ks, zguislide);
  Z_ADD_MODULE(ks, zguitextlabel);
  Z_ADD_MODULE(ks, zguicmdentry);
  Z_ADD_MODULE(ks, zguidirlister);
  // The client window is added ahead of the window classes added after it, which include the
  // message box and the graphics browser, both derived from it.
  Z_ADD_MODULE(ks, zguiclientwindow);
  Z_ADD_MODULE(ks, zguicheckbutton);
  Z_ADD_MODULE(ks, zguifadeouttextlabel);
  Z_ADD_MODULE(ks, zguitextbutton);
  Z_ADD_MODULE(ks, zguitextentry);
  Z_ADD_MODULE(ks, zguitickerwidget);
  Z_ADD_MODULE(ks, zguitooltip);
  Z_ADD_MODULE(ks, zguiadjustdisplaywindow);
  Z_ADD_MODULE(ks, zguicoloradjustwindow);
  Z_ADD_MODULE(ks, zguiconsolewindow);
  Z_ADD_MODULE(ks, zguicontextmenu);
  Z_ADD_MODULE(ks, zguidockwindow);
  Z_ADD_MODULE(ks, zguifiledialog);
  Z_ADD_MODULE(ks, zguigraphicsbrowserwindow);
  Z_ADD_MODULE(ks, zguimessagebox);
  Z_ADD_MODULE(ks, zguiscenecontrolwindow);
  Z_ADD_MODULE(ks, zguisysteminfowindow);
  Z_ADD_MODULE(ks, zguitexbrowserwindow);
  Z_ADD_MODULE(ks, zguitextwindow);
  Z_ADD_MODULE(ks, zguiwatcherwindow);
  Z_ADD_MODULE(ks, zguicheckbuttongroup);
  Z_ADD_MODULE(ks, zguiipaddressentry);
}
