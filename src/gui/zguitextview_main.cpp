// zGuiTextView: the scrollable list of coloured lines.
#include <cmath>

#include "gfx2/zfont2.h"
#include "gfx2/zgfxserver2.h"
#include "gui/zguievent.h"
#include "gui/zguiserver.h"
#include "gui/zguislider2.h"
#include "gui/zguitextview.h"
#include "input/zinputkeys.h"
#include "input/zinputserver.h"
#include "kernel/zkernelserver.h"
#include "resource/zresourceserver.h"
#include "util/zstring.h"
#include "util/zwraptext.h"

Z_IMPLEMENT_CLASS(zGuiTextView, zguitextview, "zguiwidget")

zGuiTextView::zGuiTextView()
    : fontName("GuiSmall"),
      lineHeight(0.0f),
      border(0.005f),
      textColor(0.0f, 0.0f, 0.0f, 1.0f),
      selectionEnabled(false),
      letterNavigation(false),
      lineOffset(0),
      selectionIndex(0),
      wrapWithoutSlider(false),
      alignColumns(false),
      columnsDirty(true) {
  // Both arrays grow in step, one color per line, and Render checks that their sizes agree.
  this->textArray.reserve(32);
  this->colorArray.reserve(32);
}

zGuiTextView::~zGuiTextView() {
  if (zFont2* font = this->refFont.getunsafe()) {
    this->refFont.invalidate();
    font->Release();
  }
}

void zGuiTextView::SetFont(const char* name) {
  z_assert(name);
  this->fontName = name;
}

zFont2* zGuiTextView::ValidateFont() {
  if (!this->refFont.isvalid()) {
    zResourceServer* rs = dynamic_cast<zResourceServer*>(zKernelServer::Instance()->Lookup("/sys/servers/resource"));
    zFont2* font = rs ? dynamic_cast<zFont2*>(rs->FindResource(this->fontName.c_str(), zResource::Font)) : nullptr;
    if (!font) z_input_error("zGuiTextView %s: Unknown font '%s'!", this->GetName(), this->fontName.c_str());
    font->AddRef();
    this->refFont.set(font);
  }
  zGfxServer2* gfx = zGfxServer2::Instance();
  gfx->SetFont(this->refFont.getunsafe());
  this->lineHeight = gfx->GetTextExtent("X").y;
  return this->refFont.getunsafe();
}

int zGuiTextView::GetNumVisibleLines() {
  this->ValidateFont();
  if (!(this->lineHeight > 0.0f)) return 0;
  const float n = this->rect.Height() / this->lineHeight;
  if (!(n > 0.0f)) return 0;
  return n > 1.0e6f ? 1000000 : int(n);
}

int zGuiTextView::GetNumLines() const { return int(this->textArray.size()); }

const char* zGuiTextView::GetLine(int i) const {
  z_assert(i >= 0 && i < this->GetNumLines());
  return this->textArray[size_t(i)].c_str();
}

const vector4& zGuiTextView::GetLineColor(int i) const {
  z_assert(i >= 0 && i < this->GetNumLines());
  return this->colorArray[size_t(i)];
}

const char* zGuiTextView::GetSelection() const {
  // A negative or too large selection index yields null, not a line.
  if (this->selectionIndex < 0 || this->selectionIndex >= this->GetNumLines()) return nullptr;
  return this->textArray[size_t(this->selectionIndex)].c_str();
}

// Clearing marks the column layout dirty, so tab-aligned columns are remeasured on the next draw.
void zGuiTextView::BeginAppend() {
  this->textArray.clear();
  this->colorArray.clear();
  this->columnsDirty = true;
}

void zGuiTextView::AppendLine(const char* text) { this->AppendColoredLine(text, this->textColor); }

void zGuiTextView::AppendColoredLine(const char* text, const vector4& color) {
  // A null text is stored as an empty line. The color is pushed right after, keeping textArray and
  // colorArray the same length.
  this->textArray.emplace_back(text ? text : "");
  this->colorArray.push_back(color);
  this->columnsDirty = true;
}

void zGuiTextView::AppendEmptyLine() { this->AppendLine(""); }

void zGuiTextView::AppendText(const char* text) { this->AppendColoredText(text, this->textColor); }

void zGuiTextView::AppendColoredText(const char* text, const vector4& color) {
  // Null or empty text still adds one empty line, so a blank paragraph keeps its place.
  if (!text || !text[0]) {
    this->AppendEmptyLine();
    return;
  }
  // The wrap rectangle in the view's own coordinates.
  const float w = this->rect.Width(), h = this->rect.Height();
  float right = w - this->border;
  zGuiSlider2* slider = this->refSlider.getunsafe();
  // When a slider is shown, or wrapping must leave room for it anyway, it is shown briefly so the
  // layout places it. Its left edge becomes the wrap limit, and it is then hidden again with the
  // layout restored.
  if (slider && (slider->IsShown() || this->wrapWithoutSlider)) {
    const bool wasHidden = !slider->IsShown();
    if (wasHidden) slider->Show();
    this->SetRect(this->rect);
    right = slider->GetRect().corner0.x - this->border;
    if (wasHidden) {
      slider->Hide();
      this->SetRect(this->rect);
    }
    // The right edge is kept at least at the border, so a very narrow view never gives an inverted
    // wrap rectangle.
    if (right < this->border) right = this->border;
  }
  const rectangle wrapRect(vector2(this->border, this->border), vector2(right, h - this->border));

  // The font must already be cached, e.g. by an earlier ValidateFont from drawing or measuring.
  // Appending wrapped text before that asserts.
  z_assert(this->refFont.isvalid());
  zGfxServer2* gfx = zGfxServer2::Instance();
  gfx->SetFont(this->refFont.getunsafe());
  zString wrapped;
  gfx->BreakLines(zString(text), wrapRect, wrapped);
  const std::string all(wrapped.Get());
  size_t start = 0;
  while (true) {
    // Each newline-separated piece becomes its own line in the same color. "ab\ncd" gives "ab" and
    // "cd", and a trailing newline gives a final empty line.
    const size_t end = all.find('\n', start);
    this->AppendColoredLine(all.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str(),
                            color);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

void zGuiTextView::EndAppend() { this->UpdateSlider(); }

void zGuiTextView::ClampLineOffset() {
  // How many lines fit needs the font. A view that has not needed it yet (never shown, so without a slider:
  // a script filling it before the GUI has its fonts) keeps its first line among the lines alone; showing it
  // finds the font and clamps again.
  const bool measured = this->refFont.isvalid() || this->refSlider.isvalid();
  // For example, 20 lines with 15 visible give last 5. An unmeasured view with 20 lines allows
  // offsets up to 19.
  int last = this->GetNumLines() - (measured ? this->GetNumVisibleLines() : 1);
  if (last < 0) last = 0;
  if (this->lineOffset > last) this->lineOffset = last;
  if (this->lineOffset < 0) this->lineOffset = 0;
}

void zGuiTextView::UpdateSlider() {
  // The offset is clamped first, so the slider gets a start within range.
  this->ClampLineOffset();
  if (zGuiSlider2* s = this->refSlider.getunsafe()) {
    // The slider's range is the number of lines and its window is the visible lines starting at
    // the offset, so its thumb shows which part is on screen.
    s->SetRangeSize(float(this->GetNumLines()));
    s->SetVisibleRangeStart(float(this->lineOffset));
    s->SetVisibleRangeSize(float(this->GetNumVisibleLines()));
  }
}

void zGuiTextView::UpdateSliderVisibility() {
  zGuiSlider2* s = this->refSlider.getunsafe();
  if (!s) return;
  // The slider is shown only when there are more lines than fit, and hidden otherwise. Show and
  // Hide are called only when its state changes.
  if (this->GetNumVisibleLines() < this->GetNumLines()) {
    if (!s->IsShown()) s->Show();
  } else if (s->IsShown()) {
    s->Hide();
  }
}

void zGuiTextView::SetLineOffset(int i) {
  // The requested offset is clamped before the slider is told, so for example 50 on a 20-line,
  // 15-visible view lands at 5.
  this->lineOffset = i;
  this->ClampLineOffset();
  i = this->lineOffset;
  if (zGuiSlider2* s = this->refSlider.getunsafe()) s->SetVisibleRangeStart(float(i));
}

void zGuiTextView::ScrollDown(int numLines) {
  z_assert(numLines > 0);
  // With 20 lines and 15 visible, last is 5, so scrolling 3 from offset 4 stops at 5. With fewer
  // lines than fit, last is negative and the offset stays 0.
  const int last = this->GetNumLines() - this->GetNumVisibleLines();
  int offset = this->lineOffset + numLines;
  if (offset > last) offset = last;
  if (offset < 0) offset = 0;
  this->lineOffset = offset;
  this->UpdateSlider();
}

void zGuiTextView::ScrollUp(int numLines) {
  z_assert(numLines > 0);
  // Scrolling up only clamps at 0. For example, offset 2 scrolled up by 3 gives 0.
  int offset = this->lineOffset - numLines;
  if (offset < 0) offset = 0;
  this->lineOffset = offset;
  this->UpdateSlider();
}

void zGuiTextView::OnShow() {
  // The reference detects the view being destroyed during the base OnShow, and in that case
  // nothing further is done.
  zRef<zGuiWidget> self(this);
  zGuiWidget::OnShow();
  if (!self.isvalid()) return;
  zKernelServer* ks = zKernelServer::Instance();
  // Setting the view as current working object makes New create the slider as its child named
  // "Slider". PopCwd below restores the previous one.
  ks->PushCwd(this);
  zGuiSlider2* slider = dynamic_cast<zGuiSlider2*>(ks->New("zguislider2", "Slider"));
  // New returns an existing child of that name, so a child "Slider" of another class makes the
  // cast null.
  z_assert2(slider, "a child of the text view exists with another class");
  // The slider is pinned to the top, right and bottom edges, spanning the view's height along its
  // right side.
  this->AttachForm(slider, Top, 0.0f);
  this->AttachForm(slider, Right, 0.0f);
  this->AttachForm(slider, Bottom, 0.0f);
  this->refSlider.set(slider);
  this->UpdateSlider();
  slider->Show();
  // Place the slider now: the view reads as hidden during OnShow, so SetRect would not solve.
  this->UpdateLayout(this->rect);
  // Visibility is decided after layout, from how many lines fit.
  this->UpdateSliderVisibility();
  ks->PopCwd();
  // Registering last means events reach the view only once the slider exists. OnHide unregisters
  // first, before the slider goes.
  zGuiServer::Instance()->RegisterEventListener(this);
}

void zGuiTextView::OnHide() {
  zGuiServer::Instance()->UnregisterEventListener(this);
  // Attach rules are cleared before the slider is released, so no rule keeps referring to it.
  this->ClearAttachRules();
  if (zGuiSlider2* s = this->refSlider.getunsafe()) {
    // Hiding the slider may already have destroyed it, so the reference is checked again before
    // Release. The assert then expects Release to have invalidated refSlider.
    if (s->IsShown()) s->OnHide();
    if (this->refSlider.isvalid()) this->refSlider.getunsafe()->Release();
  }
  z_assert(!this->refSlider.isvalid());
  zGuiWidget::OnHide();
}

void zGuiTextView::OnFrame() {
  if (!this->shown) return;
  zGuiServer* gui = zGuiServer::Instance();
  // Wheel input scrolls three lines per frame, and only while the pointer is over the view.
  if (this->Inside(gui->GetMousePos())) {
    if (zInputServer* input = zInputServer::Instance()) {
      if (input->GetButton("ScrollUp")) {
        this->ScrollDown(3);
      } else if (input->GetButton("ScrollDown")) {
        this->ScrollUp(3);
      }
    }
  }
  // Slider visibility is rechecked every frame, so it follows lines added or a resize without an
  // explicit update.
  this->UpdateSliderVisibility();
  zGuiWidget::OnFrame();
}

void zGuiTextView::SetRect(const rectangle& r) {
  zGuiFormLayout::SetRect(r);
  // The slider is updated only while shown, because the slider exists only between OnShow and
  // OnHide.
  if (this->shown) this->UpdateSlider();
}

int zGuiTextView::LineAt(const vector2& mousePos) {
  this->ValidateFont();
  if (!(this->lineHeight > 0.0f)) return -1;
  // The row comes from the distance below the view's top edge. With top 0.1, pointer y 0.155 and
  // lineHeight 0.02, f is 2.75, giving row 2 plus lineOffset.
  const float f = (mousePos.y - this->GetScreenSpaceRect().corner0.y) / this->lineHeight;
  // The result is -1 above the view or for a non-finite value. A result past the last line is
  // possible, and callers check it against GetNumLines.
  if (!(f >= 0.0f) || f > 1.0e6f) return -1;
  return int(f) + this->lineOffset;
}

void zGuiTextView::OnEvent(const zGuiEvent& event) {
  zGuiWidget* w = event.GetWidget();
  zGuiSlider2* slider = this->refSlider.getunsafe();
  if (w && event.GetType() == zGuiEvent::SliderChanged && w == slider) {
    // The slider's fractional start is rounded to the nearest line (4.6 gives 5) and clamped to
    // 0..1000000.
    const float start = std::floor(slider->GetVisibleRangeStart() + 0.5f);
    this->lineOffset = start > 0.0f ? (start > 1.0e6f ? 1000000 : int(start)) : 0;
  } else if (w && event.GetType() == zGuiEvent::DoubleClick && w == this) {
    const vector2& mouse = zGuiServer::Instance()->GetMousePos();
    // A double-click on the slider is ignored. Otherwise it counts only when it lands on the
    // already selected line, which the first click of the pair selects.
    if (!(slider && slider->IsShown() && slider->Inside(mouse))) {
      if (this->LineAt(mouse) == this->selectionIndex) {
        zRef<zGuiWidget> self(this);
        this->PutEvent(zGuiEvent::SelectionDblClicked);
        // Event handlers may destroy the view, so the base handler is skipped once it is gone.
        if (!self.isvalid()) return;
      }
    }
  }
  // Every event, handled here or not, also reaches the form layout.
  zGuiFormLayout::OnEvent(event);
}

bool zGuiTextView::OnButtonDown(const vector2& mousePos) {
  if (!this->shown || !this->Inside(mousePos)) return false;
  zGuiSlider2* slider = this->refSlider.getunsafe();
  zRef<zGuiWidget> self(this);
  // A click selects the line under the pointer only when selection is enabled, the click is not on
  // a shown slider, and the line exists.
  if (this->selectionEnabled && !(slider && slider->IsShown() && slider->Inside(mousePos))) {
    const int line = this->LineAt(mousePos);
    if (line >= 0 && line < this->GetNumLines()) {
      this->selectionIndex = line;
      this->PutEvent(zGuiEvent::SelectionChanged);
      // The click counts as handled if a SelectionChanged handler destroyed the view, and the base
      // is not called.
      if (!self.isvalid()) return true;
    }
  }
  return zGuiWidget::OnButtonDown(mousePos);
}

bool zGuiTextView::OnKeyDown(int key) {
  const vector2& mouse = zGuiServer::Instance()->GetMousePos();
  if (!this->shown || !this->Inside(mouse)) return false;
  zGuiSlider2* slider = this->refSlider.getunsafe();
  // Once the pointer is over the view, keys are consumed even when selection is disabled or the
  // pointer is on the slider, so they do not reach other widgets.
  if (!this->selectionEnabled || (slider && slider->IsShown() && slider->Inside(mouse))) return true;
  if (key == Z_KEY_UP) {
    // Up and down move the selection by one and scroll the view by one line alongside, and stop at
    // the first and last line.
    if (this->selectionIndex >= 1) {
      this->ScrollUp(1);
      this->selectionIndex--;
      this->PutEvent(zGuiEvent::SelectionChanged);
    }
  } else if (key == Z_KEY_DOWN) {
    if (this->selectionIndex < this->GetNumLines() - 1) {
      this->ScrollDown(1);
      this->selectionIndex++;
      this->PutEvent(zGuiEvent::SelectionChanged);
    }
  } else if (this->letterNavigation && key >= Z_KEY_1 && key <= Z_KEY_Z) {
    int target = -1;
    if (key <= Z_KEY_0) {
      target = 0;
    } else {
      // The key is turned into a character code that is compared against each line's first byte,
      // with uppercase A to Z lowered. The first line at or past that code becomes the target, so
      // navigation assumes the lines are sorted.
      const int letter = key + 58;
      for (int i = 0; i < this->GetNumLines(); i++) {
        const std::string& line = this->textArray[size_t(i)];
        if (line.empty()) continue;
        int c = static_cast<unsigned char>(line[0]);
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        if (c >= letter) {
          target = i;
          break;
        }
      }
    }
    if (target >= 0) {
      // A target that is already selected needs no scrolling (and a scroll by 0 is not allowed).
      const int diff = target - this->selectionIndex;
      if (diff > 0) {
        this->ScrollDown(diff);
      } else if (diff < 0) {
        this->ScrollUp(-diff);
      }
      this->selectionIndex = target;
      this->PutEvent(zGuiEvent::SelectionChanged);
    }
  }
  return true;
}

bool zGuiTextView::Render() {
  if (!this->shown) return false;
  zGuiServer* gui = zGuiServer::Instance();
  const rectangle sr = this->GetScreenSpaceRect();
  gui->DrawBrush(sr, this->defaultBrush);
  // The sizes must agree, because each drawn line indexes colorArray with its text index.
  if (this->textArray.size() != this->colorArray.size()) {
    z_assert_failed("this->textArray.Size() == this->colorArray.Size()", __FILE__, __LINE__);
  }
  const int visible = this->GetNumVisibleLines();  // makes the font current
  const int numLines = this->GetNumLines();
  int end = this->lineOffset + visible;
  if (end > numLines) end = numLines;
  const int flags = zGfxServer2::Left | zGfxServer2::ExpandTabs;
  if (this->alignColumns) this->UpdateColumns();
  for (int i = this->lineOffset < 0 ? 0 : this->lineOffset; i < end; i++) {
    const float top = sr.corner0.y + float(i - this->lineOffset) * this->lineHeight;
    const rectangle box(vector2(sr.corner0.x, top), vector2(sr.corner1.x, top + this->lineHeight));
    // The highlight is drawn before the text, so the text stays on top. It spans the full row,
    // borders included.
    if (this->selectionEnabled && i == this->selectionIndex) gui->DrawBrush(box, this->highlightBrush);
    // The text is inset by the border on the left and right only, and the row height is unchanged.
    const rectangle textBox(vector2(box.corner0.x + this->border, box.corner0.y),
                            vector2(box.corner1.x - this->border, box.corner1.y));
    if (this->alignColumns) {
      this->DrawColumns(this->textArray[size_t(i)], this->colorArray[size_t(i)], textBox);
    } else {
      gui->DrawText(this->textArray[size_t(i)].c_str(), this->colorArray[size_t(i)], textBox, flags);
    }
  }
  return zGuiWidget::Render();
}

namespace {

// The columns of a line: the pieces between runs of tabs.
std::vector<std::string> SplitColumns(const std::string& line) {
  // One empty cell to start means every line, even an empty one, yields at least one cell. Runs of
  // tabs collapse: "a\t\tb" gives "a","b", "\tb" gives "","b", and a trailing tab adds nothing, so
  // "a\t" gives "a".
  std::vector<std::string> cells(1);
  for (size_t i = 0; i < line.size(); i++) {
    if (line[i] != '\t') {
      cells.back() += line[i];
    } else if (i + 1 < line.size() && line[i + 1] != '\t') {
      cells.emplace_back();
    }
  }
  return cells;
}

}  // namespace

void zGuiTextView::UpdateColumns() {
  // Widths are recomputed only after lines changed. Callers make the font current first, because
  // measuring uses the graphics server's current font.
  if (!this->columnsDirty) return;
  this->columnsDirty = false;
  zGfxServer2* gfx = zGfxServer2::Instance();
  std::vector<float> widths;
  for (const std::string& line : this->textArray) {
    if (line.find('\t') == std::string::npos) continue;
    const std::vector<std::string> cells = SplitColumns(line);
    // Every column but a line's last one pushes the next column to the right.
    for (size_t c = 0; c + 1 < cells.size(); c++) {
      if (widths.size() <= c) widths.resize(c + 1, 0.0f);
      const float w = gfx->GetTextExtent(cells[c].c_str()).x;
      if (w > widths[c]) widths[c] = w;
    }
  }
  // The gap between two columns: as wide as a line is high.
  const float gap = this->lineHeight;
  this->columnStarts.assign(1, 0.0f);
  for (float w : widths) this->columnStarts.push_back(this->columnStarts.back() + w + gap);
}

float zGuiTextView::GetTextWidth() {
  this->ValidateFont();  // makes the font current
  zGfxServer2* gfx = zGfxServer2::Instance();
  if (this->alignColumns) this->UpdateColumns();
  float widest = 0.0f;
  for (const std::string& line : this->textArray) {
    float w = 0.0f;
    if (this->alignColumns && line.find('\t') != std::string::npos) {
      // The last column starts where the columns before it end.
      const std::vector<std::string> cells = SplitColumns(line);
      // SplitColumns never returns an empty vector, so the last index is valid. A column past the
      // measured starts counts from 0.
      const size_t last = cells.size() - 1;
      w = (last < this->columnStarts.size() ? this->columnStarts[last] : 0.0f) + gfx->GetTextExtent(cells[last].c_str()).x;
    } else {
      w = gfx->GetTextExtent(line.c_str()).x;
    }
    if (w > widest) widest = w;
  }
  const float displayWidth = zGuiServer::Instance()->GetDisplaySize().x;
  // The needed width adds the border on both sides plus one pixel (about 0.00098 at 1024 wide).
  // When not every line fits, the slider's minimum width is added as well.
  float need = widest + 2.0f * this->border + (displayWidth > 0.0f ? 1.0f / displayWidth : 0.0f);
  zGuiSlider2* slider = this->refSlider.getunsafe();
  if (slider && this->GetNumLines() > this->GetNumVisibleLines()) need += slider->GetMinSize().x;
  return need;
}

std::vector<std::string> zGuiTextView::WrapToWidth(const std::string& text) {
  this->ValidateFont();  // makes the font current
  float right = this->rect.Width() - this->border;
  zGuiSlider2* slider = this->refSlider.getunsafe();
  // A shown slider's left edge replaces the right border as the wrap limit.
  if (slider && slider->IsShown()) right = slider->GetRect().corner0.x;
  const float width = right - this->border;
  // Empty text, or a width that is zero, negative or not a number, comes back as a single
  // unwrapped piece.
  if (text.empty() || !(width > 0.0f)) return {text};
  // Cached wraps are valid only for one width, so a new width or more than 1024 entries empties
  // the cache.
  if (width != this->wrapWidth || this->wrapCache.size() > 1024) {
    this->wrapCache.clear();
    this->wrapWidth = width;
  }
  const auto cached = this->wrapCache.find(text);
  if (cached != this->wrapCache.end()) return cached->second;

  zGfxServer2* gfx = zGfxServer2::Instance();
  std::vector<std::string> pieces =
      zWrapText(text, width, [gfx](const std::string& piece) { return gfx->GetTextExtent(piece.c_str()).x; });
  this->wrapCache.emplace(text, pieces);
  return pieces;
}

float zGuiTextView::GetColumnStart(int i) {
  this->ValidateFont();
  this->UpdateColumns();
  // An index outside the measured columns gives 0, the first column's start.
  return (i >= 0 && size_t(i) < this->columnStarts.size()) ? this->columnStarts[size_t(i)] : 0.0f;
}

void zGuiTextView::DrawColumns(const std::string& line, const vector4& color, const rectangle& box) {
  zGuiServer* gui = zGuiServer::Instance();
  // A line without tabs is drawn whole, starting at the box's left edge.
  if (line.find('\t') == std::string::npos) {
    gui->DrawText(line.c_str(), color, box, zGfxServer2::Left);
    return;
  }
  const std::vector<std::string> cells = SplitColumns(line);
  for (size_t c = 0; c < cells.size(); c++) {
    // Cells beyond the measured columns reuse the last known start, so extra cells overlap there
    // rather than being dropped.
    const float start = c < this->columnStarts.size() ? this->columnStarts[c]
                        : (this->columnStarts.empty() ? 0.0f : this->columnStarts.back());
    const float x = box.corner0.x + start;
    // Cells that would start at or past the right edge are not drawn, and neither are any after
    // them.
    if (x >= box.corner1.x) break;
    gui->DrawText(cells[c].c_str(), color, rectangle(vector2(x, box.corner0.y), box.corner1), zGfxServer2::Left);
  }
}
