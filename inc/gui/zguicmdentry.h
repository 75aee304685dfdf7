/*
  zGuiCmdEntry: the script console inside the GUI (script class
  "zguicmdentry", superclass "zguitextview"). Every frame it shows the
  newest lines of the kernel's log and, while it has the focus, the input
  line: the script server's prompt, the typed text and "|" at the cursor.

  Return runs the line through the script server in the entry's own
  current object (fail-on-error off for the call) and logs the prompt with
  the line and the result; a command that selects another object moves the
  entry there. Up and Down walk the history, Tab completes the word before
  the cursor from the names of the objects in the addressed level (cycling
  on repeated presses), Ctrl+Left/Right jump by words.
*/
#pragma once

#include <string>
#include <vector>

#include "gui/zguitextview.h"
#include "kernel/zref.h"
#include "util/zeditline.h"
#include "util/ztabcomplete.h"

class zRoot;

class zGuiCmdEntry : public zGuiTextView {
 public:
  // An empty 1023-character input line, no history.
  zGuiCmdEntry();
  ~zGuiCmdEntry() override;

  // Types the character when the input line takes it, then the widget behaviour (Char event).
  void OnChar(unsigned char charCode) override;
  // Editing, history, completion and execution keys.
  bool OnKeyDown(int key) override;
  // Releasing Ctrl.
  void OnKeyUp(int key) override;
  // Takes the kernel's current object, then the text view's OnShow.
  void OnShow() override;
  // Rebuilds the lines from the log and the input line, then the text view's OnFrame.
  void OnFrame() override;

  // The input line.
  zEditLine& GetInputLine() { return this->lineEditor; }
  // The object commands run in (null when it died).
  zRoot* GetCurrentObject() const { return this->refCwd.getunsafe(); }
  // The history, oldest first.
  const std::vector<std::string>& GetHistory() const { return this->history; }
  int GetHistoryCursor() const { return this->historyCursor; }

 private:
  // Runs the input line.
  void Execute();
  // Candidates for the word before the cursor.
  void ResetCompletion();
  // Replaces the word before the cursor by the next match.
  void TabComplete();
  // The history entry at the cursor into the input line, cursor at its end.
  void ShowHistoryEntry();
  void WordLeft();
  void WordRight();
  // The object to push as the kernel's current object.
  zRoot* CwdToPush() const;

  zEditLine lineEditor;
  bool ctrlKey;
  int historyCursor;
  std::vector<std::string> history;
  zRef<zRoot> refCwd;
  zTabComplete tabComplete;
};

// Class-init of "zguicmdentry".
bool zguicmdentry_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguicmdentry".
void* zguicmdentry_new();
