// zXmlSpreadSheet and zXmlTable: workbooks written by the tests, read
// through the file server.
#include <string>

#include "xml/xml_workbook.h"
#include "xml/zxmlspreadsheet.h"

namespace {

using xmltest::Cell;
using xmltest::Row;
using xmltest::Sheet;

// Each test gets the WorkbookTest kernel, its log and the folder behind the "sheets:" assign.
class XmlSpreadSheetTest : public xmltest::WorkbookTest {};

// Two worksheets: "Texts" with an ss:Index gap in its title row and UTF-8
// texts, and "Config" with values and a row that ends the table early.
std::string TwoSheets() {
  // ss:Index is 1-based, so index 3 on "Text" leaves column 1 of the title row empty; the title
  // row fixes three columns.
  const Sheet texts{"Texts",
                    {
                        {{"ID"}, {"Text", 3}},
                        {{"greeting"}, {"Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac"}, {"note"}},
                        {{"numbers"}, {"x"}, {"1.5, 2  3"}},
                        {{"half"}},
                    }};
  // "vielleicht" is no bool word, so its cell reads false.
  const Sheet config{"Config",
                     {
                         {{"key"}, {"value"}},
                         {{"sound"}, {"JA"}},
                         {{"music"}, {"Off"}},
                         {{"fog"}, {"vielleicht"}},
                     }};
  std::string xml = xmltest::Workbook({texts, config});
  // A row whose first cell is empty ends the row count, even with data after it.
  const std::string tail = "  </Table>\n </Worksheet>\n</Workbook>";
  // rfind finds the last table end, which belongs to Config, so both extra rows land in that
  // worksheet.
  const size_t at = xml.rfind(tail);
  xml.insert(at,
             "   <Row><Cell/><Cell><Data>after gap</Data></Cell></Row>\n"
             "   <Row><Cell><Data>hidden</Data></Cell></Row>\n");
  return xml;
}

TEST_F(XmlSpreadSheetTest, TwoSheetsWithGapsUtf8AndBoolWords) {
  zXmlSpreadSheet sheet;
  sheet.SetFilename(this->Write("book.xml", TwoSheets()).c_str());
  // The log is streamed on failure so the spreadsheet's reason shows in the test output.
  ASSERT_TRUE(sheet.Open()) << this->log.text;
  ASSERT_TRUE(sheet.IsOpen());
  ASSERT_EQ(2, sheet.GetNumTables());
  EXPECT_EQ(sheet.GetTableAt(0), sheet.FindTable("Texts"));
  EXPECT_EQ(sheet.GetTableAt(1), sheet.FindTable("Config"));
  // FindTable matches names case-sensitively.
  EXPECT_EQ(nullptr, sheet.FindTable("config"));

  // ss:Index 3 puts "Text" into column 2; column 1 of the title row is a gap.
  zXmlTable* texts = sheet.FindTable("Texts");
  EXPECT_STREQ("Texts", texts->GetName());
  // Four rows: the title row and the three data rows.
  ASSERT_EQ(4, texts->GetNumRows());
  ASSERT_EQ(3, texts->GetNumCols());
  EXPECT_EQ(0, texts->FindColumn("ID"));
  EXPECT_EQ(2, texts->FindColumn("Text"));
  EXPECT_EQ(-1, texts->FindColumn("text"));
  EXPECT_STREQ("<invalid>", texts->Cell(0, 1).AsString().Get());
  // The u-umlaut and sharp s fit in Latin-1; the euro sign does not and becomes '?'.
  EXPECT_STREQ("Gr\xfc\xdf" "e ?", texts->Cell(1, 1).AsString().Get());
  EXPECT_STREQ("note", texts->Cell(1, "Text").AsString().Get());
  EXPECT_FLOAT_EQ(1.5f, texts->Cell(2, "Text").AsFloat());
  EXPECT_EQ(1, texts->Cell(2, "Text").AsInt());
  EXPECT_FLOAT_EQ(3.0f, texts->Cell(2, "Text").AsVector4().z);
  // Cells that the worksheet does not fill keep their defaults.
  EXPECT_STREQ("half", texts->Cell(3, 0).AsString().Get());
  EXPECT_STREQ("<invalid>", texts->Cell(3, "Text").AsString().Get());
  EXPECT_EQ(0, texts->Cell(3, "Text").AsInt());

  zXmlTable* config = sheet.FindTable("Config");
  // Title plus three rows; the inserted row with an empty first cell stops the count, so "hidden"
  // is not counted either.
  ASSERT_EQ(4, config->GetNumRows());  // the row after the empty first cell is not counted
  ASSERT_EQ(2, config->GetNumCols());
  EXPECT_TRUE(config->Cell(1, "value").AsBool());
  EXPECT_FALSE(config->Cell(2, "value").AsBool());
  EXPECT_FALSE(config->Cell(3, "value").AsBool());

  // Closed, the sheet can be opened again.
  sheet.Close();
  // Close drops the tables but keeps the file name, so Open can read the same file again.
  EXPECT_FALSE(sheet.IsOpen());
  EXPECT_EQ(0, sheet.GetNumTables());
  ASSERT_TRUE(sheet.Open());
  EXPECT_EQ(2, sheet.GetNumTables());
}

TEST_F(XmlSpreadSheetTest, RichTextCellsAndOddIndicesAndMissingTables) {
  const std::string xml =
      "<Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
      " <Worksheet ss:Name=\"Rich\"><Table>\n"
      "  <Row><Cell><Data>a</Data></Cell><Cell><Data>b</Data></Cell></Row>\n"
      "  <Row><Cell><Data>1</Data></Cell>\n"
      "   <Cell><ss:Data ss:Type=\"String\"><Font>Gr\xc3\xbc</Font><B><Font>no</Font></B><Font>n</Font></ss:Data></Cell>\n"
      "  </Row>\n"
      "  <Row><Cell><Data>2</Data></Cell><Cell ss:Index=\"9\"><Data>beyond</Data></Cell></Row>\n"
      "  <Row><Cell ss:Index=\"0\"><Data>zero</Data></Cell><Cell><Data>after zero</Data></Cell></Row>\n"
      "  <Row><Cell><Data>4</Data></Cell><Cell ss:Index=\"-2147483648\"><Data>min</Data></Cell></Row>\n"
      "  <Row><Cell ss:Index=\"99999999999999999999\"><Data>huge</Data></Cell></Row>\n"
      " </Table></Worksheet>\n"
      " <Worksheet ss:Name=\"NoTable\"></Worksheet>\n"
      " <Worksheet><Table><Row><Cell/></Row></Table></Worksheet>\n"
      "</Workbook>\n";
  zXmlSpreadSheet sheet;
  sheet.SetFilename(this->Write("rich.xml", xml).c_str());
  ASSERT_TRUE(sheet.Open()) << this->log.text;
  ASSERT_EQ(3, sheet.GetNumTables());
  zXmlTable* rich = sheet.GetTableAt(0);
  // Two columns come from the title row "a", "b"; each of the six rows still counts although some
  // of their cells are skipped.
  ASSERT_EQ(6, rich->GetNumRows());  // rows count by their first cell, wherever its index puts it
  ASSERT_EQ(2, rich->GetNumCols());
  // Only the Font elements directly under Data count: "Gr\xc3\xbc" and "n" make "Grün", and the
  // "no" inside B is left out.
  EXPECT_STREQ("Gr\xfcn", rich->Cell(1, 1).AsString().Get());
  // Index 9 lies past the two columns, so that cell is skipped and column 1 keeps its default.
  EXPECT_STREQ("<invalid>", rich->Cell(2, 1).AsString().Get());
  // The index-0 cell is skipped and the next cell takes column 0.
  EXPECT_STREQ("after zero", rich->Cell(3, 0).AsString().Get());
  EXPECT_STREQ("<invalid>", rich->Cell(4, 1).AsString().Get());
  EXPECT_STREQ("<invalid>", rich->Cell(5, 0).AsString().Get());
  // The four skipped cells are "beyond", "zero", "min" and "huge".
  EXPECT_NE(std::string::npos, this->log.text.find("worksheet 'Rich': 4 cell(s) outside the table's 2 columns skipped"));
  // A worksheet without a Table, or without data, is an empty table.
  EXPECT_STREQ("NoTable", sheet.GetTableAt(1)->GetName());
  EXPECT_EQ(0, sheet.GetTableAt(1)->GetNumRows());
  EXPECT_EQ(0, sheet.GetTableAt(1)->GetNumCols());
  // A worksheet without ss:Name gets an empty name; its only row has an empty first cell, so no
  // row counts.
  EXPECT_STREQ("", sheet.GetTableAt(2)->GetName());
  EXPECT_EQ(0, sheet.GetTableAt(2)->GetNumRows());
}

TEST_F(XmlSpreadSheetTest, BadFilesFailCleanly) {
  std::string deep = "<Workbook>";
  // 100000 nested elements, far past the 256-level limit.
  for (int i = 0; i < 100000; i++) deep += "<a>";
  // Index 16384 widens the table to 16384 columns; with 65 rows that is 1064960 cells, above
  // 1048576 (64 rows would be exactly the limit).
  std::string wide = "<Workbook><Worksheet><Table><Row><Cell ss:Index=\"16384\"><Data>x</Data></Cell></Row>";
  for (int i = 0; i < 64; i++) wide += "<Row><Cell><Data>r</Data></Cell></Row>";
  wide += "</Table></Worksheet></Workbook>";
  std::string big = xmltest::Workbook({});
  // One byte over MaxFileSize, padded with spaces.
  big.resize((size_t)zXmlSpreadSheet::MaxFileSize + 1, ' ');

  struct Case {
    const char* name;
    std::string content;
    const char* reason;
  };
  const Case cases[] = {
      {"empty.xml", "", "the file is empty"},
      {"broken.xml", "<Workbook><Worksheet></Workbook>", "Error"},
      {"text.xml", "just some text", "Error"},
      {"deep.xml", deep, "nest deeper than 256 levels"},
      {"quoted.xml", "<Workbook><Worksheet ss:Name=\"/>\"><a x='>'>" + deep.substr(10), "nest deeper"},
      {"wide.xml", wide, "more than 1048576 cells"},
      {"big.xml", big, "larger than 16777216 bytes"},
  };
  for (const Case& c : cases) {
    // Cleared per case so the reason found belongs to this file alone.
    this->log.text.clear();
    zXmlSpreadSheet sheet;
    sheet.SetFilename(this->Write(c.name, c.content).c_str());
    EXPECT_FALSE(sheet.Open()) << c.name;
    EXPECT_FALSE(sheet.IsOpen()) << c.name;
    EXPECT_EQ(0, sheet.GetNumTables()) << c.name;
    // The message names the resolved path, the folder plus the file name, not the "sheets:" form.
    EXPECT_NE(std::string::npos, this->log.text.find("zXmlSpreadSheet failed to open file '" + this->dir + "/" + c.name + "'!"))
        << this->log.text;
    EXPECT_NE(std::string::npos, this->log.text.find(c.reason)) << c.name << ": " << this->log.text;
  }
  zXmlSpreadSheet missing;
  missing.SetFilename("sheets:missing.xml");
  // Nothing was written under this name, so Open fails; no reason is checked here.
  EXPECT_FALSE(missing.Open());

  // A workbook without worksheets opens with no tables.
  zXmlSpreadSheet none;
  none.SetFilename(this->Write("none.xml", xmltest::Workbook({})).c_str());
  ASSERT_TRUE(none.Open());
  EXPECT_EQ(0, none.GetNumTables());
}

using XmlSpreadSheetDeathTest = XmlSpreadSheetTest;

TEST_F(XmlSpreadSheetDeathTest, MissingColumnTitleIsFatal) {
  zXmlSpreadSheet sheet;
  sheet.SetFilename(this->Write("book.xml", TwoSheets()).c_str());
  ASSERT_TRUE(sheet.Open());
  // An unknown column title in Cell ends the process with this message instead of returning a
  // cell.
  EXPECT_DEATH(sheet.FindTable("Texts")->Cell(1, "Comment"), "zXmlTable::Cell: invalid column title 'Comment'!");
}

}  // namespace
