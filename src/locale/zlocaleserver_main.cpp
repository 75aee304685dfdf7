// zLocaleServer: ids to texts from XML spreadsheet workbooks.
#include "locale/zlocaleserver.h"

#include <cstring>

#include "kernel/zkernelserver.h"
#include "kernel/ztypes.h"
#include "xml/zxmlspreadsheet.h"

// Maps text ids to texts read from XML spreadsheet workbooks. Open must come before AddLocaleTable
// and GetLocaleText. Each workbook's first table is read after its row 0; idMap turns each row's
// "ID" cell into an integer key that indexes textArray, which holds the row's "Text" cell with its
// escapes turned into tab and newline. A file name given twice is skipped, and lookups of unknown
// ids return a placeholder text.
Z_IMPLEMENT_CLASS_NOCMDS(zLocaleServer, zlocaleserver, "zroot")

zLocaleServer* zLocaleServer::Singleton = nullptr;

zLocaleServer::zLocaleServer() : isOpen(false), textArray(0, 128), tableFiles(0, 4) {
  z_assert(0 == Singleton);
  Singleton = this;
  // Doubling keeps adding a large table linear in its rows.
  this->textArray.SetFlags(zArray<zString>::DoubleGrowSize);
}

zLocaleServer::~zLocaleServer() {
  if (this->IsOpen()) this->Close();
  z_assert(this == Singleton);
  Singleton = nullptr;
}

bool zLocaleServer::Open() {
  z_assert(!this->IsOpen());
  this->isOpen = true;
  return true;
}

void zLocaleServer::Close() {
  z_assert(this->IsOpen());
  this->isOpen = false;
}

// Only the two-character sequences backslash-t and backslash-n change, so "a\tb" as typed in a
// cell becomes a, tab, b; other backslashes stay.
zString zLocaleServer::UnescapeText(const zString& text) {
  return text.Substitute("\\t", "\t").Substitute("\\n", "\n");
}

bool zLocaleServer::AddLocaleTable(const char* filename) {
  z_assert(this->IsOpen());
  z_assert(filename);
  // Names are compared as strings only, so the same file under another path is read again and ends
  // the program at its first id as not unique.
  for (int i = 0; i < this->tableFiles.Size(); i++) {
    if (this->tableFiles[i] == filename) {
      z_printf("zLocaleServer::AddLocaleTable(): file '%s' already added skip it now.\n", filename);
      return true;
    }
  }

  zXmlSpreadSheet sheet;
  sheet.SetFilename(filename);
  if (!sheet.Open()) {
    z_printf("zLocaleServer::AddLocaleTable(): file '%s' could not be read.\n", filename);
    return false;
  }
  if (sheet.GetNumTables() == 0) z_input_error("zLocaleServer::Open(): File '%s' don't contain tables.\n", filename);
  if (sheet.GetNumTables() > 1) {
    z_message("zLocaleServer::Open(): Warning: File '%s' contain more than one table, reading only the first one.\n",
              filename);
  }
  zXmlTable* table = sheet.GetTableAt(0);
  if (table->GetNumRows() == 0) z_input_error("zLocaleServer::Open(): File '%s' table 1 don't contain data!\n", filename);

  // Every further row is one new id: refuse the workbook as a whole when the
  // map cannot take them all, so that no workbook is half added.
  const int numNew = table->GetNumRows() - 1;
  // With 10 ids held and a table of 5 rows (4 new ids), 14 is checked against MaxKeys before any
  // row is added.
  if (this->idMap.Size() + numNew > zHashMap::MaxKeys) {
    z_printf("zLocaleServer::AddLocaleTable(): file '%s' has %d ids, only %d more fit; file refused.\n", filename,
             numNew, zHashMap::MaxKeys - this->idMap.Size());
    sheet.Close();
    return false;
  }

  for (int row = 1; row < table->GetNumRows(); row++) {
    const char* id = table->Cell(row, "ID").AsString().Get();
    const zString& text = table->Cell(row, "Text").AsString();
    if (this->idMap.Exists(id)) z_input_error("zLocaleServer::Open(): ID '%s' is not unique!\n", id);
    const int key = this->idMap[id];
    z_assert(key >= 0);  // the capacity was checked above
    // A key past the end is reached by padding with empty texts; padded slots stay empty until
    // some id takes their key.
    if (key >= this->textArray.Size()) {
      const int missing = key + 1 - this->textArray.Size();
      for (int i = 0; i < missing; i++) this->textArray.Append(zString());
    }
    this->textArray[key] = UnescapeText(text);
  }
  sheet.Close();
  this->tableFiles.Append(zString(filename));
  return true;
}

const char* zLocaleServer::GetLocaleText(const char* id) {
  z_assert(this->IsOpen());
  z_assert(id);
  if (this->idMap.Exists(id)) {
    const int key = this->idMap[id];
    z_assert(key < this->textArray.Size());
    return this->textArray[key].Get();
  }
  z_printf("WARNING: zLocaleServer: Not found ID '%s'!\n", id);
  // missingText is rebuilt on each miss, so the returned pointer stays valid only until the next
  // unknown id.
  this->missingText = "Localize: ";
  this->missingText += id;
  return this->missingText.Get();
}
