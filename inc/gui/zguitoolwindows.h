/*
  Four small tool windows, each hosting one main widget (all
  zGuiClientWindow subclasses without script commands):

  zGuiWatcherWindow ("zguiwatcherwindow", title "Debug Watcher") lists the
  environment variables under "/sys/var" whose names match the wildcard
  pattern in its entry, rebuilt every frame; "no matches" when none does.
  The values line up in a column after the names; a list that gets shorter
  (a narrower pattern) scrolls back so that it stays in view.

  zGuiTextWindow ("zguitextwindow") shows a text file read through the file
  server; the caller names it before showing:

      auto* t = (zGuiTextWindow*)gui->NewWindow("zguitextwindow", false);
      t->SetFileName("home:readme.txt");
      t->Show();

  zGuiConsoleWindow ("zguiconsolewindow", title "Shell") hosts a command
  entry that runs script commands.

  zGuiColorAdjustWindow ("zguicoloradjustwindow", title "Color
  Adjustment") hosts a colour adjust widget; its changes are posted again
  as SliderChanged with the window as sender. SetColor and GetColor forward
  to that widget and are valid only while the window is shown. It is 256 x
  312 pixels on every display.
*/
#pragma once

#include "gui/zguiclientwindow.h"
#include "gui/zguicmdentry.h"
#include "gui/zguicolor.h"
#include "gui/zguitextentry.h"
#include "gui/zguitextlabel.h"
#include "gui/zguitextview.h"
#include "kernel/zref.h"
#include "mathlib/vector4.h"
#include "util/zstring.h"

class zClass;

class zGuiWatcherWindow : public zGuiClientWindow {
 public:
  // Longest line in characters (a longer one is cut).
  static constexpr int MaxLineLength = 511;
  // Looks up the class "zenv" (fatal assertion "0 != this->envClass").
  zGuiWatcherWindow();
  ~zGuiWatcherWindow() override;
  // Pattern label, pattern entry ("*") and text view.
  void OnShow() override;
  // Releases the children, then the client window behaviour.
  void OnHide() override;
  // Rebuilds the list, then the window behaviour.
  void OnFrame() override;
  // Refills the text view from "/sys/var" and the pattern.
  void UpdateList();
  // The children while shown, else null.
  zGuiTextLabel* GetLabel() const { return this->refLabel.getunsafe(); }
  zGuiTextEntry* GetEntry() const { return this->refEntry.getunsafe(); }
  zGuiTextView* GetTextView() const { return this->refTextView.getunsafe(); }

 private:
  zRef<zGuiTextLabel> refLabel;
  zRef<zGuiTextEntry> refEntry;
  zRef<zGuiTextView> refTextView;
  zClass* envClass;
};

class zGuiTextWindow : public zGuiClientWindow {
 public:
  // No file name.
  zGuiTextWindow();
  ~zGuiTextWindow() override;
  // Close button and text view, then loads the file (fatal assertion "skin" without a skin).
  void OnShow() override;
  // Releases the children, then the client window behaviour.
  void OnHide() override;
  // The close button's release closes the window.
  void OnEvent(const zGuiEvent& event) override;
  // The file shown at the next OnShow (null: none).
  void SetFileName(const char* n) { this->fileName = n ? n : ""; }
  const char* GetFileName() const { return this->fileName.Get(); }
  // The children while shown, else null.
  zGuiTextView* GetTextView() const { return this->refTextView.getunsafe(); }
  zGuiTextButton* GetCloseButton() const { return this->refCloseButton.getunsafe(); }

 private:
  // Fills the text view from the file.
  void LoadText();

  zString fileName;
  zRef<zGuiTextView> refTextView;
  zRef<zGuiTextButton> refCloseButton;
};

class zGuiConsoleWindow : public zGuiClientWindow {
 public:
  zGuiConsoleWindow();
  ~zGuiConsoleWindow() override;
  // The command entry "CmdEntry".
  void OnShow() override;
  // Releases it, then the client window behaviour.
  void OnHide() override;
  // The command entry while shown, else null.
  zGuiCmdEntry* GetCmdEntry() const { return this->refCmdEntry.getunsafe(); }

 private:
  zRef<zGuiCmdEntry> refCmdEntry;
};

class zGuiColorAdjustWindow : public zGuiClientWindow {
 public:
  zGuiColorAdjustWindow();
  ~zGuiColorAdjustWindow() override;
  // The colour adjust widget "ColorAdjust"; not resizable; 256 x 312 pixels.
  void OnShow() override;
  // Releases it, then the client window behaviour.
  void OnHide() override;
  // The widget's SliderChanged is posted again with the window as sender.
  void OnEvent(const zGuiEvent& event) override;
  // Forwards to the colour adjust widget (asserts the window is shown).
  void SetColor(const vector4& c);
  // The colour adjust widget's colour (asserts the window is shown).
  const vector4& GetColor() const;
  // The colour adjust widget while shown, else null.
  zGuiColorAdjust* GetColorAdjust() const { return this->refColorAdjust.getunsafe(); }

 private:
  zRef<zGuiColorAdjust> refColorAdjust;
};

// Class-inits and factories.
bool zguiwatcherwindow_init(zClass* cl, zKernelServer* kernelServer);
void* zguiwatcherwindow_new();
bool zguitextwindow_init(zClass* cl, zKernelServer* kernelServer);
void* zguitextwindow_new();
bool zguiconsolewindow_init(zClass* cl, zKernelServer* kernelServer);
void* zguiconsolewindow_new();
bool zguicoloradjustwindow_init(zClass* cl, zKernelServer* kernelServer);
void* zguicoloradjustwindow_new();
