// zConServer: event handling, line editing, history and execution of the
// in-game console. Drawing lives in zconserver_render.cpp.
#include <cstring>

#include "input/zconserver.h"
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "kernel/ztypes.h"

Z_IMPLEMENT_CLASS(zConServer, zconserver, "zroot")

zConServer* zConServer::Singleton = nullptr;

namespace {

// Longest line the history keeps whole (one line of its line buffer).
const int MaxHistoryLineLen = Z_LINE_LEN - 1;

}  // namespace

zConServer::zConServer()
    : refInputServer("/sys/servers/input"),
      refScriptServer("/sys/servers/script"),
      envClass(nullptr),
      consoleOpen(false),
      watchersOpen(false),
      historyIndex(0),
      cursorPos(0),
      overwrite(false),
      ctrlDown(false),
      scrollOffset(0) {
  z_assert(0 == Singleton);
  Singleton = this;
  std::memset(this->editLine, 0, sizeof(this->editLine));
  this->envClass = zKernelServer::Instance()->FindClass("zenv");
  z_assert(this->envClass);
}

zConServer::~zConServer() {
  z_assert(Singleton);
  Singleton = nullptr;
}

void zConServer::Watch(const char* pattern) {
  this->watchPattern = pattern ? pattern : "";
  this->watchersOpen = true;
}

bool zConServer::IsConsumedKey(int key) {
  switch (key) {
    case Z_KEY_BS:
    case Z_KEY_RETURN:
    case Z_KEY_SHIFT:
    case Z_KEY_CTRL:
    case Z_KEY_SPACE:
    case Z_KEY_END:
    case Z_KEY_HOME:
    case Z_KEY_INSERT:
    case Z_KEY_DELETE:
      return true;
    default:
      break;
  }
  if (key >= Z_KEY_LEFT && key <= Z_KEY_DOWN) return true;     // the four arrows
  if (key >= Z_KEY_1 && key <= Z_KEY_Z) return true;           // digits and letters
  if (key >= Z_KEY_NUM0 && key <= Z_KEY_DIVIDE) return true;   // the numeric pad
  return false;
}

void zConServer::HandleEvents() {
  if (!this->consoleOpen) return;
  zInputServer* is = this->refInputServer.check();
  if (!is) return;
  // A typed line may release the console or the input server; both stay
  // alive until the frame's events are walked.
  this->AddRef();
  is->AddRef();
  for (zInputEvent* e = is->FirstEvent(); e; e = is->NextEvent(e)) {
    if (this->HandleEvent(e)) e->SetHandled(true);
  }
  is->Release();
  this->Release();
}

bool zConServer::HandleEvent(const zInputEvent* e) {
  switch (e->GetType()) {
    case Z_INPUT_KEY_CHAR:
      if (e->GetChar() >= 32 && e->GetChar() < 256) {
        this->AddChar(static_cast<char>(e->GetChar()));
        return true;
      }
      return false;

    case Z_INPUT_KEY_DOWN: {
      const int len = this->EditLen();
      switch (e->GetKey()) {
        case Z_KEY_BS:
          if (this->cursorPos > 0) {
            this->cursorPos--;
            this->DeleteCharAt(this->cursorPos);
          }
          break;
        case Z_KEY_RETURN:
          this->Execute();
          break;
        case Z_KEY_CTRL:
          this->ctrlDown = true;
          break;
        case Z_KEY_END:
          this->cursorPos = len;
          break;
        case Z_KEY_HOME:
          this->cursorPos = 0;
          break;
        case Z_KEY_LEFT:
          if (this->ctrlDown) {
            this->WordLeft();
          } else if (this->cursorPos > 0) {
            this->cursorPos--;
          }
          break;
        case Z_KEY_UP:
          if (this->ctrlDown) {
            this->scrollOffset++;
          } else {
            this->HistoryBack();
          }
          break;
        case Z_KEY_RIGHT:
          if (this->ctrlDown) {
            this->WordRight();
          } else if (this->cursorPos < len) {
            this->cursorPos++;
          }
          break;
        case Z_KEY_DOWN:
          if (this->ctrlDown) {
            this->scrollOffset--;
          } else {
            this->HistoryForward();
          }
          break;
        case Z_KEY_INSERT:
          this->overwrite = !this->overwrite;
          break;
        case Z_KEY_DELETE:
          this->DeleteCharAt(this->cursorPos);
          break;
        default:
          break;
      }
      return IsConsumedKey(e->GetKey());
    }

    case Z_INPUT_KEY_UP:
      if (Z_KEY_CTRL == e->GetKey()) this->ctrlDown = false;
      return IsConsumedKey(e->GetKey());

    default:
      return false;
  }
}

int zConServer::EditLen() const { return static_cast<int>(strnlen(this->editLine, EditLineSize - 1)); }

void zConServer::AddChar(char c) {
  const int last = EditLineSize - 1;  // the place of the terminator that always stays
  int pos = this->cursorPos;
  if (pos < 0) pos = 0;
  if (pos < last) {
    if (this->overwrite) {
      const bool onTerminator = (0 == this->editLine[pos]);
      this->editLine[pos] = c;
      if (onTerminator) this->editLine[pos + 1] = 0;
    } else {
      // Moves [pos, last - 2] one place right; the character at last - 1 is lost.
      std::memmove(this->editLine + pos + 1, this->editLine + pos, static_cast<size_t>(last - 1 - pos));
      this->editLine[pos] = c;
    }
  }
  // Typing at the last place: the character has no room and is dropped.
  pos++;
  if (pos >= last) pos = last;
  this->cursorPos = pos;
  this->editLine[last] = 0;
}

void zConServer::DeleteCharAt(int pos) {
  const int len = this->EditLen();
  if (pos < 0 || pos >= len) return;
  std::memmove(this->editLine + pos, this->editLine + pos + 1, static_cast<size_t>(len - pos));
}

void zConServer::WordLeft() {
  // One step back first, so that a cursor already on a word's first
  // character moves to the previous word.
  int pos = this->cursorPos - 1;
  while (pos >= 0 && ' ' == this->editLine[pos]) pos--;
  while (pos >= 0 && ' ' != this->editLine[pos]) pos--;
  pos++;
  this->cursorPos = pos;
}

void zConServer::WordRight() {
  const int len = this->EditLen();
  int pos = this->cursorPos;
  while (pos < len && ' ' != this->editLine[pos]) pos++;
  while (pos < len && ' ' == this->editLine[pos]) pos++;
  this->cursorPos = pos;
}

void zConServer::HistoryWalk(int undo) {
  int line = this->history.GetTailLine();
  for (int i = 0; i < this->historyIndex; i++) {
    const int prev = this->history.GetPrevLine(line);
    if (prev < 0) {
      // Passed the oldest line: stay on it.
      this->historyIndex += undo;
      break;
    }
    line = prev;
  }
  const char* text = this->history.GetLine(line);
  const size_t n = strnlen(text, EditLineSize - 1);
  std::memcpy(this->editLine, text, n);
  this->editLine[n] = 0;
  this->cursorPos = static_cast<int>(n);
}

void zConServer::HistoryBack() {
  this->historyIndex++;
  this->HistoryWalk(-1);
}

void zConServer::HistoryForward() {
  if (this->historyIndex > 0) this->historyIndex--;
  this->HistoryWalk(+1);
}

void zConServer::Execute() {
  this->historyIndex = 0;
  const int len = this->EditLen();
  if (len > 0) {
    if (len <= MaxHistoryLineLen) {
      this->history.Put(this->editLine);
      this->history.Put("\n");
    } else {
      // The history keeps whole lines only; a wrapped line would come back in pieces.
      z_printf("zConServer: line of %d characters is too long for the history (at most %d), not kept\n", len,
               MaxHistoryLineLen);
    }
  }

  zScriptServer* ss = this->refScriptServer.check();
  const zString prompt = ss ? ss->Prompt() : zString();
  z_printf("%s%s\n", prompt.Get(), this->editLine);

  // The line is taken out of the console before it runs: it may release the
  // console itself, which is then not touched again.
  const zString line(this->editLine);
  std::memset(this->editLine, 0, sizeof(this->editLine));
  this->cursorPos = 0;
  this->scrollOffset = 0;

  if (len > 0) {
    if (ss) {
      // The line may also release the script server while it runs.
      ss->AddRef();
      zString result;
      const bool failOnError = ss->GetFailOnError();
      ss->SetFailOnError(false);
      const bool ran = ss->Run(line.Get(), result);
      ss->SetFailOnError(failOnError);
      // A failed line's error was logged by the script server, and a result that the line's "puts" printed
      // is in the log already: neither is echoed a second time.
      if (ran && !ss->GetResultPrinted() && !result.IsEmpty()) z_printf("%s\n", result.Get());
      ss->Release();
    } else {
      z_printf("zConServer: no script server at /sys/servers/script, line not run\n");
    }
  }
}
