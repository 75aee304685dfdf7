/*
  zXmlSpreadSheet: reads a workbook saved as XML Spreadsheet into tables.

  The workbook (Workbook / Worksheet / Table / Row / Cell / Data elements with
  "ss:" attributes) is read through the file server, so assigns and archives
  apply, and parsed with TinyXML. Each worksheet becomes one zXmlTable.

      zXmlSpreadSheet sheet;
      sheet.SetFilename("proj:data/locale.xml");
      if (sheet.Open()) {
        zXmlTable* texts = sheet.FindTable("Texts");
        ...
        sheet.Close();
      }

  Building a table: its rows are the leading Row elements whose first Cell
  has a Data element; its columns run up to the last Cell with Data in the
  first row. A Cell's "ss:Index" (counted from 1) moves it to that column.
  Cells outside the table (an index beyond the columns of the first row, or
  below 1) are skipped with a log line. A worksheet without a Table, rows or
  columns gives a 0 x 0 table.

  Workbooks are outside input: a file that is missing, empty, larger than
  MaxFileSize, nested deeper than MaxDepth, not well-formed, or whose tables
  would exceed MaxColumns or MaxCells makes Open log
  "zXmlSpreadSheet failed to open file '%s'!" (and the reason) and return
  false. Used on the main thread only.
*/
#pragma once

#include "util/zfixedarray.h"
#include "util/zstring.h"
#include "xml/zxmltable.h"

class TiXmlDocument;
class TiXmlElement;

class zXmlSpreadSheet {
 public:
  // Largest workbook file that is read, in bytes.
  static constexpr int MaxFileSize = 16 * 1024 * 1024;
  // Deepest element nesting that is parsed.
  static constexpr int MaxDepth = 256;
  // Most columns of one table.
  static constexpr int MaxColumns = 16384;
  // Most cells of one table.
  static constexpr int MaxCells = 1 << 20;

  // A closed sheet without a file name.
  zXmlSpreadSheet();
  // Closes an open sheet.
  ~zXmlSpreadSheet();
  zXmlSpreadSheet(const zXmlSpreadSheet&) = delete;
  zXmlSpreadSheet& operator=(const zXmlSpreadSheet&) = delete;

  // Sets the workbook path (may hold assigns).
  void SetFilename(const char* path) { this->filename = path; }
  // The workbook path.
  const char* GetFilename() const { return this->filename.Get(); }
  // Loads the workbook and builds its tables; false (logged) when it cannot be read.
  bool Open();
  // Frees the tables.
  void Close();
  // True while the tables are loaded.
  bool IsOpen() const { return this->isOpen; }
  // The number of tables (one per worksheet).
  int GetNumTables() const { return this->tables.Size(); }
  // The table at that index (asserted in range).
  zXmlTable* GetTableAt(int index) const;
  // The first table named exactly `name`, or null.
  zXmlTable* FindTable(const char* name) const;

 private:
  // Reads the file through the file server into `doc`; false with `reason` set on failure.
  static bool LoadDocument(const zString& path, TiXmlDocument& doc, zString& reason);
  // Fills `table` from a worksheet element; false with `reason` set when it is too big.
  static bool BuildTable(zXmlTable* table, TiXmlElement* worksheet, zString& reason);
  // Deletes the tables and empties the array.
  void DeleteTables();

  zString filename;
  bool isOpen;
  zFixedArray<zXmlTable*> tables;
};
