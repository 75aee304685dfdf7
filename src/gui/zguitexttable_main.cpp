// zGuiTextTable: a grid of text cells drawn column by column.
#include "gfx2/zfont2.h"
#include "gfx2/zgfxserver2.h"
#include "gui/zguiserver.h"
#include "gui/zguitabbedlayout.h"
#include "kernel/zkernelserver.h"
#include "resource/zresourceserver.h"

// The table has no script commands of its own. It is filled and configured from C++ through
// SetColumn and its cells.
Z_IMPLEMENT_CLASS_NOCMDS(zGuiTextTable, zguitexttable, "zguiformlayout")

zGuiTextTable::zGuiTextTable() : lineHeight(0.0f), fontName("GuiSmall"), border(0.005f) {}

zGuiTextTable::~zGuiTextTable() {
  if (zFont2* font = this->refFont.getunsafe()) {
    this->refFont.invalidate();
    font->Release();
  }
}

// alignment is read by Render as 1 for center, 2 for right and anything else for left. width is a
// fraction of the table's inner width, not an absolute size.
void zGuiTextTable::SetColumn(int index, const vector4& textColor, int alignment, float width) {
  Column& c = this->columns[index];
  c.textColor = textColor;
  c.alignment = alignment;
  c.width = width;
}

// Besides caching the font with one added reference, every call makes it the current font and
// remeasures lineHeight as the height of "X". OnShow and Render therefore always size rows with
// the font in use.
zFont2* zGuiTextTable::ValidateFont() {
  if (!this->refFont.isvalid()) {
    zResourceServer* rs = dynamic_cast<zResourceServer*>(zKernelServer::Instance()->Lookup("/sys/servers/resource"));
    zFont2* font = rs ? dynamic_cast<zFont2*>(rs->FindResource(this->fontName.Get(), zResource::Font)) : nullptr;
    if (!font) z_input_error("zGuiTextView %s: Unknown font '%s'!", this->GetName(), this->fontName.Get());
    font->AddRef();
    this->refFont.set(font);
  }
  zGfxServer2* gfx = zGfxServer2::Instance();
  gfx->SetFont(this->refFont.getunsafe());
  this->lineHeight = gfx->GetTextExtent("X").y;
  return this->refFont.getunsafe();
}

void zGuiTextTable::OnShow() {
  this->ValidateFont();
  // With 4 rows and lineHeight 0.02 this is 0.08. Min and max share this height, so the layout
  // keeps the table exactly as tall as its rows, while width may range from 0 to 1.
  const float h = float(this->cells.GetHeight()) * this->lineHeight;
  this->SetMinSize(vector2(0.0f, h));
  this->SetMaxSize(vector2(1.0f, h));
  zGuiWidget::OnShow();
}

void zGuiTextTable::OnHide() { zGuiWidget::OnHide(); }

bool zGuiTextTable::Render() {
  if (!this->IsShown()) return false;
  zGuiServer* gui = zGuiServer::Instance();
  const rectangle screen = this->GetScreenSpaceRect();
  gui->DrawBrush(screen, this->defaultBrush);
  this->ValidateFont();
  // The inner area excludes the border on both sides. For a screen rect from x 0.1 to 0.7 with
  // border 0.005, innerLeft is 0.105 and innerWidth is 0.59.
  const float innerLeft = screen.corner0.x + this->border;
  const float innerWidth = (screen.corner1.x - this->border) - innerLeft;
  float left = innerLeft;
  for (int col = 0; col < this->columns.Size(); col++) {
    const Column& c = this->columns[col];
    // In that example, a column of width 0.25 spans 0.1475.
    const float right = left + c.width * innerWidth;
    int flags = zGfxServer2::ExpandTabs;
    if (c.alignment == 1) {
      flags |= zGfxServer2::Center;
    } else if (c.alignment == 2) {
      flags |= zGfxServer2::Right;
    } else {
      flags |= zGfxServer2::Left;
    }
    // The first row's box starts at the top of the table and is one line high. Each row moves it
    // down by lineHeight.
    rectangle box(vector2(left, screen.corner0.y), vector2(right, screen.corner0.y + this->lineHeight));
    // A column beyond the grid's width has no cells to draw.
    if (col < this->cells.GetWidth()) {
      for (int row = 0; row < this->cells.GetHeight(); row++) {
        gui->DrawText(this->cells.At(col, row).Get(), c.textColor, box, flags);
        box.corner0.y += this->lineHeight;
        box.corner1.y += this->lineHeight;
      }
    }
    // The next column starts where this one ends even when this column had no cells, so skipped
    // columns still take their space.
    left = right;
  }
  // Children and the base widget's drawing come after the cells.
  return zGuiWidget::Render();
}
