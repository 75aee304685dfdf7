/*
  zConServer: the in-game console (script class "zconserver", superclass
  "zroot"; singleton, created by the application at /sys/servers/console).

  While open it takes the keyboard: it edits one command line with a cursor,
  keeps a history of executed lines, runs each entered line through the
  script server at /sys/servers/script (with fail-on-error cleared while the
  line runs) and draws the last log lines with the prompt line over the
  whole screen. While closed it can instead show a live list of the zEnv
  variables under /sys/var whose names match a wildcard pattern (the
  watcher).

      zConServer* con = (zConServer*)ks->New("zconserver", "/sys/servers/console");
      con->Toggle();                 // the entity input server on "Console"
      ...                            // every frame:
      con->HandleEvents();           // called by the input server's trigger
      con->Render();                 // called by the render path after the GUI

  Keys the open console consumes are marked handled in the input server's
  event list, so they feed no input mapping; other keys (esc, tab, function
  and punctuation keys) pass on. Scripts use open, close, toggle, watch and
  unwatch.

  Render draws through zGfxServer2's positioned text queue (Text); its code
  lives in zconserver_render.cpp so that programs which never draw the
  console need not link the graphics library.
*/
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "input/zinputevent.h"
#include "input/zinputserver.h"
#include "kernel/zautoref.h"
#include "kernel/zroot.h"
#include "kernel/zscriptserver.h"
#include "util/zlinebuffer.h"
#include "util/zstring.h"

class zConServer : public zRoot {
 public:
  // Capacity of the edit line, terminator included (511 characters at most).
  static const int EditLineSize = 512;
  // Font height in pixels that the console and the watcher lay out with.
  static const int FontHeight = 16;
  // Most log lines taken from the log handler's line buffer per frame.
  static const int MaxLogLines = 512;

  // Closed console and watcher, empty edit line and history (asserts "0 == Singleton" and "this->envClass").
  zConServer();
  // Clears the singleton (asserts "Singleton").
  ~zConServer() override;
  // The singleton, or null.
  static zConServer* Instance() { return Singleton; }

  // Opens the console: it takes the keyboard and is drawn.
  void Open() { this->consoleOpen = true; }
  // Closes the console (edit line, history and scroll offset stay).
  void Close() { this->consoleOpen = false; }
  // Opens a closed console, closes an open one.
  void Toggle() { this->consoleOpen = !this->consoleOpen; }
  // True while the console is open.
  bool IsOpen() const { return this->consoleOpen; }
  // Shows the watcher for the variables of /sys/var matching the pattern (null: empty pattern).
  void Watch(const char* pattern);
  // Hides the watcher.
  void Unwatch() { this->watchersOpen = false; }
  // True while the watcher is on.
  bool AreWatchersOpen() const { return this->watchersOpen; }
  // The watcher's wildcard pattern.
  const char* GetWatchPattern() const { return this->watchPattern.Get(); }

  // Offers every event of the input server's frame list to HandleEvent and marks the consumed ones handled; nothing while closed.
  void HandleEvents();
  // Edits the line for one event; true when the event is consumed.
  bool HandleEvent(const zInputEvent* e);
  // Draws the console when open, else the watcher when on, else nothing.
  void Render();

  // True when the key code is one the open console consumes.
  static bool IsConsumedKey(int key);
  // The command line being typed.
  const char* GetEditLine() const { return this->editLine; }
  // The cursor position in the edit line (0..511).
  int GetCursorPos() const { return this->cursorPos; }
  // True in overwrite mode.
  bool IsOverwrite() const { return this->overwrite; }
  // True while the "ctrl" key is held.
  bool IsCtrlDown() const { return this->ctrlDown; }
  // How many log lines the view is moved back.
  int GetScrollOffset() const { return this->scrollOffset; }
  // How many steps back from the newest history line the edit line was taken.
  int GetHistoryIndex() const { return this->historyIndex; }
  // The executed lines.
  const zLineBuffer& GetHistory() const { return this->history; }

  static zConServer* Singleton;

 protected:
  // Types one character at the cursor (insert or overwrite).
  void AddChar(char c);
  // Deletes the character at `pos`; the rest moves left.
  void DeleteCharAt(int pos);
  // Runs the edit line: history, echo with the prompt, the script server, then an empty line.
  void Execute();
  // One history step back (older).
  void HistoryBack();
  // One history step forward (newer).
  void HistoryForward();
  // Copies the history line `historyIndex` steps back from the newest into the edit line.
  void HistoryWalk(int undo);
  // Cursor to the first character of the word at or before it.
  void WordLeft();
  // Cursor to the start of the next word, at most to the end of the text.
  void WordRight();
  // Length of the edit line's text.
  int EditLen() const;
  // Draws the log lines and the prompt line for a display of that height.
  void RenderConsole(int displayHeight, int fontHeight);
  // Draws the watched variables for a display of that height.
  void RenderWatchers(int displayHeight, int fontHeight);
  // The pieces a row of text takes on the screen, broken at its spaces to `width` (relative to the display)
  // in the font the console is drawn with; kept for the next frames while the width stays.
  const std::vector<std::string>& WrapRow(const std::string& text, float width);

  zAutoRef<zInputServer> refInputServer;
  zAutoRef<zScriptServer> refScriptServer;
  zClass* envClass;
  bool consoleOpen;
  bool watchersOpen;
  int historyIndex;
  zLineBuffer history;
  int cursorPos;
  bool overwrite;
  bool ctrlDown;
  int scrollOffset;
  zString watchPattern;
  char editLine[EditLineSize];
  // The rows drawn last, by text, for the width they were wrapped to.
  float wrapWidth = 0.0f;
  std::unordered_map<std::string, std::vector<std::string>> wrapCache;
};

// Class-init of "zconserver": names the class, links "zroot", builds its commands.
bool zconserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zconserver".
void* zconserver_new();
