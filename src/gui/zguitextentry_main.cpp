// zGuiTextEntry and zGuiIpAddressEntry: the one-line text field.
#include <algorithm>
#include <cmath>
#include <string>

#include "gfx2/zgfxserver2.h"
#include "gui/zguiserver.h"
#include "gui/zguitextentry.h"
#include "input/zinputkeys.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS(zGuiTextEntry, zguitextentry, "zguitextlabel")
Z_IMPLEMENT_CLASS_NOCMDS(zGuiIpAddressEntry, zguiipaddressentry, "zguitextentry")

zGuiTextEntry::zGuiTextEntry()
    : mouseOver(false),
      active(false),
      justActivated(false),
      fileMode(false),
      lineEditor(std::make_unique<zEditLine>(48)),
      overstrike(false),
      initialCursorPos(Right) {}

zGuiTextEntry::~zGuiTextEntry() {}

// The text goes straight into the line editor, and a null pointer is a precondition failure.
void zGuiTextEntry::SetText(const char* t) {
  z_assert(t);
  this->lineEditor->SetContent(t);
}

const char* zGuiTextEntry::GetText() const {
  const char* content = this->lineEditor->GetContent();
  z_assert(content);
  return content;
}

bool zGuiTextEntry::SetMaxLength(int size) {
  // A size below 1 leaves no room for the terminator; a huge one exhausts memory.
  if (size < MinMaxLength || size > MaxMaxLength) {
    z_printf("zGuiTextEntry %s: max length %d refused (allowed %d to %d)\n", this->GetName(), size, MinMaxLength,
             MaxMaxLength);
    return false;
  }
  // The new editor replaces the old one, so the text typed so far is not carried over. The stored
  // overstrike flag is applied again so that the setting survives.
  this->lineEditor = std::make_unique<zEditLine>(size);
  this->lineEditor->SetOverstrike(this->overstrike);
  return true;
}

int zGuiTextEntry::GetMaxLength() const {
  z_assert(this->lineEditor);
  return this->lineEditor->GetSize();
}

void zGuiTextEntry::SetActive(bool b) {
  if (b) {
    // Activating again is ignored, so the cursor is not moved back.
    if (this->active) return;
    this->active = true;
    // justActivated stays set until the next Render. This stops the Return or Esc that led to
    // activation from accepting the entry in the same frame.
    this->justActivated = true;
    if (this->initialCursorPos == Left) {
      this->lineEditor->CursorHome();
    } else if (this->initialCursorPos == Right) {
      this->lineEditor->CursorEnd();
    } else {
      z_error("Invalid initialCursorPos: %d", this->initialCursorPos);
    }
  } else {
    this->active = false;
  }
}

void zGuiTextEntry::SetEmptyText(const char* t) {
  z_assert(t);
  this->emptyText = t;
}

void zGuiTextEntry::SetOverstrike(bool b) {
  this->overstrike = b;
  this->lineEditor->SetOverstrike(b);
}

void zGuiTextEntry::SetInitialCursorPos(int pos) {
  z_assert(pos != Center);
  this->initialCursorPos = pos;
}

void zGuiTextEntry::Accept() {
  // Empty content is replaced by emptyText before the action runs, so the action never sees an
  // empty line.
  if (this->lineEditor->GetContent()[0] == 0) this->lineEditor->SetContent(this->emptyText.Get());
  // The action's command may release the entry.
  zRef<zGuiWidget> self(this);
  this->OnAction();
  // The entry is deactivated only if the action left it alive.
  if (self.isvalid()) this->SetActive(false);
}

bool zGuiTextEntry::OnMouseMoved(const vector2& mousePos) {
  this->mouseOver = this->Inside(mousePos);
  return zGuiWidget::OnMouseMoved(mousePos);
}

bool zGuiTextEntry::OnButtonDown(const vector2&) {
  // A click on the entry activates it. A click elsewhere while it is active accepts the text.
  if (this->mouseOver) {
    this->SetActive(true);
  } else if (this->active) {
    this->Accept();
  }
  return false;
}

void zGuiTextEntry::OnChar(unsigned char charCode) {
  if (!this->active) return;
  // The file-mode flag is handed to the editor before every character, so a change to fileMode
  // takes effect with the next key.
  this->lineEditor->SetFileMode(this->fileMode);
  this->lineEditor->InsertChar(char(charCode));
}

bool zGuiTextEntry::OnKeyDown(int key) {
  if (!this->active) return false;
  zEditLine* line = this->lineEditor.get();
  switch (key) {
    case Z_KEY_BS:
      line->DeleteLeft();
      return true;
    case Z_KEY_RETURN:
    case Z_KEY_ESC:
      // A Return or Esc in the same frame as activation is not handled here and stays available to
      // other handlers.
      if (this->justActivated) return false;
      this->Accept();
      return true;
    case Z_KEY_END:
      line->CursorEnd();
      return true;
    case Z_KEY_HOME:
      line->CursorHome();
      return true;
    case Z_KEY_LEFT:
      line->CursorLeft();
      return true;
    case Z_KEY_RIGHT:
      line->CursorRight();
      return true;
    case Z_KEY_INSERT:
      line->ToggleOverstrike();
      return true;
    case Z_KEY_DELETE:
      line->Delete();
      return true;
    default:
      return false;
  }
}

void zGuiTextEntry::OnHide() {
  // Hiding an active entry accepts its text, which runs its action.
  if (this->active) this->Accept();
}

rectangle zGuiTextEntry::GetTextRect() {
  rectangle tr = this->GetScreenSpaceRect();
  tr.corner0 += this->border;
  tr.corner1 -= this->border;
  return tr;
}

bool zGuiTextEntry::ScrollToCursor() {
  zGfxServer2* gfx = zGfxServer2::Instance();
  const std::string text(this->lineEditor->GetContent());
  const int len = int(text.size());
  // The cursor is clamped into the text, so the substrings below never start past its end.
  const int cursor = std::clamp(this->lineEditor->GetCursorPos(), 0, len);
  const float width = this->GetTextRect().Width();
  const auto extent = [&](int from, int to) {
    return gfx->GetTextExtent(text.substr(size_t(from), size_t(to - from)).c_str()).x;
  };
  // When the whole text fits, the view scrolls back to the start, and the caller aligns the text
  // as usual.
  if (extent(0, len) <= width) {
    this->firstShown = 0;
    return false;
  }
  // The cursor box at the end of the line is a space wide.
  float cursorWidth = gfx->GetTextExtent(cursor < len ? text.substr(size_t(cursor), 1).c_str() : " ").x;
  // A character with no width still gets a visible cursor box of 0.005.
  if (cursorWidth == 0.0f) cursorWidth = 0.005f;
  const float endWidth = cursor == len ? cursorWidth : 0.0f;
  // Starting from the previous scroll position keeps the view steady while the cursor moves within
  // it.
  int first = std::clamp(this->firstShown, 0, cursor);
  // Forward until the cursor box ends inside; back while the line's end still reaches the field's right edge.
  while (first < cursor && extent(first, cursor) + cursorWidth > width) first++;
  while (first > 0 && extent(first - 1, len) + endWidth <= width) first--;
  // For example, with characters 0.01 wide, a field 0.05 wide, 8 characters and the cursor at the
  // end, the loop moves forward to first = 4, because 0.04 + 0.01 fits. Going back to 3 would need
  // 0.06, so it stays at 4.
  this->firstShown = first;
  return true;
}

rectangle zGuiTextEntry::GetCursorRect() {
  zGfxServer2* gfx = zGfxServer2::Instance();
  const rectangle tr = this->GetTextRect();
  const char* text = this->lineEditor->GetContent();
  const int cursor = this->lineEditor->GetCursorPos();
  // The cursor box is as wide as the character under it, or a space at the end of the text.
  char cursorChar[2] = {text[cursor] ? text[cursor] : ' ', 0};
  vector2 size = gfx->GetTextExtent(cursorChar);
  if (size.x == 0.0f) size.x = 0.005f;
  float x;
  // A scrolled line is always drawn left-aligned, the same as Render, so the cursor is measured
  // from the first shown character.
  if (this->ScrollToCursor()) {
    // Scrolled: left-aligned from the first shown character.
    const std::string shown(text + this->firstShown, size_t(cursor - this->firstShown));
    x = tr.corner0.x + gfx->GetTextExtent(shown.c_str()).x;
  } else if (this->alignment == zGuiTextLabel::Right) {
    // With right alignment, the cursor's x is the right edge minus the width of the text from the
    // cursor to the end.
    x = tr.corner1.x - gfx->GetTextExtent(text + cursor).x;
  } else {
    const std::string before(text, size_t(cursor));
    x = tr.corner0.x + gfx->GetTextExtent(before.c_str()).x;
    if (this->alignment == zGuiTextLabel::Center) {
      // With centred text, the cursor is shifted by half the field's free width.
      x += 0.5f * ((tr.corner1.x - tr.corner0.x) - gfx->GetTextExtent(text).x);
    }
  }
  // The cursor box is centred vertically in the text rectangle.
  const float y = tr.corner0.y + 0.5f * ((tr.corner1.y - tr.corner0.y) - size.y);
  return rectangle(vector2(x, y), vector2(x + size.x, y + size.y));
}

bool zGuiTextEntry::Render() {
  // This is cleared on every call, even when hidden, so the activation grace lasts at most one
  // frame.
  this->justActivated = false;
  if (!this->shown) return false;
  zGuiServer* gui = zGuiServer::Instance();
  const rectangle screenRect = this->GetScreenSpaceRect();
  if (this->active) {
    gui->DrawBrush(screenRect, this->pressedBrush);
  } else if (this->mouseOver) {
    gui->DrawBrush(screenRect, this->highlightBrush);
  } else {
    gui->DrawBrush(screenRect, this->defaultBrush);
  }

  zFont2* font = this->ValidateFont();
  // The font is made current before ScrollToCursor and GetCursorRect measure text, so their widths
  // match what is drawn.
  zGfxServer2::Instance()->SetFont(font);
  const bool scrolled = this->ScrollToCursor();
  int flags = zGfxServer2::VCenter;
  if (this->alignment == zGuiTextLabel::Left || scrolled) {
    flags |= zGfxServer2::Left;
  } else if (this->alignment == zGuiTextLabel::Right) {
    flags |= zGfxServer2::Right;
  } else {
    flags |= zGfxServer2::Center;
  }
  const rectangle tr = this->GetTextRect();

  bool showCursor = this->active;
  if (showCursor && this->blinking) {
    const double rate = this->blinkRate;
    // The cursor shows during the second half of each period. With a rate of 1.0 and a time of
    // 3.7, fmod gives 0.7 > 0.5, so it is drawn. A rate of 0 or less hides it.
    showCursor = rate > 0.0 && std::fmod(gui->GetTime(), rate) > rate * 0.5;
  }
  if (showCursor) gui->DrawBrush(this->GetCursorRect(), this->cursorBrush);

  // A scrolled line is drawn from the first shown character.
  gui->DrawText(this->lineEditor->GetContent() + (scrolled ? this->firstShown : 0), this->color, tr, flags);
  return true;
}

// ---- IP address entry ----

zGuiIpAddressEntry::zGuiIpAddressEntry() {}

zGuiIpAddressEntry::~zGuiIpAddressEntry() {}

void zGuiIpAddressEntry::OnChar(unsigned char charCode) {
  if (!this->active) return;
  // Only digits and '.' reach the editor, and the text is not checked further as an address, so
  // "1..999" is accepted. Unlike the base class, fileMode is not applied to the editor.
  if (charCode == '.' || (charCode >= '0' && charCode <= '9')) this->lineEditor->InsertChar(char(charCode));
}
