/*
  zGuiDockWindow (script class "zguidockwindow", superclass
  "zguiclientwindow"): the system GUI's strip of nine icon buttons at the
  bottom centre of the screen. Seven open a tool window each (a new one per
  click, by class name through zGuiServer::NewWindow), one switches back to
  the user GUI and one asks the script server to quit.

  The start-up script makes it in the system root window and sets its
  rectangle again once it is shown, which places the buttons:

      set dock [/sys/servers/gui.newwindow zguidockwindow true]
      eval $dock.setrect [$dock.getrect]

  It is a bare strip: no title bar, close or size button, not movable.
*/
#pragma once

#include "gui/zguiclientwindow.h"
#include "kernel/zautoref.h"
#include "kernel/zref.h"
#include "kernel/zscriptserver.h"

class zGuiDockWindow : public zGuiClientWindow {
 public:
  // The buttons, left to right.
  enum Button : int {
    Console = 0,
    TexBrowser,
    GfxBrowser,
    SceneControl,
    Watcher,
    SysInfo,
    AdjustDisplay,
    HideGui,
    Quit,
    NumButtons,
  };
  // Script server at "/sys/servers/script", no buttons.
  zGuiDockWindow();
  ~zGuiDockWindow() override;
  // Builds the nine buttons and sets the rectangle from the size of "console_n".
  void OnShow() override;
  // Releases the buttons, then the client window behaviour.
  void OnHide() override;
  // A button's release runs its action; every event then goes to the client window.
  void OnEvent(const zGuiEvent& event) override;
  // A button while shown, else null.
  zGuiButton* GetButton(int i) const;
  // The object name of button i (asserts the index).
  static const char* ButtonName(int i);
  // The window class a button opens, null for the hide and quit buttons.
  static const char* ButtonWindowClass(int i);

 private:
  zAutoRef<zScriptServer> refScriptServer;
  zRef<zGuiButton> refButtons[NumButtons];
};

// Class-init of "zguidockwindow".
bool zguidockwindow_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguidockwindow".
void* zguidockwindow_new();
