// zGuiCanvas: line curves and text labels inside a widget's rectangle.
#include "gui/zguicanvas.h"

#include "gfx2/zfont2.h"
#include "gfx2/zgfxserver2.h"
#include "gui/zguiserver.h"
#include "gui/zguiwindow.h"
#include "kernel/zkernelserver.h"
#include "resource/zresourceserver.h"

// Draws a background brush, text labels and polyline curves inside the widget's rectangle. Curves
// are built with BeginCurve, AddLine and EndCurve from segments in fractional coordinates. Render
// converts them to screen vertices through UpdateVertices, which rebuilds its cache only after the
// rectangle, focus or curves change. Labels and lines take the owner window's alpha.
Z_IMPLEMENT_CLASS_NOCMDS(zGuiCanvas, zguicanvas, "zguiwidget")

namespace {

// The font resource of that name, or null.
zFont2* FindFont(const char* name) {
  // Looks up the resource server by its kernel path on every call. The result is null if that
  // object is missing or has another type.
  zResourceServer* rs = dynamic_cast<zResourceServer*>(zKernelServer::Instance()->Lookup("/sys/servers/resource"));
  return rs ? dynamic_cast<zFont2*>(rs->FindResource(name, zResource::Font)) : nullptr;
}

}  // namespace

zGuiCanvas::zGuiCanvas()
    : curves(0, 16), labels(0, 16), inCurve(false), isDirty(true), activeCurveID(-1), curveColor(0.0f, 0.0f, 0.0f, 0.0f) {}

zGuiCanvas::~zGuiCanvas() {}

void zGuiCanvas::OnShow() {}

void zGuiCanvas::SetRect(const rectangle& r) {
  zGuiWidget::SetRect(r);
  this->isDirty = true;
}

void zGuiCanvas::OnObtainFocus() {
  zGuiWidget::OnObtainFocus();
  this->isDirty = true;
}

void zGuiCanvas::BeginCurve(const vector4& color) {
  this->inCurve = true;
  // The id is the index the curve will get. The curve is only created by its first AddLine, so a
  // curve that ends without lines adds nothing.
  this->activeCurveID = this->curves.Size();
  this->curveColor = color;
}

void zGuiCanvas::AddLine(const Segment& segment) {
  z_assert(this->inCurve);
  z_assert(this->activeCurveID >= 0);
  this->isDirty = true;
  // The active curve's first line appends a new curve. Later lines extend it.
  if (this->curves.Size() == this->activeCurveID) {
    Curve c;
    c.id = this->activeCurveID;
    c.color = this->curveColor;
    c.segments.Append(segment);
    this->curves.Append(c);
  } else {
    this->curves[this->activeCurveID].segments.Append(segment);
  }
}

void zGuiCanvas::EndCurve() {
  z_assert(inCurve);
  z_assert(this->activeCurveID >= 0);
  this->activeCurveID = -1;
  this->inCurve = false;
  this->isDirty = true;
}

void zGuiCanvas::AddLabel(const char* text, const vector2& pos, const vector4& color, const char* font) {
  Label l;
  l.id = this->labels.Size();
  l.color = color;
  const vector2 size = this->rect.Size();
  // The fractional position is scaled by the rectangle size when the label is added. A later
  // SetRect does not rescale it: (0.5, 0.25) on a 200x100 rectangle stays at (100, 25).
  l.pos = vector2(pos.x * size.x, pos.y * size.y);
  l.text = text ? text : "";
  if (font) l.font = font;
  this->labels.Append(l);
}

rectangle zGuiCanvas::GetLabelRect(int id) {
  // An unknown id is logged and yields an empty rectangle at the origin.
  if (id < 0 || id >= this->labels.Size()) {
    z_printf("textlabel with ID %d not found!", id);
    return rectangle(vector2(0.0f, 0.0f), vector2(0.0f, 0.0f));
  }
  const Label& l = this->labels[id];
  zFont2* font = FindFont(l.font.Get());
  z_assert(font);
  zGfxServer2* gfx = zGfxServer2::Instance();
  // Saves and restores the graphics font, so measuring leaves the caller's font unchanged.
  zFont2* saved = gfx->GetFont();
  gfx->SetFont(font);
  const vector2 extent = gfx->GetTextExtent(l.text.Get());
  gfx->SetFont(saved);
  return rectangle(l.pos, l.pos + extent);
}

float zGuiCanvas::OwnerAlpha() {
  zGuiWindow* w = this->GetOwnerWindow();
  // Uses the owner window colour's alpha, or 1 with no owner.
  return w ? w->GetColor().w : 1.0f;
}

void zGuiCanvas::UpdateVertices() {
  if (!this->isDirty) return;
  const rectangle r = this->GetScreenSpaceRect();
  const vector2 size = r.corner1 - r.corner0;
  this->vertices.clear();
  this->lineRanges.clear();
  size_t total = 0;
  // A curve of N segments gives N+1 vertices: the start of each segment plus the end of the last.
  // Three segments give four vertices.
  for (int i = 0; i < this->curves.Size(); i++) total += size_t(this->curves[i].segments.Size()) + 1;
  this->vertices.reserve(total);
  for (int i = 0; i < this->curves.Size(); i++) {
    const Curve& c = this->curves[i];
    LineRange range;
    range.firstVertex = int(this->vertices.size());
    range.numVertices = c.segments.Size() + 1;
    range.color = c.color;
    this->lineRanges.push_back(range);
    for (int k = 0; k < c.segments.Size(); k++) {
      const Segment& s = c.segments[k];
      this->vertices.push_back(vector2(r.corner0.x + s.start.x * size.x, r.corner0.y + s.start.y * size.y));
    }
    // Every stored curve has at least one segment, because curves are created by their first
    // AddLine.
    const Segment& last = c.segments.Back();
    this->vertices.push_back(vector2(r.corner0.x + (last.start.x + last.direction.x) * size.x,
                                     r.corner0.y + (last.start.y + last.direction.y) * size.y));
  }
  this->isDirty = false;
}

bool zGuiCanvas::Render() {
  if (!this->IsShown()) return false;
  zGuiServer* gui = zGuiServer::Instance();
  zGfxServer2* gfx = zGfxServer2::Instance();
  const rectangle screen = this->GetScreenSpaceRect();
  gui->DrawBrush(screen, this->defaultBrush);
  const float alpha = this->OwnerAlpha();
  for (int i = 0; i < this->labels.Size(); i++) {
    const Label& l = this->labels[i];
    zFont2* textfont = FindFont(l.font.Get());
    z_assert(textfont);
    gfx->SetFont(textfont);
    const vector2 extent = gfx->GetTextExtent(l.text.Get());
    const vector2 topLeft(screen.corner0.x + l.pos.x, screen.corner0.y + l.pos.y);
    // Keeps the label's RGB but uses the owner's alpha.
    gui->DrawText(l.text.Get(), vector4(l.color.x, l.color.y, l.color.z, alpha), rectangle(topLeft, topLeft + extent),
                  zGfxServer2::Left | zGfxServer2::ExpandTabs);
  }
  this->UpdateVertices();
  if (!this->lineRanges.empty()) {
    gui->BeginLines();
    for (const LineRange& range : this->lineRanges) {
      // Each curve is drawn as its own polyline over its run of the shared vertex array.
      gfx->DrawLines2d(&this->vertices[size_t(range.firstVertex)], range.numVertices,
                       vector4(range.color.x, range.color.y, range.color.z, alpha));
    }
    gui->EndLines();
  }
  return true;
}
