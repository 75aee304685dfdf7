/*
  zXmlTable: one worksheet of a spreadsheet as a grid of cells.

  A table has a name (the worksheet's name) and numRows x numCols cells kept
  row by row. Row 0 usually holds the column titles, so a cell can also be
  addressed by the title of its column:

      zXmlTable* t = sheet.FindTable("Texts");
      for (int row = 1; row < t->GetNumRows(); row++)
        z_printf("%s\n", t->Cell(row, "Text").AsString().Get());

  Tables are built by zXmlSpreadSheet; a table without rows or columns is
  0 x 0.
*/
#pragma once

#include "util/zfixedarray.h"
#include "util/zstring.h"
#include "xml/zxmltablecell.h"

class zXmlTable {
 public:
  // An unnamed 0 x 0 table.
  zXmlTable();

  // Sets the name.
  void SetName(const char* name) { this->name = name; }
  // The name (empty when the worksheet had none).
  const char* GetName() const { return this->name.Get(); }
  // Sizes the table (both asserted positive); the cells become default cells when the count changes.
  void SetNumRowsCols(int rows, int cols);
  // The number of rows.
  int GetNumRows() const { return this->numRows; }
  // The number of columns.
  int GetNumCols() const { return this->numCols; }
  // The cell at (row, column), both asserted in range.
  zXmlTableCell& Cell(int row, int col) const;
  // The cell in the column whose row-0 text is `colTitle`; a missing title is a fatal error.
  zXmlTableCell& Cell(int row, const char* colTitle) const;
  // The first column whose row-0 text equals `colTitle` exactly, or -1.
  int FindColumn(const char* colTitle) const;

 private:
  zString name;
  int numRows;
  int numCols;
  zFixedArray<zXmlTableCell> cells;
};
