// zXmlTable: a worksheet's cells, row by row.
#include "xml/zxmltable.h"

#include <cstring>

#include "kernel/ztypes.h"

zXmlTable::zXmlTable() : numRows(0), numCols(0) {}

void zXmlTable::SetNumRowsCols(int rows, int cols) {
  z_assert((rows > 0) && (cols > 0));
  this->numRows = rows;
  this->numCols = cols;
  // Cells are kept in one row-major array of rows * cols entries.
  this->cells.SetSize(rows * cols);
}

zXmlTableCell& zXmlTable::Cell(int row, int col) const {
  z_assert((row >= 0) && (row < this->numRows) && (col >= 0) && (col < this->numCols));
  // With 4 columns, Cell(1, 2) is entry 2 + 1 * 4 = 6.
  return this->cells[col + row * this->numCols];
}

// Titles are matched exactly, with strcmp, against the first row's text. The result is -1 when the
// table was never sized or no title matches.
int zXmlTable::FindColumn(const char* colTitle) const {
  z_assert(colTitle);
  if (this->numRows <= 0) return -1;
  for (int col = 0; col < this->numCols; col++) {
    if (0 == strcmp(this->Cell(0, col).AsString().Get(), colTitle)) return col;
  }
  return -1;
}

zXmlTableCell& zXmlTable::Cell(int row, const char* colTitle) const {
  const int col = this->FindColumn(colTitle);
  if (col < 0) z_input_error("zXmlTable::Cell: invalid column title '%s'!", colTitle);
  return this->Cell(row, col);
}
