/*
  Tabbed pages and tables of text.

  zGuiTabbedLayout (script class "zguitabbedlayout", superclass
  "zguiformlayout") shows a row of tab buttons ("TabButton0", ...; check
  buttons with the skin brushes "tabbutton_n/_h/_p") above one child form
  layout per tab ("ChildForm0", ...), of which only the active one is shown.
  Scripts fill the child layouts:

      set t [new zguitabbedlayout Tabs]
      $t.setnumtabs 3
      [$t.getchildlayoutat 1].setrect ...     ;# or create children below it
      $t.setactivetab 1

  SetNumTabs releases the old buttons and layouts and makes new ones; OnShow
  only configures and places them. Clicking a tab button makes its tab the
  active one.

  zGuiTextTable (script class "zguitexttable", superclass "zguiformlayout")
  draws a grid of text cells column by column, each column with its own
  colour, alignment (0 left, 1 centre, 2 right) and share of the inner
  width, one line of its font per row. It has no script commands; code
  sizes and fills it:

      table->SetNumColumns(2);
      table->SetColumn(0, vector4(1, 1, 1, 1), zGuiTextLabel::Left, 0.25f);
      table->SetColumn(1, vector4(1, 1, 0, 1), zGuiTextLabel::Right, 0.75f);
      table->SetGridSize(2, 10);              // 2 columns, 10 rows
      table->SetCell(1, 0, "value");
*/
#pragma once

#include "gui/zguiformlayout.h"
#include "kernel/zref.h"
#include "mathlib/vector4.h"
#include "util/zarray2.h"
#include "util/zfixedarray.h"
#include "util/zstring.h"

class zFont2;
class zGuiCheckButton;

class zGuiTabbedLayout : public zGuiFormLayout {
 public:
  // The largest number of tabs the script command accepts.
  static constexpr int MaxScriptTabs = 64;

  // No tabs, tab 0 active.
  zGuiTabbedLayout();
  // Drops the references (the kernel releases the children).
  ~zGuiTabbedLayout() override;
  // Configures and places the buttons and layouts, shows the active tab, registers as listener (asserts tabs).
  void OnShow() override;
  // Unregisters, clears the rules, then the widget behaviour; buttons and layouts stay.
  void OnHide() override;
  // An Action of a tab button makes its tab active.
  void OnEvent(const zGuiEvent& event) override;

  // ---- virtual operation added after the form layout's ----

  // Releases the old tabs and creates "TabButton<i>" and "ChildForm<i>" for i below n (asserts n > 0).
  virtual void SetNumTabs(int numTabs);

  // The number of tabs.
  int GetNumTabs() const { return this->tabs.Size(); }
  // Makes `index` the active tab and updates the tabs (an invalid index is a fatal assertion).
  void SetActiveTab(int index);
  // The active tab.
  int GetActiveTab() const { return this->activeTab; }
  // The tab button of tab `index` (asserts a valid index).
  zGuiCheckButton* GetTabButtonAt(int index) const;
  // The child layout of tab `index` (asserts a valid index).
  zGuiFormLayout* GetChildLayoutAt(int index) const;

 private:
  // One tab: its button and its child layout.
  struct Tab {
    zRef<zGuiCheckButton> refTabButton;
    zRef<zGuiFormLayout> refChildLayout;
  };
  // Switches every button off and hides every layout, then shows the active tab; then solves.
  void UpdateTabs();

  zFixedArray<Tab> tabs;
  int activeTab;
};

class zGuiTextTable : public zGuiFormLayout {
 public:
  // One column.
  struct Column {
    vector4 textColor{1.0f, 1.0f, 1.0f, 1.0f};
    int alignment = 0;
    float width = 0.0f;
  };

  // Font "GuiSmall", border 0.005, no columns, no cells.
  zGuiTextTable();
  // Gives the font back.
  ~zGuiTextTable() override;
  // The default brush, the cells column by column, then the children; false when hidden.
  bool Render() override;
  // Finds the font, sizes the table to its rows, then the widget behaviour.
  void OnShow() override;
  // The widget behaviour.
  void OnHide() override;

  // Sets the number of columns (new columns are white, left aligned, width 0; old ones are dropped).
  void SetNumColumns(int n) { this->columns.SetSize(n); }
  // The number of columns.
  int GetNumColumns() const { return this->columns.Size(); }
  // Sets one column (asserts a valid index).
  void SetColumn(int index, const vector4& textColor, int alignment, float width);
  // The column at `index` (asserts a valid index).
  const Column& GetColumn(int index) const { return this->columns[index]; }
  // Makes the cell grid `w` columns by `h` rows of empty texts.
  void SetGridSize(int w, int h) { this->cells.SetSize(w, h); }
  // The grid's width (columns).
  int GetGridWidth() const { return this->cells.GetWidth(); }
  // The grid's height (rows).
  int GetGridHeight() const { return this->cells.GetHeight(); }
  // Sets the text of cell (x = column, y = row) (asserts a valid index).
  void SetCell(int x, int y, const char* text) { this->cells.Set(x, y, zString(text ? text : "")); }
  // The text of a cell (asserts a valid index).
  const char* GetCell(int x, int y) const { return this->cells.At(x, y).Get(); }
  // Sets the font name; a table that found its font keeps it.
  void SetFont(const char* name) { this->fontName = name ? name : ""; }
  // The font name.
  const char* GetFont() const { return this->fontName.Get(); }
  // Sets the left and right inner margin.
  void SetBorder(float b) { this->border = b; }
  // The inner margin.
  float GetBorder() const { return this->border; }
  // The line height once the font is found (0 before).
  float GetLineHeight() const { return this->lineHeight; }

 private:
  // Finds the font when not found yet (fatal error for an unknown name), makes it current, measures the line.
  zFont2* ValidateFont();

  zRef<zFont2> refFont;
  float lineHeight;
  zString fontName;
  float border;
  zFixedArray<Column> columns;
  zArray2<zString> cells;
};

// Class-init of "zguitabbedlayout".
bool zguitabbedlayout_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguitabbedlayout".
void* zguitabbedlayout_new();
// Class-init of "zguitexttable".
bool zguitexttable_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguitexttable".
void* zguitexttable_new();
