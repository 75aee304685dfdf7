// Writes small XML Spreadsheet workbooks for the spreadsheet and locale
// tests, and gives them a kernel with the file server.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"

namespace xmltest {

// One cell: its text (written as a Data element) and its ss:Index (0: none).
struct Cell {
  std::string text;
  int index = 0;
};
typedef std::vector<Cell> Row;

// One worksheet: its name (none when empty) and its rows.
struct Sheet {
  std::string name;
  std::vector<Row> rows;
};

// The XML of a workbook with these worksheets, as a spreadsheet program saves it.
inline std::string Workbook(const std::vector<Sheet>& sheets) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<?mso-application progid=\"Excel.Sheet\"?>\n"
      "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
      " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n";
  for (const Sheet& sheet : sheets) {
    xml += sheet.name.empty() ? " <Worksheet>\n" : " <Worksheet ss:Name=\"" + sheet.name + "\">\n";
    xml += "  <Table>\n   <Column ss:Width=\"80\"/>\n";
    for (const Row& row : sheet.rows) {
      xml += "   <Row>\n";
      for (const Cell& cell : row) {
        xml += "    <Cell";
        if (cell.index > 0) xml += " ss:Index=\"" + std::to_string(cell.index) + "\"";
        xml += "><Data ss:Type=\"String\">" + cell.text + "</Data></Cell>\n";
      }
      xml += "   </Row>\n";
    }
    xml += "  </Table>\n </Worksheet>\n";
  }
  xml += "</Workbook>\n";
  return xml;
}

// Keeps everything printed through the kernel; errors also reach standard error.
class Log : public zLogHandler {
 public:
  std::string text;
  void Print(const char* msg, va_list args) override { this->Append(msg, args); }
  void Message(const char* msg, va_list args) override { this->Append(msg, args); }
  void Error(const char* msg, va_list args) override {
    vfprintf(stderr, msg, args);
    fflush(stderr);
  }

 private:
  void Append(const char* msg, va_list args) {
    char buf[4096];
    vsnprintf(buf, sizeof(buf), msg, args);
    this->text += buf;
  }
};

// A kernel (with its file server), a log and a folder for the workbooks,
// reachable through the assign "sheets:".
class WorkbookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    this->ks = new zKernelServer;
    this->ks->SetLogHandler(&this->log);
    ASSERT_NE(nullptr, zFileServer2::Instance());
    this->dir = ztest::MakeTempDir("sheets");
    zFileServer2::Instance()->SetAssign("sheets", this->dir.c_str());
  }
  void TearDown() override {
    this->ks->SetLogHandler(nullptr);
    delete this->ks;
  }
  // Writes a file into the folder; returns its name with the "sheets:" assign.
  std::string Write(const std::string& name, const std::string& content) {
    EXPECT_TRUE(ztest::WriteFile(this->dir + "/" + name, content));
    return "sheets:" + name;
  }

  zKernelServer* ks = nullptr;
  Log log;
  std::string dir;
};

}  // namespace xmltest
