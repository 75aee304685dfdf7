// zLocaleServer: ids and texts from workbooks written by the tests.
#include <string>

#include "kernel/zclass.h"
#include "locale/zlocaleserver.h"
#include "xml/xml_workbook.h"

namespace {

using xmltest::Cell;
using xmltest::Row;
using xmltest::Sheet;

class LocaleServerTest : public xmltest::WorkbookTest {
 protected:
  // Each test starts with a locale server created through the kernel under a fixed path and
  // already opened.
  void SetUp() override {
    xmltest::WorkbookTest::SetUp();
    // The module is registered with the kernel server before New can create an object by its class
    // name.
    Z_ADD_MODULE(this->ks, zlocaleserver);
    this->loc = static_cast<zLocaleServer*>(this->ks->New("zlocaleserver", "/sys/servers/locale"));
    ASSERT_NE(nullptr, this->loc);
    // Creating the object must also make it the one Instance() returns, so code that reaches the
    // server through Instance() gets this object.
    ASSERT_EQ(this->loc, zLocaleServer::Instance());
    ASSERT_TRUE(this->loc->Open());
  }
  void TearDown() override {
    this->loc->Release();
    xmltest::WorkbookTest::TearDown();
  }
  // A workbook with one table of ids and texts (row 0: the titles).
  std::string Texts(const char* name, const std::vector<std::pair<std::string, std::string>>& rows) {
    // The title row names the columns ID and Text; the noid case below shows that a table without
    // the ID title is fatal.
    Sheet sheet{"Texts", {{{"ID"}, {"Text"}}}};
    for (const auto& r : rows) sheet.rows.push_back({{r.first}, {r.second}});
    // Write returns the path of the written file, which is what AddLocaleTable takes and what its
    // log messages quote.
    return this->Write(name, xmltest::Workbook({sheet}));
  }

  zLocaleServer* loc = nullptr;
};

TEST_F(LocaleServerTest, TextsByIdWithEscapesAndLatin1) {
  EXPECT_STREQ("zLocaleServer", this->loc->GetClass()->GetProperName());
  EXPECT_TRUE(this->loc->GetClass()->IsA("zroot"));
  // The workbook holds UTF-8, and the texts are expected back as single Latin-1 bytes. In the
  // source, "\\n" and "\\t" are a backslash and a letter, which the server turns into a line feed
  // or a tab.
  const std::string file = this->Texts("de.xml", {{"greeting", "Gr\xc3\xbc\xc3\x9f" "e"},
                                                  {"two_lines", "eins\\nzwei"},
                                                  {"columns", "a\\tb\\tc"},
                                                  {"slash", "C:\\\\n"}});
  ASSERT_TRUE(this->loc->AddLocaleTable(file.c_str()));
  EXPECT_EQ(4, this->loc->GetNumIds());
  EXPECT_STREQ("Gr\xfc\xdf" "e", this->loc->GetLocaleText("greeting"));
  EXPECT_STREQ("eins\nzwei", this->loc->GetLocaleText("two_lines"));
  EXPECT_STREQ("a\tb\tc", this->loc->GetLocaleText("columns"));
  // The stored text is C, colon, two backslashes and n. The result keeps the first backslash and
  // makes the second one, with the n, a line feed, so a doubled backslash is not an escape of its
  // own.
  EXPECT_STREQ("C:\\\n", this->loc->GetLocaleText("slash"));

  // A missing id: logged, answered from one shared text that the next miss replaces.
  const char* first = this->loc->GetLocaleText("nope");
  EXPECT_STREQ("Localize: nope", first);
  EXPECT_NE(std::string::npos, this->log.text.find("WARNING: zLocaleServer: Not found ID 'nope'!\n"));
  // The text for a missing id lives in one shared buffer that the next miss overwrites, so the
  // copy keeps the first answer for the check below.
  const std::string copy = first;
  EXPECT_STREQ("Localize: other", this->loc->GetLocaleText("other"));
  EXPECT_EQ("Localize: nope", copy);

  // Texts stay across Close and Open; a second workbook adds to them.
  this->loc->Close();
  ASSERT_TRUE(this->loc->Open());
  ASSERT_TRUE(this->loc->AddLocaleTable(this->Texts("more.xml", {{"bye", "Tsch\xc3\xbcss"}}).c_str()));
  EXPECT_STREQ("Tsch\xfcss", this->loc->GetLocaleText("bye"));
  EXPECT_STREQ("eins\nzwei", this->loc->GetLocaleText("two_lines"));
}

TEST_F(LocaleServerTest, HeaderOnlyRepeatedAndUnreadableWorkbooks) {
  ASSERT_TRUE(this->loc->AddLocaleTable(this->Texts("header.xml", {}).c_str()));
  EXPECT_EQ(0, this->loc->GetNumIds());

  const std::string file = this->Texts("de.xml", {{"a", "A"}});
  ASSERT_TRUE(this->loc->AddLocaleTable(file.c_str()));
  // The log is cleared so the search below can only match the message of the repeated call.
  this->log.text.clear();
  // The same path a second time returns true without reading the file again, so its id is not
  // reported as a duplicate and the count stays at 1.
  EXPECT_TRUE(this->loc->AddLocaleTable(file.c_str()));
  EXPECT_NE(std::string::npos,
            this->log.text.find("zLocaleServer::AddLocaleTable(): file '" + file + "' already added skip it now.\n"));
  EXPECT_EQ(1, this->loc->GetNumIds());

  // More than one table: only the first is read, with a message.
  const Sheet first{"One", {{{"ID"}, {"Text"}}, {{"b"}, {"B"}}}};
  const Sheet second{"Two", {{{"ID"}, {"Text"}}, {{"c"}, {"C"}}}};
  const std::string two = this->Write("two.xml", xmltest::Workbook({first, second}));
  ASSERT_TRUE(this->loc->AddLocaleTable(two.c_str()));
  EXPECT_NE(std::string::npos, this->log.text.find("contain more than one table, reading only the first one."));
  EXPECT_STREQ("B", this->loc->GetLocaleText("b"));
  // Only the first sheet was read, so c from the second sheet gives the text for a missing id.
  EXPECT_STREQ("Localize: c", this->loc->GetLocaleText("c"));

  // A workbook that cannot be read fails without stopping the program.
  EXPECT_FALSE(this->loc->AddLocaleTable(this->Write("broken.xml", "<Workbook><Row>").c_str()));
  // Unreadable XML and a missing file both make AddLocaleTable return false, and neither ends the
  // process.
  EXPECT_FALSE(this->loc->AddLocaleTable("sheets:missing.xml"));
  // The two ids are a from de.xml and b from two.xml.
  EXPECT_EQ(2, this->loc->GetNumIds());
}

TEST_F(LocaleServerTest, AWorkbookThatWouldOverflowTheIdsIsRefusedWhole) {
  // 65,535 ids fill all but one place; a workbook of two more ids is refused
  // before any of its ids is added.
  std::string xml =
      "<Workbook><Worksheet><Table><Row><Cell><Data>ID</Data></Cell><Cell><Data>Text</Data></Cell></Row>\n";
  // The loop writes 65,535 data rows, from 0_0_id to 65534_65534_id. That is one fewer than
  // zHashMap::MaxKeys, so exactly one place is left.
  for (int i = 0; i < zHashMap::MaxKeys - 1; i++) {
    const std::string n = std::to_string(i);
    xml += "<Row><Cell><Data>" + n + "_" + n + "_id</Data></Cell><Cell><Data>t" + n + "</Data></Cell></Row>\n";
  }
  xml += "</Table></Worksheet></Workbook>\n";
  ASSERT_TRUE(this->loc->AddLocaleTable(this->Write("many.xml", xml).c_str()));
  EXPECT_EQ(zHashMap::MaxKeys - 1, this->loc->GetNumIds());
  EXPECT_STREQ("t65534", this->loc->GetLocaleText("65534_65534_id"));

  // Two new ids need two places, but only one is free. The whole file is refused, so not even x is
  // added, as the lookup of x below shows.
  EXPECT_FALSE(this->loc->AddLocaleTable(this->Texts("two.xml", {{"x", "X"}, {"y", "Y"}}).c_str()));
  EXPECT_NE(std::string::npos, this->log.text.find("has 2 ids, only 1 more fit; file refused."));
  EXPECT_EQ(zHashMap::MaxKeys - 1, this->loc->GetNumIds());
  EXPECT_STREQ("Localize: x", this->loc->GetLocaleText("x"));
  // One id fills the last place, reaching MaxKeys, and the earliest id still resolves.
  ASSERT_TRUE(this->loc->AddLocaleTable(this->Texts("one.xml", {{"last", "L"}}).c_str()));
  EXPECT_STREQ("L", this->loc->GetLocaleText("last"));
  EXPECT_STREQ("t0", this->loc->GetLocaleText("0_0_id"));
}

using LocaleServerDeathTest = LocaleServerTest;

// Bad content ends the process, unlike unreadable files, so each call runs under EXPECT_DEATH in a
// child process and leaves this server as it was.
TEST_F(LocaleServerDeathTest, MalformedWorkbookContentsAreFatal) {
  ASSERT_TRUE(this->loc->AddLocaleTable(this->Texts("de.xml", {{"greeting", "Hallo"}}).c_str()));
  // greeting was loaded from de.xml, so ids must be unique across files and not only within one
  // file.
  const std::string dup = this->Texts("dup.xml", {{"bye", "Tschau"}, {"greeting", "Servus"}});
  EXPECT_DEATH(this->loc->AddLocaleTable(dup.c_str()), "zLocaleServer::Open\\(\\): ID 'greeting' is not unique!");
  const std::string self = this->Texts("self.xml", {{"x", "1"}, {"x", "2"}});
  EXPECT_DEATH(this->loc->AddLocaleTable(self.c_str()), "ID 'x' is not unique!");
  // A workbook with no sheet at all is fatal, while a sheet with only its title row is accepted.
  const std::string none = this->Write("none.xml", xmltest::Workbook({}));
  EXPECT_DEATH(this->loc->AddLocaleTable(none.c_str()), "File '" + none + "' don't contain tables.");
  const std::string noId = this->Write("noid.xml", xmltest::Workbook({Sheet{"T", {{{"Key"}, {"Text"}}, {{"a"}, {"b"}}}}}));
  EXPECT_DEATH(this->loc->AddLocaleTable(noId.c_str()), "zXmlTable::Cell: invalid column title 'ID'!");
}

}  // namespace
