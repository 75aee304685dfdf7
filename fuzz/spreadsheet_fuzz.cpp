// XML Spreadsheet workbooks read into tables, every cell read in every type;
// a workbook that meets the locale server's conditions (a first table with
// rows and the columns "ID" and "Text", every id once) is then added as a
// locale table. (The locale server treats a workbook that breaks them as a
// fatal error, as it is documented to.)
#include <cstdint>
#include <set>
#include <string>

#include "common/fuzzenv.h"
#include "kernel/zkernelserver.h"
#include "locale/zlocaleserver.h"
#include "xml/zxmlspreadsheet.h"
#include "xml/zxmltable.h"
#include "xml/zxmltablecell.h"

namespace {

// True when the locale server takes the workbook without a fatal error.
bool FitsLocale(zXmlSpreadSheet& sheet) {
  if (sheet.GetNumTables() == 0) return false;
  zXmlTable* t = sheet.GetTableAt(0);
  if (t->GetNumRows() == 0 || t->FindColumn("ID") < 0 || t->FindColumn("Text") < 0) return false;
  std::set<std::string> ids;
  for (int row = 1; row < t->GetNumRows(); row++) {
    if (!ids.insert(t->Cell(row, "ID").AsString().Get()).second) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zKernelServer* ks = zfuzz::Kernel();
  const std::string path = zfuzz::WriteInput(data, size, "input.xml");
  zXmlSpreadSheet sheet;
  sheet.SetFilename(path.c_str());
  if (!sheet.Open()) return 0;
  for (int i = 0; i < sheet.GetNumTables(); i++) {
    zXmlTable* t = sheet.GetTableAt(i);
    for (int row = 0; row < t->GetNumRows(); row++) {
      for (int col = 0; col < t->GetNumCols(); col++) {
        zXmlTableCell& c = t->Cell(row, col);
        c.AsString();
        c.AsInt();
        c.AsFloat();
        c.AsBool();
      }
    }
  }
  const bool locale = FitsLocale(sheet);
  sheet.Close();
  if (locale) {
    zLocaleServer* loc = static_cast<zLocaleServer*>(ks->New("zlocaleserver", "/sys/servers/locale"));
    loc->Open();
    if (loc->AddLocaleTable(path.c_str()) && loc->GetNumIds() > 0) loc->GetLocaleText("menu_start");
    loc->Close();
    loc->Release();
  }
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  const std::string head =
      "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
      " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n";
  zfuzz::WriteSeed(dir, "locale.xml",
                   head +
                       " <Worksheet ss:Name=\"Texts\"><Table>\n"
                       "  <Row><Cell><Data ss:Type=\"String\">ID</Data></Cell><Cell><Data ss:Type=\"String\">Text</Data></Cell></Row>\n"
                       "  <Row><Cell><Data ss:Type=\"String\">menu_start</Data></Cell><Cell><Data ss:Type=\"String\">Start\\tnow\\n</Data></Cell></Row>\n"
                       "  <Row><Cell><Data ss:Type=\"String\">menu_quit</Data></Cell><Cell><Data ss:Type=\"String\">Beenden &#228;</Data></Cell></Row>\n"
                       " </Table></Worksheet>\n</Workbook>\n");
  zfuzz::WriteSeed(dir, "numbers.xml",
                   head +
                       " <Worksheet ss:Name=\"Values\"><Table>\n"
                       "  <Row><Cell><Data ss:Type=\"String\">name</Data></Cell><Cell ss:Index=\"3\"><Data ss:Type=\"Number\">2.5</Data></Cell></Row>\n"
                       "  <Row><Cell><Data ss:Type=\"Number\">-7</Data></Cell><Cell><Data ss:Type=\"Boolean\">1</Data></Cell></Row>\n"
                       " </Table></Worksheet>\n <Worksheet ss:Name=\"Empty\"/>\n</Workbook>\n");
}
