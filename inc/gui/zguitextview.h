/*
  zGuiTextView: a scrollable list of text lines, each with its own colour
  (script class "zguitextview", superclass "zguiwidget"; built on the form
  layout, which places its vertical slider "Slider" at the right edge).

  Lines are appended between BeginAppend and EndAppend; AppendText wraps a
  long text to the view's width. The slider is shown only when the lines do
  not fit. With selection enabled a click selects the line under the mouse
  (SelectionChanged), a double click on the selected line posts
  SelectionDblClicked, and Up/Down move the selection while the mouse is
  over the view; letter navigation (for lists of names) jumps to the first
  line starting at a typed letter. The input states "ScrollUp" and
  "ScrollDown" scroll three lines while the mouse is over the view. The
  first visible line is kept within the lines (a list that got shorter is
  scrolled back so that its last line is at the bottom).

  Tabs expand to the font's tab stops. With aligned columns on, a tab (or a
  run of tabs) separates columns instead, and every column starts where the
  widest entry of the column before it ends, over all lines, so tables of
  "name:\tvalue" lines line up whatever the font's widths.

      view->BeginAppend();
      view->AppendLine("first");
      view->AppendColoredLine("warning", vector4(1, 0, 0, 1));
      view->EndAppend();

  GetNumLines, GetLine (index) and GetLineOffset (the first visible line)
  tell what a view holds and shows.

  zGuiDirLister (script class "zguidirlister", superclass "zguitextview")
  lists the names in a directory (assigns allowed) that match a wildcard
  pattern; it rebuilds on OnShow and on the first frame after a setter. A
  directory that does not exist gives an empty list.
*/
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "gui/zguiformlayout.h"
#include "gui/zguislider2.h"
#include "kernel/zref.h"
#include "mathlib/vector4.h"

class zFont2;

class zGuiTextView : public zGuiFormLayout {
 public:
  // Font "GuiSmall", black text, border 0.005, no lines, no selection.
  zGuiTextView();
  // Gives the font back.
  ~zGuiTextView() override;

  // Brush, lines (the selected one over the highlight brush), then the slider; false when hidden.
  bool Render() override;
  // Selects the clicked line when selection is enabled; false when hidden or outside.
  bool OnButtonDown(const vector2& mousePos) override;
  // Up, Down and letter navigation while the mouse is over the view.
  bool OnKeyDown(int key) override;
  // Creates the slider and registers as event listener.
  void OnShow() override;
  // Unregisters and releases the slider.
  void OnHide() override;
  // Wheel scrolling over the view, slider visibility, then the widget behaviour.
  void OnFrame() override;
  // Stores the rectangle; a shown view updates its slider.
  void SetRect(const rectangle& r) override;
  // Follows its slider; double clicks on the selected line.
  void OnEvent(const zGuiEvent& event) override;

  // ---- virtual operations added after the widget's ----

  // Removes every line.
  virtual void BeginAppend();
  // Appends a line in the text colour.
  virtual void AppendLine(const char* text);
  // Appends a line in `color`.
  virtual void AppendColoredLine(const char* text, const vector4& color);
  // Appends an empty line.
  virtual void AppendEmptyLine();
  // Appends `text` word-wrapped to the view's width, in the text colour.
  virtual void AppendText(const char* text);
  // Appends `text` word-wrapped to the view's width, in `color` (the view must have been shown).
  virtual void AppendColoredText(const char* text, const vector4& color);
  // The number of lines.
  virtual int GetNumLines() const;

  // The slider update.
  void EndAppend();
  // Sets the font name; a view that found its font keeps it.
  void SetFont(const char* name);
  const char* GetFont() const { return this->fontName.c_str(); }
  void SetBorder(float b) { this->border = b; }
  float GetBorder() const { return this->border; }
  void SetTextColor(const vector4& c) { this->textColor = c; }
  const vector4& GetTextColor() const { return this->textColor; }
  // Lines that fit: the height over the line height, truncated (finds the font first).
  int GetNumVisibleLines();
  void SetSelectionEnabled(bool b) { this->selectionEnabled = b; }
  bool GetSelectionEnabled() const { return this->selectionEnabled; }
  // Sets the selection index (no event, no scrolling).
  void SetSelectionIndex(int i) { this->selectionIndex = i; }
  int GetSelectionIndex() const { return this->selectionIndex; }
  // The selected line, null when the index lies outside the lines.
  const char* GetSelection() const;
  void SetLetterNavigation(bool b) { this->letterNavigation = b; }
  bool GetLetterNavigation() const { return this->letterNavigation; }
  // Sets the first visible line (and the slider's start).
  void SetLineOffset(int i);
  int GetLineOffset() const { return this->lineOffset; }
  // Line `i` and its colour (asserts a valid index).
  const char* GetLine(int i) const;
  const vector4& GetLineColor(int i) const;
  // The line height once the font is found (0 before).
  float GetLineHeight() const { return this->lineHeight; }
  // The slider while the view is shown.
  zGuiSlider2* GetSlider() const { return this->refSlider.getunsafe(); }
  // Scrolls `numLines` (> 0) towards later lines, stopping where the last line is at the bottom.
  void ScrollDown(int numLines);
  // Scrolls `numLines` (> 0) towards earlier lines, not beyond the first.
  void ScrollUp(int numLines);
  // Lines up tab-separated columns over all lines (true) or expands tabs to tab stops (false, the default).
  void SetAlignColumns(bool b) {
    this->alignColumns = b;
    this->columnsDirty = true;
  }
  bool GetAlignColumns() const { return this->alignColumns; }
  // With aligned columns: where column `i` starts, in screen units from the text's left edge (0 past the last).
  float GetColumnStart(int i);
  // The width (screen units) the view needs to show its widest line whole: both borders, and the scroll bar
  // when the lines do not all fit, included.
  float GetTextWidth();
  // The pieces `text` takes when it is wrapped to the width the view's lines have now (between its borders,
  // left of its scroll bar when that is shown): at spaces, and between characters for a word wider than
  // the view alone. Unlike AppendText it never logs. `text` alone while the view has no width.
  std::vector<std::string> WrapToWidth(const std::string& text);

 protected:
  // Finds the font when not found yet (fatal for an unknown name), makes it current, measures the line height.
  zFont2* ValidateFont();
  // Range, start and visible size of the slider from the lines.
  void UpdateSlider();
  // Shows the slider when the lines do not fit, else hides it.
  void UpdateSliderVisibility();
  // The line under a screen position.
  int LineAt(const vector2& mousePos);
  // Keeps the first visible line between 0 and the last line that still fills the view.
  void ClampLineOffset();
  // Measures the columns of every line again when the lines changed (the font must be current).
  void UpdateColumns();
  // Draws one line split into its columns, left-aligned in `box`.
  void DrawColumns(const std::string& line, const vector4& color, const rectangle& box);

  zRef<zFont2> refFont;
  zRef<zGuiSlider2> refSlider;
  std::string fontName;
  float lineHeight;
  float border;
  vector4 textColor;
  std::vector<std::string> textArray;
  std::vector<vector4> colorArray;
  bool selectionEnabled;
  bool letterNavigation;
  int lineOffset;
  int selectionIndex;
  bool wrapWithoutSlider;
  bool alignColumns;
  bool columnsDirty;
  std::vector<float> columnStarts;
  // The texts WrapToWidth broke, kept for the width they were broken to (a console breaks the same lines
  // every frame).
  float wrapWidth = 0.0f;
  std::unordered_map<std::string, std::vector<std::string>> wrapCache;
};

class zGuiDirLister : public zGuiTextView {
 public:
  // Directory "xxx:" (a placeholder: until a directory is set the list stays empty), pattern "*", dirty.
  zGuiDirLister();
  ~zGuiDirLister() override;
  // Rebuilds the list, then the text view's OnShow.
  void OnShow() override;
  // Rebuilds when dirty, then the text view's OnFrame.
  void OnFrame() override;

  // Sets the directory (asserts a path).
  void SetDirectory(const char* dir);
  const char* GetDirectory() const { return this->directory.c_str(); }
  // Sets the wildcard pattern (asserts a pattern).
  void SetPattern(const char* pattern);
  const char* GetPattern() const { return this->pattern.c_str(); }
  void SetStripExtension(bool b) {
    this->stripExtension = b;
    this->dirty = true;
  }
  bool GetStripExtension() const { return this->stripExtension; }
  void SetIgnoreSubDirs(bool b) {
    this->ignoreSubDirs = b;
    this->dirty = true;
  }
  bool GetIgnoreSubDirs() const { return this->ignoreSubDirs; }
  void SetIgnoreFiles(bool b) {
    this->ignoreFiles = b;
    this->dirty = true;
  }
  bool GetIgnoreFiles() const { return this->ignoreFiles; }
  bool IsDirty() const { return this->dirty; }
  // Reads the directory into the lines (none while no directory was set).
  void Rebuild();

 private:
  std::string directory;
  bool directorySet = false;
  std::string pattern;
  bool stripExtension;
  bool ignoreSubDirs;
  bool ignoreFiles;
  bool dirty;
};

// Class-init of "zguitextview".
bool zguitextview_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguitextview".
void* zguitextview_new();
// Class-init of "zguidirlister".
bool zguidirlister_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguidirlister".
void* zguidirlister_new();
