// zXmlSpreadSheet: loads an XML Spreadsheet workbook through the file server
// and builds one zXmlTable per worksheet.
#include "xml/zxmlspreadsheet.h"
#include "xml/zxmlnesting.h"

#include <tinyxml.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/ztypes.h"

namespace {

// The value of an "ss:Index" attribute when it is an integer (leading
// digits, like the C library's scan of "%d"); false when it is none.
bool ParseIndex(const char* text, long& value) {
  if (!text) return false;
  errno = 0;
  char* end = nullptr;
  value = strtol(text, &end, 10);
  if (end == text) return false;
  return true;
}

// The column of a cell (from 0) given the column the walk is at: the cell's
// integer "ss:Index" minus one, or -1 for an index below 1; without an
// index the column stays. The result is at most INT_MAX, so the walk can
// count on.
long NextColumn(TiXmlElement* cell, long col) {
  long index = 0;
  if (ParseIndex(cell->Attribute("ss:Index"), index)) {
    if (index < 1) return -1;
    if (index > (long)INT_MAX) return INT_MAX;
    return index - 1;
  }
  return col < (long)INT_MAX ? col : (long)INT_MAX;
}

// The text of a cell: the first child of its Data element when that is a
// text, else the concatenated first texts of the Font elements of its
// "ss:Data" element. Empty when there is neither.
std::string CellText(TiXmlElement* cell) {
  TiXmlElement* data = cell->FirstChildElement("Data");
  if (data) {
    TiXmlNode* first = data->FirstChild();
    if (first && first->ToText()) return first->ToText()->Value();
  }
  std::string text;
  TiXmlElement* rich = cell->FirstChildElement("ss:Data");
  if (rich) {
    for (TiXmlElement* font = rich->FirstChildElement("Font"); font; font = font->NextSiblingElement("Font")) {
      TiXmlNode* first = font->FirstChild();
      if (first && first->ToText()) text += first->ToText()->Value();
    }
  }
  return text;
}

// True when the row's first Cell has a Data element.
bool RowHasData(TiXmlElement* row) {
  TiXmlElement* cell = row->FirstChildElement("Cell");
  return cell && cell->FirstChildElement("Data");
}

}  // namespace

zXmlSpreadSheet::zXmlSpreadSheet() : isOpen(false) {}

zXmlSpreadSheet::~zXmlSpreadSheet() {
  if (this->isOpen) this->Close();
}

bool zXmlSpreadSheet::LoadDocument(const zString& path, TiXmlDocument& doc, zString& reason) {
  doc.Clear();
  zFileServer2* fileServer = zFileServer2::Instance();
  if (!fileServer) {
    reason = "no file server";
    return false;
  }
  std::string text;
  switch (fileServer->ReadWholeFile(path, text, MaxFileSize)) {
    case zFileServer2::ReadOk: break;
    case zFileServer2::ReadNotOpened: reason = "Failed to open file"; return false;
    case zFileServer2::ReadTooLarge: reason.Format("the file is larger than %d bytes", MaxFileSize); return false;
    case zFileServer2::ReadShort: reason = "could not read the whole file"; return false;
  }
  if (text.empty()) {
    reason = "the file is empty";
    return false;
  }

  if (!z_xml_nesting_within(text.c_str(), MaxDepth)) {
    reason.Format("elements nest deeper than %d levels", MaxDepth);
    return false;
  }
  doc.Parse(text.c_str());
  if (doc.Error()) {
    reason.Format("%s (line %d, column %d)", doc.ErrorDesc(), doc.ErrorRow(), doc.ErrorCol());
    return false;
  }
  return true;
}

bool zXmlSpreadSheet::BuildTable(zXmlTable* table, TiXmlElement* worksheet, zString& reason) {
  const char* name = worksheet->Attribute("ss:Name");
  table->SetName(name ? name : "");
  TiXmlElement* tableElm = worksheet->FirstChildElement("Table");
  if (!tableElm) return true;

  // Rows: the leading Row elements whose first Cell has Data.
  TiXmlElement* firstRow = tableElm->FirstChildElement("Row");
  int numRows = 0;
  for (TiXmlElement* row = firstRow; row && RowHasData(row); row = row->NextSiblingElement("Row")) numRows++;

  // Columns: up to the last Cell with Data in the first row, following its
  // ss:Index jumps.
  long numCols = 0;
  if (firstRow) {
    long col = 0;
    for (TiXmlElement* cell = firstRow->FirstChildElement("Cell"); cell; cell = cell->NextSiblingElement("Cell")) {
      col = NextColumn(cell, col);
      // Cells beyond MaxColumns are left out (and reported by the walk below).
      if (col >= 0 && col < MaxColumns && cell->FirstChildElement("Data") && col + 1 > numCols) numCols = col + 1;
      col++;
    }
  }
  if (numRows <= 0 || numCols <= 0) return true;
  if ((long long)numRows * (long long)numCols > (long long)MaxCells) {
    reason.Format("worksheet '%s' has more than %d cells", table->GetName(), MaxCells);
    return false;
  }
  table->SetNumRowsCols(numRows, (int)numCols);

  int rowIndex = 0;
  int skipped = 0;
  for (TiXmlElement* row = firstRow; row && rowIndex < numRows; row = row->NextSiblingElement("Row"), rowIndex++) {
    long col = 0;
    int cellCount = 0;
    for (TiXmlElement* cell = row->FirstChildElement("Cell"); cell && cellCount < numCols;
         cell = cell->NextSiblingElement("Cell"), cellCount++) {
      col = NextColumn(cell, col);
      if (col < 0 || col >= numCols) {
        skipped++;
      } else {
        const std::string text = CellText(cell);
        if (!text.empty()) table->Cell(rowIndex, (int)col).Set(text.c_str());
      }
      col++;
    }
  }
  if (skipped > 0) {
    z_printf("zXmlSpreadSheet: worksheet '%s': %d cell(s) outside the table's %ld columns skipped\n",
             table->GetName(), skipped, numCols);
  }
  return true;
}

bool zXmlSpreadSheet::Open() {
  z_assert(!this->filename.IsEmpty());
  z_assert(!this->isOpen);
  zString path = this->filename;
  if (zFileServer2::Instance()) path = zFileServer2::Instance()->ManglePath(this->filename);

  TiXmlDocument doc;
  zString reason;
  bool ok = LoadDocument(path, doc, reason);
  if (ok) {
    TiXmlElement* workbook = doc.FirstChildElement("Workbook");
    int numSheets = 0;
    if (workbook) {
      for (TiXmlElement* ws = workbook->FirstChildElement("Worksheet"); ws; ws = ws->NextSiblingElement("Worksheet")) {
        numSheets++;
      }
    }
    this->tables.SetSize(numSheets);
    this->tables.Clear(nullptr);
    int i = 0;
    for (TiXmlElement* ws = workbook ? workbook->FirstChildElement("Worksheet") : nullptr; ws && ok;
         ws = ws->NextSiblingElement("Worksheet"), i++) {
      zXmlTable* table = new zXmlTable;
      this->tables[i] = table;
      ok = BuildTable(table, ws, reason);
    }
    if (!ok) this->DeleteTables();
  }
  if (!ok) {
    z_printf("zXmlSpreadSheet failed to open file '%s'!\n", path.Get());
    z_printf("zXmlSpreadSheet: %s\n", reason.Get());
    return false;
  }
  this->isOpen = true;
  return true;
}

void zXmlSpreadSheet::DeleteTables() {
  for (int i = 0; i < this->tables.Size(); i++) delete this->tables[i];
  this->tables.SetSize(0);
}

void zXmlSpreadSheet::Close() {
  z_assert(this->isOpen);
  for (int i = 0; i < this->tables.Size(); i++) z_assert(this->tables[i]);
  this->DeleteTables();
  this->isOpen = false;
}

zXmlTable* zXmlSpreadSheet::GetTableAt(int index) const {
  z_assert((index >= 0) && (index < this->tables.Size()));
  return this->tables[index];
}

zXmlTable* zXmlSpreadSheet::FindTable(const char* name) const {
  z_assert(this->isOpen);
  z_assert(name);
  for (int i = 0; i < this->tables.Size(); i++) {
    if (0 == strcmp(this->tables[i]->GetName(), name)) return this->tables[i];
  }
  return nullptr;
}
