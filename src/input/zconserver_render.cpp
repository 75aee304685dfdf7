// zConServer: drawing of the console and of the variable watcher through the
// graphics server's positioned text queue. Kept apart from the event code so
// that only programs that draw the console link the graphics library.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "gfx2/zgfxserver2.h"
#include "input/zconserver.h"
#include "kernel/zenv.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "mathlib/vector4.h"
#include "util/zstrfuncs.h"
#include "util/zstring.h"
#include "util/zwraptext.h"

void zConServer::Render() {
  if (!this->consoleOpen && !this->watchersOpen) return;
  zGfxServer2* gfx = zGfxServer2::Instance();
  const int displayHeight = gfx->GetDisplayMode().GetHeight();
  if (this->consoleOpen) {
    this->RenderConsole(displayHeight, FontHeight);
  } else {
    this->RenderWatchers(displayHeight, FontHeight);
  }
}

void zConServer::RenderConsole(int displayHeight, int fontHeight) {
  z_assert(this->consoleOpen);
  z_assert(fontHeight > 0);
  z_assert(displayHeight > 0);

  zLogHandler* logHandler = zKernelServer::Instance()->GetLogHandler();
  zLineBuffer* lineBuffer = logHandler ? logHandler->GetLineBuffer() : nullptr;
  if (!lineBuffer) return;
  zGfxServer2* gfx = zGfxServer2::Instance();

  // The prompt line with the cursor drawn as "|".
  zScriptServer* ss = this->refScriptServer.check();
  const zString prompt = ss ? ss->Prompt() : zString();
  const int len = this->EditLen();
  const int cursor = (this->cursorPos < 0) ? 0 : (this->cursorPos > len ? len : this->cursorPos);
  std::string promptLine = prompt.Get();
  promptLine.append(this->editLine, static_cast<size_t>(cursor));
  promptLine += '|';
  promptLine.append(this->editLine + cursor);

  // With a font to measure, every row is wrapped at its spaces to the screen's width (less the shadow's
  // pixel), so that no row runs past the right edge: the log's lines are taken whole (the line buffer cuts
  // them at 79 characters, wherever that falls), and so is the prompt line. Without one, the line buffer's
  // lines are the rows as they are.
  const int displayWidth = gfx->GetDisplayMode().GetWidth();
  float width = 0.0f;
  if (displayWidth > 0 && gfx->GetQueuedTextExtent("X").x > 0.0f) width = 1.0f - 2.0f / float(displayWidth);
  if (width != this->wrapWidth || this->wrapCache.size() > 2048) {
    this->wrapCache.clear();
    this->wrapWidth = width;
  }
  const char* lines[MaxLogLines];
  int numLines = 0;
  std::vector<std::string> promptRows{promptLine};
  if (width > 0.0f) {
    std::vector<std::string> whole;
    lineBuffer->GetWholeLines(whole, MaxLogLines);
    for (size_t i = 0; i < whole.size() && numLines < MaxLogLines; i++) {
      const std::vector<std::string>& pieces = this->WrapRow(whole[i], width);
      for (auto p = pieces.rbegin(); p != pieces.rend() && numLines < MaxLogLines; ++p) lines[numLines++] = p->c_str();
    }
    promptRows = this->WrapRow(promptLine, width);
  } else {
    numLines = lineBuffer->GetLines(lines, MaxLogLines);
  }

  // Rows of log lines; a display lower than five font heights still gets
  // the newest line and the prompt instead of a negative row count. A
  // prompt line of more than one row takes the two spare rows below it
  // first, then rows of the log.
  int rows = displayHeight / fontHeight - 4;
  if (rows < 0) rows = 0;
  const int allRows = rows;
  const int promptExtra = int(promptRows.size()) - 1;
  if (promptExtra > 2) rows -= promptExtra - 2;
  if (rows < 0) rows = 0;
  int top = rows + this->scrollOffset;
  if (top >= numLines) {
    top = numLines - 1;
    this->scrollOffset = top - rows;
  }
  int bottom = top - rows;
  if (bottom < 0) {
    this->scrollOffset = 0;
    bottom = 0;
  }

  const vector4 color(1.0f, 0.69f, 0.43f, 1.0f);
  const float dy = 2.0f / static_cast<float>(allRows + 4);
  const float x = -1.0f;
  float y = -1.0f;
  char buf[1024];
  for (int i = top; i >= bottom; i--) {
    std::snprintf(buf, sizeof(buf), "%.1021s\n", lines[i]);
    gfx->Text(buf, color, x, y);
    y += dy;
  }
  for (const std::string& row : promptRows) {
    gfx->Text(row.c_str(), color, x, y);
    y += dy;
  }
}

const std::vector<std::string>& zConServer::WrapRow(const std::string& text, float width) {
  auto found = this->wrapCache.find(text);
  if (found != this->wrapCache.end()) return found->second;
  zGfxServer2* gfx = zGfxServer2::Instance();
  std::vector<std::string> pieces =
      zWrapText(text, width, [gfx](const std::string& piece) { return gfx->GetQueuedTextExtent(piece.c_str()).x; });
  return this->wrapCache.emplace(text, std::move(pieces)).first->second;
}

void zConServer::RenderWatchers(int displayHeight, int fontHeight) {
  z_assert(this->watchersOpen);
  z_assert(this->envClass);
  z_assert(fontHeight > 0);
  z_assert(displayHeight > 0);

  zRoot* vars = zKernelServer::Instance()->Lookup("/sys/var");
  if (!vars) return;

  int rows = displayHeight / fontHeight;
  if (rows < 1) rows = 1;  // a display lower than one font height: no division by zero
  zGfxServer2* gfx = zGfxServer2::Instance();
  const vector4 color(0.43f, 0.69f, 1.0f, 1.0f);
  const float dy = 2.0f / static_cast<float>(rows);
  const float x = -1.0f;
  float y = -1.0f;
  const char* pattern = this->watchPattern.Get();
  for (zRoot* child = vars->GetHead(); child; child = child->GetSucc()) {
    if (!child->IsA(this->envClass)) continue;
    const char* name = child->GetName();
    if (!z_strmatch(name, pattern)) continue;
    const zEnv* env = static_cast<const zEnv*>(child);
    std::string line;
    switch (env->GetType()) {
      case zArg::Int:
        line = zFormatString("%s: %d\n", name, env->GetI());
        break;
      case zArg::Float:
        line = zFormatString("%s: %f\n", name, static_cast<double>(env->GetF()));
        break;
      case zArg::String: {
        const char* s = env->GetS();
        line = zFormatString("%s: %s\n", name, s ? s : "");
        break;
      }
      case zArg::Bool:
        line = zFormatString("%s: %s\n", name, env->GetB() ? "true" : "false");
        break;
      case zArg::Float4: {
        const float4 f = env->GetF4();
        line = zFormatString("%s: %f %f %f %f\n", name, static_cast<double>(f.x), static_cast<double>(f.y),
                      static_cast<double>(f.z), static_cast<double>(f.w));
        break;
      }
      default:
        line = zFormatString("%s: <unknown data type>\n", name);
        break;
    }
    gfx->Text(line.c_str(), color, x, y);
    y += dy;
  }
}
