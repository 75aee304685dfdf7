/*
  zGuiTextEntry: a one-line text field (script class "zguitextentry",
  superclass "zguitextlabel"), and zGuiIpAddressEntry (script class
  "zguiipaddressentry", superclass "zguitextentry"), which takes digits and
  full stops only.

  A click inside activates the entry; while active it takes characters and
  the editing keys (backspace, delete, home, end, left, right, insert) and
  draws a cursor box with the cursor brush. Return, Esc, a click elsewhere
  or hiding accept the line: an empty line gets the empty text, then the
  action runs (command, then the Action event) and the entry goes inactive.
  Return in the frame of activation (before the entry was drawn) is left to
  others. The text is the content of the entry's zEditLine (47 characters
  unless SetMaxLength says otherwise).

  A line wider than the field scrolls: it is drawn from its first shown
  character (GetFirstShown), left-aligned and clipped at the field's right,
  with the first shown character moved as little as keeps the cursor box
  inside the field. A line that fits is drawn with the label's alignment.

      zGuiTextEntry* e = (zGuiTextEntry*)ks->New("zguitextentry", "Name");
      e->SetCursorBrush("textcursor");
      e->SetEmptyText("none");
      e->SetCommand("onNameEntered");
*/
#pragma once

#include <memory>

#include "gui/zguitextlabel.h"
#include "util/zeditline.h"

class zGuiTextEntry : public zGuiTextLabel {
 public:
  // Where the cursor goes on activation.
  enum CursorPos : int {
    Left = 0,
    Center = 1,
    Right = 2,
  };
  // Smallest and largest line editor size SetMaxLength takes.
  static constexpr int MinMaxLength = 1;
  static constexpr int MaxMaxLength = 65536;

  // Inactive, a line editor of 48 bytes, cursor to the right on activation.
  zGuiTextEntry();
  // Frees the line editor.
  ~zGuiTextEntry() override;

  // Clears just-activated; draws brush, cursor box and text; false when hidden.
  bool Render() override;
  // Tracks mouse-over, then the widget behaviour.
  bool OnMouseMoved(const vector2& mousePos) override;
  // Activates when the mouse is over, else accepts when active; always false.
  bool OnButtonDown(const vector2& mousePos) override;
  // Types the character while active.
  void OnChar(unsigned char charCode) override;
  // The editing keys while active; true when handled.
  bool OnKeyDown(int key) override;
  // Accepts the line when active.
  void OnHide() override;
  // Replaces the line (truncated to the size - 1), cursor 0 (asserts a text).
  void SetText(const char* text) override;
  // The line (asserts there is one).
  const char* GetText() const override;

  // Names the cursor brush.
  void SetCursorBrush(const char* name) { this->cursorBrush.SetName(name); }
  // The cursor brush name, null when none.
  const char* GetCursorBrush() const { return this->cursorBrush.GetNameOrNull(); }
  // A new, empty line editor of `size` bytes with the entry's overstrike mode; sizes outside 1..65536 are logged and refused.
  bool SetMaxLength(int size);
  // The line editor's size.
  int GetMaxLength() const;
  // Activates (cursor to the initial position) or deactivates, without action.
  void SetActive(bool b);
  // The active flag.
  bool GetActive() const { return this->active; }
  // The text put into an empty line on acceptance (asserts a text).
  void SetEmptyText(const char* text);
  // The empty text.
  const char* GetEmptyText() const { return this->emptyText.Get(); }
  // Sets overstrike here and in the line editor.
  void SetOverstrike(bool b);
  // The entry's overstrike flag.
  bool GetOverstrike() const { return this->overstrike; }
  // The cursor position on activation (asserts not Center).
  void SetInitialCursorPos(int pos);
  // The cursor position on activation.
  int GetInitialCursorPos() const { return this->initialCursorPos; }
  // File-name mode, copied into the line editor before every character.
  void SetFileMode(bool b) { this->fileMode = b; }
  // The file-name mode.
  bool GetFileMode() const { return this->fileMode; }
  // The line editor.
  zEditLine* GetLineEditor() const { return this->lineEditor.get(); }
  // The screen-space box of the cursor as Render draws it (valid while active, with a resolved font).
  rectangle GetCursorRect();
  // The first character drawn: 0 while the line fits the field, else where its scrolled part starts.
  int GetFirstShown() const { return this->firstShown; }

 protected:
  // Empty text into an empty line, action, deactivation.
  void Accept();
  // The text rectangle: the screen rectangle less the border on each side.
  rectangle GetTextRect();
  // Moves the first shown character so that the cursor box lies inside the text rectangle (0 when the line fits;
  // the font must be current). True when the line is scrolled (wider than the field).
  bool ScrollToCursor();

  bool mouseOver;
  bool active;
  bool justActivated;
  bool fileMode;
  std::unique_ptr<zEditLine> lineEditor;
  zString emptyText;
  zGuiBrush cursorBrush;
  bool overstrike;
  int initialCursorPos;
  int firstShown = 0;
};

class zGuiIpAddressEntry : public zGuiTextEntry {
 public:
  zGuiIpAddressEntry();
  ~zGuiIpAddressEntry() override;
  // Types digits and full stops only, while active.
  void OnChar(unsigned char charCode) override;
};

// Class-init of "zguitextentry".
bool zguitextentry_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguitextentry".
void* zguitextentry_new();
// Class-init of "zguiipaddressentry".
bool zguiipaddressentry_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguiipaddressentry".
void* zguiipaddressentry_new();
