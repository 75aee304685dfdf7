// zGuiDiagramCanvas: a two-axis diagram of labels and a canvas child.
#include "gui/zguicanvas.h"
#include "gui/zguiserver.h"
#include "kernel/zkernelserver.h"

// Builds a two-axis diagram from text labels and a canvas child. The labels hold the axis names
// and the min, half and max values of each axis. The axes, their arrowheads and the tick marks are
// drawn on the canvas as line curves in the text colour. OnShow creates every child under this
// object, ties them together with form rules and runs a layout. OnHide releases them and clears
// the rules, so each showing rebuilds the diagram from the current fields.
Z_IMPLEMENT_CLASS_NOCMDS(zGuiDiagramCanvas, zguidiagramcanvas, "zguiformlayout")

// The value range starts at 0..0 and the font at "GuiDefault": a diagram shown
// before they are set draws valid labels.
zGuiDiagramCanvas::zGuiDiagramCanvas()
    : topMargin(0.0f),
      bottomMargin(0.01f),
      leftMargin(0.01f),
      rightMargin(0.0f),
      arrowSize(0.01f),
      showAxisLabels(false),
      showXValues(false),
      showYValues(false),
      xAxisText("x"),
      yAxisText("y"),
      font("GuiDefault"),
      textColor(0.0f, 0.0f, 0.0f, 0.0f),
      xMin(0),
      xMax(0),
      yMin(0),
      yMax(0),
      numXTicks(5),
      numYTicks(5) {}

zGuiDiagramCanvas::~zGuiDiagramCanvas() {}

zGuiTextLabel* zGuiDiagramCanvas::GetLabel(int index) const {
  // Gives null for an index out of range, and for a label that has not been created or has been
  // released.
  if (index < 0 || index >= NumLabels) return nullptr;
  return this->refTextLabel[index].getunsafe();
}

zGuiTextLabel* zGuiDiagramCanvas::NewLabel(int index, const char* name, const char* text) {
  zGuiTextLabel* label = dynamic_cast<zGuiTextLabel*>(zKernelServer::Instance()->New("zguitextlabel", name));
  z_assert(label);
  // A null text leaves the label's own default text in place.
  if (text) label->SetText(text);
  label->SetFont(this->font.Get());
  label->SetColor(this->textColor);
  // Without a border and with min and max set to the text extent, each label is exactly its text's
  // size. The text must therefore be set before this measurement.
  label->SetBorder(vector2(0.0f, 0.0f));
  const vector2 extent = label->GetTextExtent();
  label->SetMinSize(extent);
  label->SetMaxSize(extent);
  this->refTextLabel[index].set(label);
  return label;
}

void zGuiDiagramCanvas::Line(zGuiCanvas* canvas, const vector2& a, const vector2& b) {
  canvas->BeginCurve(this->textColor);
  canvas->AddLine(zGuiCanvas::Segment(a, b - a));
  canvas->EndCurve();
}

namespace {
zString Decimal(int v) {
  zString s;
  s.Format("%d", v);
  return s;
}
}  // namespace

void zGuiDiagramCanvas::OnShow() {
  // The canvas must not be held yet, so OnShow may not run twice without an OnHide in between.
  z_assert(!this->refCanvas.isvalid());
  zKernelServer* ks = zKernelServer::Instance();
  // Children are created under this object until PopCwd.
  ks->PushCwd(this);

  zGuiTextLabel* yAxis = this->NewLabel(YAxisLabel, "yaxislabel", this->showAxisLabels ? this->yAxisText.Get() : nullptr);
  this->AttachForm(yAxis, Top, 0.01f);
  this->AttachForm(yAxis, Left, 0.01f);
  yAxis->OnShow();

  zGuiTextLabel* xAxis = this->NewLabel(XAxisLabel, "xaxislabel", this->showAxisLabels ? this->xAxisText.Get() : nullptr);
  this->AttachForm(xAxis, Bottom, 0.0f);
  this->AttachForm(xAxis, Right, 0.01f);
  xAxis->OnShow();

  const zString yMinValue = this->yMinText.IsEmpty() ? Decimal(this->yMin) : this->yMinText;
  // When values are hidden the label gets a single space instead, so it still has a text extent
  // for the layout.
  zGuiTextLabel* yMinL = this->NewLabel(YMinLabel, "yminlabel", this->showYValues ? yMinValue.Get() : " ");
  this->AttachForm(yMinL, Left, 0.0005f);
  // Lifting the label from the bottom by its own height plus a little keeps it one text line above
  // the x value row.
  this->AttachForm(yMinL, Bottom, yMinL->GetTextExtent().y + 0.0005f);
  yMinL->OnShow();

  // The half value is yMax/2 in integer division (7 gives 3), not the middle of yMin..yMax as on
  // the x axis. When the min value has custom text, the half value is empty.
  const zString yHalf = this->yMinText.IsEmpty() ? Decimal(this->yMax / 2) : zString("");
  // The half value is left out when it matches the min label. For example, yMax 1 gives 0, the
  // same as a min of "0".
  const bool showYHalf = this->showYValues && yHalf != zString(yMinL->GetText());
  zGuiTextLabel* yHalfL = this->NewLabel(YHalfLabel, "yhalflabel", showYHalf ? yHalf.Get() : " ");
  this->AttachForm(yHalfL, Left, 0.0005f);
  this->AttachPos(yHalfL, VCenter, 0.5f);
  yHalfL->OnShow();

  const zString yMaxValue = this->yMaxText.IsEmpty() ? Decimal(this->yMax) : this->yMaxText;
  zGuiTextLabel* yMaxL = this->NewLabel(YMaxLabel, "ymaxlabel", this->showYValues ? yMaxValue.Get() : " ");
  this->AttachForm(yMaxL, Left, 0.0005f);
  this->AttachWidget(yMaxL, Top, yAxis, 0.0005f);
  yMaxL->OnShow();

  const zString xMinValue = this->xMinText.IsEmpty() ? Decimal(this->xMin) : this->xMinText;
  zGuiTextLabel* xMinL = this->NewLabel(XMinLabel, "xminlabel", this->showXValues ? xMinValue.Get() : " ");
  this->AttachForm(xMinL, Bottom, 0.0f);
  this->AttachWidget(xMinL, Left, yMaxL, 0.01f);
  xMinL->OnShow();

  // Integer midpoint: xMin 2 and xMax 9 give 2 + 7/2 = 5.
  const zString xHalf = this->xMinText.IsEmpty() ? Decimal(this->xMin + (this->xMax - this->xMin) / 2) : zString("");
  const bool showXHalf = this->showXValues && xHalf != zString(xMinL->GetText());
  zGuiTextLabel* xHalfL = this->NewLabel(XHalfLabel, "xhalflabel", showXHalf ? xHalf.Get() : " ");
  this->AttachForm(xHalfL, Bottom, 0.0f);
  this->AttachPos(xHalfL, HCenter, 0.5f);
  xHalfL->OnShow();

  const zString xMaxValue = this->xMaxText.IsEmpty() ? Decimal(this->xMax) : this->xMaxText;
  zGuiTextLabel* xMaxL = this->NewLabel(XMaxLabel, "xmaxlabel", this->showXValues ? xMaxValue.Get() : " ");
  this->AttachForm(xMaxL, Bottom, 0.0f);
  this->AttachWidget(xMaxL, Right, xAxis, 0.01f);
  xMaxL->OnShow();

  zGuiCanvas* canvas = dynamic_cast<zGuiCanvas*>(ks->New("zguicanvas", "diagramcanvas"));
  z_assert(canvas);
  // The canvas fills the space bounded by the y axis label above, the x min label below, the y max
  // label on the left and the x axis label on the right.
  this->AttachWidget(canvas, Top, yAxis, 0.01f);
  this->AttachWidget(canvas, Bottom, xMinL, 0.01f);
  this->AttachWidget(canvas, Left, yMaxL, 0.01f);
  this->AttachWidget(canvas, Right, xAxis, 0.01f);

  const float T = this->topMargin, B = this->bottomMargin, L = this->leftMargin, R = this->rightMargin;
  const float A = this->arrowSize;
  // Coordinates are 0..1 across the canvas with y downward. The y axis runs at x = L from T to 1 -
  // B, and the x axis runs along y = 1 - B.
  this->Line(canvas, vector2(L, T), vector2(L, 1.0f - B));
  this->Line(canvas, vector2(L, 1.0f - B), vector2(1.0f - R, 1.0f - B));
  canvas->BeginCurve(this->textColor);
  // Segments are a start point and an offset. With A = 0.01 this draws (0, 0.01) to (0.01, 0) and
  // then on to (0.02, 0.01), a caret with its tip at x = A, which is on the default y axis at L =
  // 0.01.
  canvas->AddLine(zGuiCanvas::Segment(vector2(0.0f, A), vector2(A, -A)));
  canvas->AddLine(zGuiCanvas::Segment(vector2(A, 0.0f), vector2(A, A)));
  canvas->EndCurve();
  canvas->BeginCurve(this->textColor);
  // The right arrowhead's tip is at (1, 1 - A). With the defaults A = B = 0.01, that tip lies on
  // the x axis.
  canvas->AddLine(zGuiCanvas::Segment(vector2(1.0f - A, 1.0f - 2.0f * A), vector2(A, A)));
  canvas->AddLine(zGuiCanvas::Segment(vector2(1.0f, 1.0f - A), vector2(-A, A)));
  canvas->EndCurve();
  // numYTicks ticks split the y axis into numYTicks + 1 equal steps. With 5 ticks, T = 0 and B =
  // 0.01, the step is 0.165 and the ticks sit at 0.165 to 0.825. Each tick spans x 0..2L and so
  // crosses the axis at L.
  const float yStep = (1.0f - B - T) / float(this->numYTicks + 1);
  for (int i = 1; i <= this->numYTicks; i++) {
    this->Line(canvas, vector2(0.0f, float(i) * yStep), vector2(2.0f * L, float(i) * yStep));
  }
  const float xStep = (1.0f - L - R) / float(this->numXTicks + 1);
  for (int i = 1; i <= this->numXTicks; i++) {
    // x ticks run from y = 1 up to 1 - 2B and cross the axis at 1 - B.
    this->Line(canvas, vector2(float(i) * xStep, 1.0f), vector2(float(i) * xStep, 1.0f - 2.0f * B));
  }
  this->refCanvas.set(canvas);
  canvas->OnShow();
  ks->PopCwd();
  this->UpdateLayout(this->rect);
}

void zGuiDiagramCanvas::OnHide() {
  // Release leaves the ref invalid, as the asserts check.
  if (this->refCanvas.isvalid()) this->refCanvas.getunsafe()->Release();
  z_assert(!this->refCanvas.isvalid());
  for (int i = 0; i < NumLabels; i++) {
    if (this->refTextLabel[i].isvalid()) this->refTextLabel[i].getunsafe()->Release();
    z_assert(!this->refTextLabel[i].isvalid());
  }
  // The rules are cleared so that the next OnShow attaches its new children from an empty rule
  // set.
  this->ClearAttachRules();
}
