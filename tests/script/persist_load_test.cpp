// The object file header and the loader: header entries, naming the loaded
// object after its file, refusing to overwrite, and files that load nothing.
#include <cstring>

#include "common/testenv.h"
#include "kernel/zfileserver2.h"
#include "persist_fixture.h"

namespace {

std::string LoadLE16(int v) { return std::string{char(v & 0xff), char((v >> 8) & 0xff)}; }

struct HeaderCase {
  const char* name;
  std::string bytes;
  const char* parser;   // expected "parser" value, null for none
  const char* cls;      // expected "class" value, null for none
  const char* message;  // text expected among the shown messages, null for none
};

std::vector<HeaderCase> HeaderCases() {
  const std::string binHeader = "$parser:zbinscriptserver$ $class:zpersisttestnode$";
  return {
      {"tcl header", "# ---\n# $parser:ztclserver$ $class:zpersisttestnode$\n# ---\n", "ztclserver",
       "zpersisttestnode", nullptr},
      {"entries anywhere, other text between", "junk $class:zroot$ more junk\n $parser:zbinscriptserver$ tail",
       "zbinscriptserver", "zroot", nullptr},
      {"binary header with zero bytes before it", "0BOZ" + LoadLE16((int)binHeader.size()) + binHeader,
       "zbinscriptserver", "zpersisttestnode", nullptr},
      {"parser without class", "# $parser:ztclserver$\n.setnumber 3\n", "ztclserver", nullptr, nullptr},
      {"lone dollar", "$ no second one\n", nullptr, nullptr,
       "$...$ definition in object file outside first 256 bytes!"},
      {"entry without colon", "# $parserztclserver$ $class:zroot$\n", nullptr, nullptr,
       "$...$ definition in object file broken!"},
      {"entries after byte 255", std::string(255, ' ') + "$parser:ztclserver$ $class:zroot$", nullptr, nullptr,
       nullptr},
      {"entry across byte 255", std::string(240, ' ') + "$parser:ztclserver_and_more$", nullptr, nullptr,
       "$...$ definition in object file outside first 256 bytes!"},
      {"empty file", "", nullptr, nullptr, nullptr},
  };
}

}  // namespace

TEST_F(PersistTest, HeaderEntriesAreFoundOrRefused) {
  zRoot* cwd = ks->New("zroot", "/usr/cwd");
  ks->SetCwd(cwd);
  for (const HeaderCase& c : HeaderCases()) {
    SCOPED_TRACE(c.name);
    Write("h.n2", c.bytes);
    log.messages.clear();
    char buf[zPersistServer::MaxHeaderValue];
    const char* parser = ps->ReadHeaderValue("test:h.n2", "parser", buf, (int)sizeof(buf));
    if (c.parser) {
      ASSERT_NE(nullptr, parser);
      EXPECT_STREQ(c.parser, parser);
    } else {
      EXPECT_EQ(nullptr, parser);
    }
    const char* cls = ps->ReadHeaderValue("test:h.n2", "class", buf, (int)sizeof(buf));
    if (c.cls) {
      ASSERT_NE(nullptr, cls);
      EXPECT_STREQ(c.cls, cls);
    } else {
      EXPECT_EQ(nullptr, cls);
    }
    if (c.message) {
      EXPECT_NE(std::string::npos, log.messages.find(c.message)) << log.messages;
      EXPECT_NE(std::string::npos, log.messages.find("'test:h.n2' is")) << "names the file\n" << log.messages;
    } else {
      EXPECT_EQ("", log.messages);
    }

    // A file without both entries loads nothing, and says which file it is.
    if (!c.parser || !c.cls) {
      log.text.clear();
      EXPECT_EQ(nullptr, ks->Load("test:h.n2"));
      EXPECT_EQ(nullptr, cwd->GetHead());
      const std::string said = log.text + log.messages;
      EXPECT_NE(std::string::npos, said.find("'test:h.n2' is ")) << said;
      EXPECT_NE(std::string::npos, said.find(" or not an object file")) << said;
    }
  }
}

// A saved object file cut short at any point of its header loads nothing and
// says that the file is truncated, naming it.
TEST_F(PersistTest, ATruncatedObjectFileIsNamedAsTruncated) {
  zPersistTestNode* node = Node("/usr/src/pillar");
  node->number = 4;
  ASSERT_TRUE(node->SaveAs("test:pillar.n2"));
  const std::string whole = ztest::ReadFile(NativePath("pillar.n2"));
  const size_t header = whole.find("$class:");
  ASSERT_NE(std::string::npos, header);
  zRoot* place = ks->New("zroot", "/usr/place");
  ks->SetCwd(place);
  for (size_t cut : {size_t(3), size_t(9), header + 4}) {
    SCOPED_TRACE(cut);
    Write("pillar.n2", whole.substr(0, cut));
    log.text.clear();
    log.messages.clear();
    EXPECT_EQ(nullptr, ks->Load("test:pillar.n2"));
    EXPECT_EQ(nullptr, place->GetHead());
    const std::string said = log.text + log.messages;
    EXPECT_NE(std::string::npos, said.find("'test:pillar.n2' is truncated or not an object file")) << said;
  }
}

TEST_F(PersistTest, HeaderValueIsCutToTheBuffer) {
  Write("h.n2", "# $parser:ztclserver$\n");
  char buf[4] = {'x', 'x', 'x', 'x'};
  EXPECT_STREQ("ztc", ps->ReadHeaderValue("test:h.n2", "parser", buf, (int)sizeof(buf)));
  EXPECT_EQ(nullptr, ps->ReadHeaderValue("test:missing.n2", "parser", buf, (int)sizeof(buf)));
}

TEST_F(PersistTest, HeaderNamingUnusableClassesLoadsNothing) {
  zRoot* cwd = ks->New("zroot", "/usr/cwd");
  ks->SetCwd(cwd);

  // A parser that is no script server class is refused before anything is created.
  Write("p.n2", "# $parser:zroot$ $class:zpersisttestnode$\n");
  EXPECT_EQ(nullptr, ks->Load("test:p.n2"));
  EXPECT_NE(std::string::npos, log.text.find("names unknown parser 'zroot'")) << log.text;
  Write("p.n2", "# $parser:znosuchserver$ $class:zpersisttestnode$\n");
  EXPECT_EQ(nullptr, ks->Load("test:p.n2"));
  EXPECT_EQ(nullptr, ps->GetHead());

  // An object class that cannot be created ends with the loader's message.
  log.messages.clear();
  Write("c.n2", "# $parser:ztclserver$ $class:znosuchclass$\n");
  EXPECT_EQ(nullptr, ks->Load("test:c.n2"));
  EXPECT_NE(std::string::npos, log.messages.find("zPersistServer: Could not load object 'test:c.n2'!"))
      << log.messages;
  EXPECT_EQ(nullptr, cwd->GetHead());

  // A missing file loads nothing and says nothing.
  log.messages.clear();
  EXPECT_EQ(nullptr, ks->Load("test:missing.n2"));
  EXPECT_EQ("", log.messages);
}

TEST_F(PersistTest, LoadedObjectIsNamedAfterItsFile) {
  ASSERT_TRUE(zFileServer2::Instance()->MakePath("test:meshes"));
  zPersistTestNode* robot = Node("/usr/src/robot");
  robot->number = 11;
  ASSERT_TRUE(robot->SaveAs("test:meshes/robot.z2"));

  zRoot* place = ks->New("zroot", "/usr/place");
  ks->SetCwd(place);
  zObject* loaded = ks->Load("test:meshes/robot.z2");
  ASSERT_NE(nullptr, loaded);
  EXPECT_STREQ("/usr/place/robot", static_cast<zRoot*>(loaded)->GetFullName().Get());
  EXPECT_EQ(11, static_cast<zPersistTestNode*>(loaded)->number);

  // Backslashes separate folders as well.
  ks->SetCwd(ks->New("zroot", "/usr/other"));
  zObject* again = ks->Load("test:meshes\\robot.z2");
  ASSERT_NE(nullptr, again);
  EXPECT_STREQ("/usr/other/robot", static_cast<zRoot*>(again)->GetFullName().Get());

  // Loading it again where it exists is fatal.
  ks->SetCwd(place);
  EXPECT_DEATH(ks->Load("test:meshes/robot.z2"),
               "zPersistServer: trying to overwrite existing object '/usr/place/robot'!");
  EXPECT_DEATH(ks->LoadAs("test:meshes/robot.z2", "robot"),
               "zPersistServer: trying to overwrite existing object '/usr/place/robot'!");
}

TEST_F(PersistTest, DirectoryObjectFallsBackToMainFile) {
  // The header comes from the given path; when no object results the
  // loader tries "<path>/_main.z2" once more and then gives up with a message.
  Write("d.n2", "# $parser:ztclserver$ $class:zpersisttestthing$\n");
  ks->SetCwd(ks->New("zroot", "/usr/d"));
  // A class outside the hierarchy cannot be created at a name.
  log.messages.clear();
  EXPECT_EQ(nullptr, ks->LoadAs("test:d.n2", "named"));
  EXPECT_NE(std::string::npos, log.messages.find("Could not load object 'test:d.n2'!")) << log.messages;
  EXPECT_EQ(nullptr, ks->Lookup("/usr/d/named"));
}
