// zGuiCmdEntry: the script console widget.
#include "gui/zguicmdentry.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gui/zguiserver.h"
#include "input/zinputkeys.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "kernel/zscriptserver.h"
#include "util/zlinebuffer.h"

Z_IMPLEMENT_CLASS_NOCMDS(zGuiCmdEntry, zguicmdentry, "zguitextview")

namespace {

// Looked up by path on each call, because a command can release the server. The result may be
// null, and every caller checks it.
zScriptServer* ScriptServer() {
  return dynamic_cast<zScriptServer*>(zKernelServer::Instance()->Lookup("/sys/servers/script"));
}

// Most log lines the entry fetches in one frame.
constexpr int MaxLogLines = 511;

}  // namespace

zGuiCmdEntry::zGuiCmdEntry() : lineEditor(1024), ctrlKey(false), historyCursor(0) { this->history.reserve(16); }

zGuiCmdEntry::~zGuiCmdEntry() {}

// Commands run in the directory remembered after the last command. If that object is gone or was
// never set, the kernel's current directory is used.
zRoot* zGuiCmdEntry::CwdToPush() const {
  zRoot* cwd = this->refCwd.getunsafe();
  return cwd ? cwd : zKernelServer::Instance()->GetCwd();
}

// The word starts after the last space before the cursor, and the completion prefix is the part
// after its last '/', '\\' or ':'. The path ends at the last '/' (failing that, '\\', then ':').
// Example: "sel /sys/ser" gives the prefix "ser" and the path "/sys/".
void zGuiCmdEntry::ResetCompletion() {
  const char* text = this->lineEditor.GetContent();
  const int cursor = this->lineEditor.GetCursorPos();
  int wordStart = 0;
  for (int i = 0; i < cursor; i++) {
    if (text[i] == ' ') wordStart = i + 1;
  }
  const std::string word(text + wordStart, size_t(cursor - wordStart));
  const size_t lastSep = word.find_last_of("/\\:");
  this->tabComplete.SetPrefix(lastSep == std::string::npos ? word.c_str() : word.c_str() + lastSep + 1);
  size_t pathEnd = word.rfind('/');
  if (pathEnd == std::string::npos) pathEnd = word.rfind('\\');
  if (pathEnd == std::string::npos) pathEnd = word.rfind(':');
  std::string path = pathEnd == std::string::npos ? std::string() : word.substr(0, pathEnd + 1);

  this->tabComplete.ClearCandidates();
  zKernelServer* ks = zKernelServer::Instance();
  // Relative paths resolve against the entry's own directory; the kernel's directory is restored
  // at the end.
  ks->PushCwd(this->CwdToPush());
  zRoot* obj = nullptr;
  if (path.empty()) {
    obj = ks->GetCwd();
  } else {
    // "/sys/" names the object "/sys".
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    obj = ks->Lookup(path.c_str());
  }
  if (obj) {
    for (zRoot* child = obj->GetHead(); child; child = child->GetSucc()) {
      const char* name = child->GetName();
      // Unnamed children are not offered as candidates.
      if (name && name[0]) this->tabComplete.AddCandidate(zString(name));
    }
  }
  ks->PopCwd();
}

// With no further match the line is left as it is. Otherwise the text left of the cursor back to a
// space or '/' is deleted and the match is inserted.
void zGuiCmdEntry::TabComplete() {
  const std::string match(this->tabComplete.GetNextMatch());
  if (match.empty()) return;
  this->lineEditor.DeleteLeftUntil(" /");
  this->lineEditor.InsertString(match.c_str());
}

// Echoes the prompt and line to the log, then runs the line with fail-on-error off. The previous
// setting is restored on whichever script server exists afterwards.
void zGuiCmdEntry::Execute() {
  zKernelServer* ks = zKernelServer::Instance();
  zScriptServer* ss = ScriptServer();
  const std::string line(this->lineEditor.GetContent());
  // The reference shows afterwards, through isvalid(), whether the command released this entry.
  zRef<zGuiWidget> self(this);
  ks->PushCwd(this->CwdToPush());
  if (ss) {
    const zString prompt = ss->Prompt();
    z_printf("%s%s\n", prompt.Get(), line.c_str());
    const bool failOnError = ss->GetFailOnError();
    ss->SetFailOnError(false);
    zString result;
    const bool ran = ss->Run(line.c_str(), result);
    // The command may have released the script server's owner chain or this entry.
    zScriptServer* after = ScriptServer();
    if (after) after->SetFailOnError(failOnError);
    // A failed line's error was logged by the script server, and a result that the line's "puts" printed is
    // in the log already: neither is echoed a second time.
    const bool printed = after == ss && after->GetResultPrinted();
    if (ran && !printed && !result.IsEmpty()) z_printf("%s\n", result.Get());
  }
  // The entry is gone: only the kernel's directory is restored, and no member is touched.
  if (!self.isvalid()) {
    ks->PopCwd();
    return;
  }
  // Empty lines are not stored. The cursor goes one past the newest entry, so the next Up shows
  // that entry.
  if (!line.empty()) {
    this->history.push_back(line);
    this->historyCursor = int(this->history.size());
  }
  this->lineEditor.SetContent("");
  // A command that changed the directory (for example a select) makes that directory the entry's
  // own and rebuilds the candidates.
  zRoot* now = ks->GetCwd();
  if (now != this->refCwd.getunsafe()) {
    this->refCwd.set(now);
    this->ResetCompletion();
  }
  ks->PopCwd();
}

// Requires historyCursor to be within the history; the Up and Down handlers clamp it before
// calling.
void zGuiCmdEntry::ShowHistoryEntry() {
  this->lineEditor.SetContent(this->history[size_t(this->historyCursor)].c_str());
  this->lineEditor.CursorEnd();
}

// Skips the spaces left of the cursor, then the word: "ab cd|" puts the cursor at 3.
void zGuiCmdEntry::WordLeft() {
  const char* text = this->lineEditor.GetContent();
  int c = this->lineEditor.GetCursorPos();
  while (c > 0 && text[c - 1] == ' ') c--;
  while (c > 0 && text[c - 1] != ' ') c--;
  this->lineEditor.SetCursorPos(c);
}

// Always moves at least one place, then on past spaces, a word and further spaces. Example: "ab
// cd" from 0 goes to 1, stops at 2 after the word, and ends at 3.
void zGuiCmdEntry::WordRight() {
  const char* text = this->lineEditor.GetContent();
  const int len = this->lineEditor.GetLength();
  int c = this->lineEditor.GetCursorPos();
  if (c < len) c++;
  while (c < len && text[c] == ' ') c++;
  while (c < len && text[c] != ' ') c++;
  while (c < len && text[c] == ' ') c++;
  this->lineEditor.SetCursorPos(c);
}

// When reset is true, the candidates are rebuilt after the key. Tab leaves reset false, so
// repeated Tabs step through the same candidates. Tab, Ctrl and unlisted keys report the key as
// unhandled.
bool zGuiCmdEntry::OnKeyDown(int key) {
  bool reset = true;
  bool handled = true;
  switch (key) {
    case Z_KEY_BS: this->lineEditor.DeleteLeft(); break;
    case Z_KEY_TAB:
      this->TabComplete();
      reset = false;
      handled = false;
      break;
    case Z_KEY_RETURN: {
      zRef<zGuiWidget> self(this);
      this->Execute();
      // Stops before touching any member if the executed command released this entry.
      if (!self.isvalid()) return true;
      break;
    }
    case Z_KEY_CTRL:
      this->ctrlKey = true;
      reset = false;
      handled = false;
      break;
    case Z_KEY_END: this->lineEditor.CursorEnd(); break;
    case Z_KEY_HOME: this->lineEditor.CursorHome(); break;
    case Z_KEY_LEFT:
      if (this->ctrlKey) {
        this->WordLeft();
      } else {
        this->lineEditor.CursorLeft();
      }
      break;
    case Z_KEY_RIGHT:
      if (this->ctrlKey) {
        this->WordRight();
      } else {
        this->lineEditor.CursorRight();
      }
      break;
    case Z_KEY_UP:
      if (!this->history.empty()) {
        // The cursor is clamped to the range 0 to size-1. Right after Execute it equals the size,
        // so Up shows the newest line.
        if (--this->historyCursor < 0) this->historyCursor = 0;
        if (this->historyCursor >= int(this->history.size())) this->historyCursor = int(this->history.size()) - 1;
        this->ShowHistoryEntry();
      }
      break;
    case Z_KEY_DOWN:
      if (!this->history.empty()) {
        // Down stops at the newest entry; it never goes back to an empty line.
        if (++this->historyCursor > int(this->history.size()) - 1) this->historyCursor = int(this->history.size()) - 1;
        if (this->historyCursor < 0) this->historyCursor = 0;
        this->ShowHistoryEntry();
      }
      break;
    case Z_KEY_INSERT:
      this->lineEditor.ToggleOverstrike();
      reset = false;
      break;
    case Z_KEY_DELETE: this->lineEditor.Delete(); break;
    default:
      reset = false;
      handled = false;
      break;
  }
  if (reset) this->ResetCompletion();
  return handled;
}

void zGuiCmdEntry::OnKeyUp(int key) {
  if (key == Z_KEY_CTRL) this->ctrlKey = false;
}

// Only characters the editor accepts are inserted and rebuild the candidates. The base class
// receives every character.
void zGuiCmdEntry::OnChar(unsigned char charCode) {
  if (this->lineEditor.IsCharAccepted(char(charCode))) {
    this->lineEditor.InsertChar(char(charCode));
    this->ResetCompletion();
  }
  zGuiWidget::OnChar(charCode);
}

// Remembers the kernel's directory at show time as the directory for commands.
void zGuiCmdEntry::OnShow() {
  this->refCwd.set(zKernelServer::Instance()->GetCwd());
  this->ResetCompletion();
  zGuiTextView::OnShow();
}

// The whole text is rebuilt on each frame. The input line, with "|" at the cursor, is drawn only
// while the entry has focus.
void zGuiCmdEntry::OnFrame() {
  if (!this->shown) return;
  this->BeginAppend();
  zKernelServer* ks = zKernelServer::Instance();
  // Lines wider than the view wrap onto the next lines, so nothing of them is cut at the right edge; the
  // input line takes the last line (or lines) and the newest log lines fill the rest above it.
  std::vector<std::string> input;
  if (this->HasFocus()) {
    std::string line;
    if (zScriptServer* ss = ScriptServer()) {
      ks->PushCwd(this->CwdToPush());
      line = ss->Prompt().Get();
      ks->PopCwd();
    }
    const char* text = this->lineEditor.GetContent();
    const int cursor = this->lineEditor.GetCursorPos();
    line.append(text, size_t(cursor));
    line += "|";
    line += text + cursor;
    input = this->WrapToWidth(line);
  }
  zLogHandler* log = ks->GetLogHandler();
  zLineBuffer* buffer = log ? log->GetLineBuffer() : nullptr;
  if (buffer) {
    // Room for the log is the visible lines minus the input lines. At least one line is always
    // kept free: 20 visible lines and an input that wraps to 2 leave 18.
    int maxLines = this->GetNumVisibleLines() - std::max(1, int(input.size()));
    // A very tall view shows at most the lines one fetch can give.
    if (maxLines > MaxLogLines) maxLines = MaxLogLines;
    if (maxLines > 0) {
      // The log's lines whole (the line buffer cuts them at 79 characters, in the middle of a word), newest
      // first, each wrapped to the view at its spaces, until the room is full; then shown oldest first.
      std::vector<std::string> lines;
      const int got = buffer->GetWholeLines(lines, maxLines);
      std::vector<std::string> shown;
      for (int i = 0; i < got && int(shown.size()) < maxLines; i++) {
        const std::vector<std::string> pieces = this->WrapToWidth(lines[size_t(i)]);
        // Pieces are pushed last first, so when the room runs out, the earliest pieces of the
        // oldest line fetched are dropped. A line wrapped into A and B is stored as B, A and comes
        // out as A, B.
        for (auto p = pieces.rbegin(); p != pieces.rend() && int(shown.size()) < maxLines; ++p) shown.push_back(*p);
      }
      for (auto p = shown.rbegin(); p != shown.rend(); ++p) this->AppendLine(p->c_str());
    }
  }
  // Appended last, so the input sits below the log.
  for (const std::string& piece : input) this->AppendLine(piece.c_str());
  this->EndAppend();
  zGuiTextView::OnFrame();
}
