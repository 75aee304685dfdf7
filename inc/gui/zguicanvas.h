/*
  Canvases.

  zGuiCanvas (script class "zguicanvas", superclass "zguiwidget") draws
  line curves and text labels inside its rectangle. Curves are polylines in
  the canvas's own unit square ((0, 0) top left, (1, 1) bottom right) and
  follow the canvas when it moves or resizes; labels are placed in canvas
  units when added but kept as screen-unit offsets from the canvas's corner.

      canvas->BeginCurve(vector4(0, 0, 0, 1));
      canvas->AddLine(zGuiCanvas::Segment(vector2(0, 1), vector2(0.5f, -0.5f)));
      canvas->AddLine(zGuiCanvas::Segment(vector2(0.5f, 0.5f), vector2(0.5f, -0.5f)));
      canvas->EndCurve();
      canvas->AddLabel("peak", vector2(0.5f, 0.5f), vector4(1, 0, 0, 1), "GuiSmall");

  Colours take the alpha of the canvas's owner window (1 outside any
  window). The vertex array is rebuilt lazily before drawing.

  zGuiDiagramCanvas (script class "zguidiagramcanvas", superclass
  "zguiformlayout") builds a two-axis diagram when shown: eight text labels
  (axis names; minimum, middle and maximum values) and a canvas child with
  both axes, their arrow heads and tick marks, all in the text colour. It is
  configured by code before it is shown; neither class has script commands.
*/
#pragma once

#include <vector>

#include "gui/zguiformlayout.h"
#include "gui/zguitextlabel.h"
#include "kernel/zref.h"
#include "mathlib/rectangle.h"
#include "mathlib/vector2.h"
#include "mathlib/vector4.h"
#include "util/zarray.h"
#include "util/zstring.h"

class zGuiCanvas : public zGuiWidget {
 public:
  // A line from `start` along `direction` (end minus start), in canvas units.
  struct Segment {
    Segment() {}
    Segment(const vector2& s, const vector2& d) : start(s), direction(d) {}
    vector2 start;
    vector2 direction;
  };
  // A polyline through the start points of its segments and the end of the last one.
  struct Curve {
    int id = 0;
    zArray<Segment> segments;
    vector4 color{0.0f, 0.0f, 0.0f, 1.0f};
  };
  // A text at a screen-unit offset from the canvas's top-left corner.
  struct Label {
    int id = 0;
    vector4 color{0.0f, 0.0f, 0.0f, 1.0f};
    vector2 pos;
    zString text;
    zString font{"GuiDefault"};
  };
  // One curve's run in the vertex array.
  struct LineRange {
    int firstVertex = 0;
    int numVertices = 0;
    vector4 color;
  };

  // No curves, no labels, dirty.
  zGuiCanvas();
  ~zGuiCanvas() override;
  // The default brush, the labels, then the curves; children are not drawn; false when hidden.
  bool Render() override;
  // Nothing at all (no show command, no event, children not notified).
  void OnShow() override;
  // Stores the rectangle; the curves are placed anew before the next drawing.
  void SetRect(const rectangle& r) override;
  // The widget's focus gain; the curves are placed anew before the next drawing.
  void OnObtainFocus() override;

  // Starts a curve in `color`; it gets the index the next new curve will have.
  void BeginCurve(const vector4& color);
  // Adds a segment to the curve being built (asserts an open curve); the first one creates the curve.
  void AddLine(const Segment& segment);
  // Ends the curve being built (asserts an open curve).
  void EndCurve();
  // Adds a label at `pos` in canvas units (stored in screen units for the current size).
  void AddLabel(const char* text, const vector2& pos, const vector4& color, const char* font);
  // The label's screen-unit rectangle relative to the canvas; logs and returns an empty one for an unknown id.
  rectangle GetLabelRect(int id);

  // The number of curves.
  int GetNumCurves() const { return this->curves.Size(); }
  // The curve at `index` (asserts a valid index).
  const Curve& GetCurve(int index) const { return this->curves[index]; }
  // The number of labels.
  int GetNumLabels() const { return this->labels.Size(); }
  // The label at `index` (asserts a valid index).
  const Label& GetLabel(int index) const { return this->labels[index]; }
  // Rebuilds the vertex array now when it is dirty.
  void UpdateVertices();
  // The vertices of all curves in screen units (valid after UpdateVertices or a drawing).
  const std::vector<vector2>& GetVertices() const { return this->vertices; }
  // One range per curve (valid after UpdateVertices or a drawing).
  const std::vector<LineRange>& GetLineRanges() const { return this->lineRanges; }
  // True when the vertex array must be rebuilt.
  bool IsDirty() const { return this->isDirty; }

 private:
  // The owner window's alpha, 1 outside any window.
  float OwnerAlpha();

  zArray<Curve> curves;
  zArray<Label> labels;
  std::vector<LineRange> lineRanges;
  bool inCurve;
  bool isDirty;
  int activeCurveID;
  std::vector<vector2> vertices;
  vector4 curveColor;
};

class zGuiDiagramCanvas : public zGuiFormLayout {
 public:
  // Label indices.
  enum LabelIndex : int {
    XAxisLabel = 0,
    YAxisLabel = 1,
    XMinLabel = 2,
    XHalfLabel = 3,
    XMaxLabel = 4,
    YMinLabel = 5,
    YHalfLabel = 6,
    YMaxLabel = 7,
    NumLabels = 8,
  };

  // Margins (0, 0.01, 0.01, 0), arrow 0.01, 5 ticks per axis, ranges 0..0, font "GuiDefault", colour (0, 0, 0, 0).
  zGuiDiagramCanvas();
  ~zGuiDiagramCanvas() override;
  // Creates the labels and the canvas and draws the axes (asserts no canvas is held).
  void OnShow() override;
  // Releases the canvas and the labels and clears the rules.
  void OnHide() override;

  // Puts the axis names into the axis labels.
  void SetShowAxisLabels(bool b) { this->showAxisLabels = b; }
  // Shows the x value labels.
  void SetShowXValues(bool b) { this->showXValues = b; }
  // Shows the y value labels.
  void SetShowYValues(bool b) { this->showYValues = b; }
  // The x axis name.
  void SetXAxisText(const char* t) { this->xAxisText = t ? t : ""; }
  // The y axis name.
  void SetYAxisText(const char* t) { this->yAxisText = t ? t : ""; }
  // The font of all labels (null or empty: "GuiDefault").
  void SetFont(const char* f) { this->font = (f && *f) ? f : "GuiDefault"; }
  // The colour of all labels and lines.
  void SetTextColor(const vector4& c) { this->textColor = c; }
  // The x value range.
  void SetXRange(int min, int max) {
    this->xMin = min;
    this->xMax = max;
  }
  // The y value range.
  void SetYRange(int min, int max) {
    this->yMin = min;
    this->yMax = max;
  }
  // Texts that replace the computed minimum and maximum values (empty: computed).
  void SetXMinText(const char* t) { this->xMinText = t ? t : ""; }
  void SetXMaxText(const char* t) { this->xMaxText = t ? t : ""; }
  void SetYMinText(const char* t) { this->yMinText = t ? t : ""; }
  void SetYMaxText(const char* t) { this->yMaxText = t ? t : ""; }
  // The gaps around the axes in canvas units.
  void SetMargins(float top, float bottom, float left, float right) {
    this->topMargin = top;
    this->bottomMargin = bottom;
    this->leftMargin = left;
    this->rightMargin = right;
  }
  // The size of the arrow heads.
  void SetArrowSize(float s) { this->arrowSize = s; }
  // The numbers of tick marks (negative counts as 0).
  void SetNumTicks(int x, int y) {
    this->numXTicks = x > 0 ? x : 0;
    this->numYTicks = y > 0 ? y : 0;
  }
  // A label while shown (index of LabelIndex), else null.
  zGuiTextLabel* GetLabel(int index) const;
  // The canvas while shown, else null.
  zGuiCanvas* GetCanvas() const { return this->refCanvas.getunsafe(); }

 private:
  // Creates one label with the diagram's font and colour, sized to its text.
  zGuiTextLabel* NewLabel(int index, const char* name, const char* text);
  // One curve of one segment from `a` to `b`.
  void Line(zGuiCanvas* canvas, const vector2& a, const vector2& b);

  float topMargin;
  float bottomMargin;
  float leftMargin;
  float rightMargin;
  float arrowSize;
  zRef<zGuiTextLabel> refTextLabel[NumLabels];
  zRef<zGuiCanvas> refCanvas;
  bool showAxisLabels;
  bool showXValues;
  bool showYValues;
  zString xAxisText;
  zString yAxisText;
  zString font;
  vector4 textColor;
  int xMin;
  int xMax;
  int yMin;
  int yMax;
  zString yMinText;
  zString yMaxText;
  zString xMinText;
  zString xMaxText;
  int numXTicks;
  int numYTicks;
};

// Class-init of "zguicanvas".
bool zguicanvas_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguicanvas".
void* zguicanvas_new();
// Class-init of "zguidiagramcanvas".
bool zguidiagramcanvas_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguidiagramcanvas".
void* zguidiagramcanvas_new();
