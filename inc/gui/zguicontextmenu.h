/*
  zGuiContextMenu (script class "zguicontextmenu", superclass
  "zguiclientwindow"): a modal, frameless popup at the mouse listing its
  entries as a column of text buttons. Releasing the right button over an
  entry sets the selected index and posts MenuEntrySelected with the menu as
  sender; any right-button release closes the menu.

      set m [/sys/servers/gui.newwindow zguicontextmenu false]
      $m.addentry "Copy"
      $m.addentry "Paste"
      $m.show

  The listener that receives MenuEntrySelected reads the chosen entry with
  GetSelectedIndex (-1 while none was chosen).

  Entries added while it is shown appear at its next showing. The menu is
  moved onto the screen when it would stick out.
*/
#pragma once

#include <memory>
#include <vector>

#include "gui/zguibutton.h"
#include "gui/zguiclientwindow.h"
#include "kernel/zref.h"
#include "util/zstring.h"

class zGuiContextMenu : public zGuiClientWindow {
 public:
  // No entries, selected index -1.
  zGuiContextMenu();
  ~zGuiContextMenu() override;
  // One text button per entry at the mouse position (fatal assertion "skin" without a skin).
  void OnShow() override;
  // Releases the entry buttons (the entries stay), then the client window behaviour.
  void OnHide() override;
  // A right release selects the entry under it (if any) and closes the menu.
  void OnEvent(const zGuiEvent& event) override;
  // Appends an entry (fatal assertion "entry" on null); shown at the next OnShow.
  void AddEntry(const char* entry);
  // The number of entries.
  int GetNumEntries() const { return int(this->entries.size()); }
  // The index of the chosen entry, -1 when none.
  int GetSelectedIndex() const { return this->selectedIndex; }
  // Entry button i while shown, else null.
  zGuiTextButton* GetEntryButton(int i) const;
  // The number of entry buttons (0 while hidden).
  int GetNumEntryButtons() const { return int(this->entryButtons.size()); }

 private:
  std::vector<zString> entries;
  std::vector<std::unique_ptr<zRef<zGuiTextButton>>> entryButtons;
  int selectedIndex;
};

// Class-init of "zguicontextmenu".
bool zguicontextmenu_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguicontextmenu".
void* zguicontextmenu_new();
