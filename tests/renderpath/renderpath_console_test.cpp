// The GUI pass hands over to the console: a pass with drawGui set draws the
// console at /sys/servers/console inside its shader's pass and before its
// full-screen quad; other passes, a closed console and a node of another
// class at that path draw nothing.
#include <cstring>

#include "input/zconserver.h"
#include "kernel/zclass.h"
#include "rp_fixture.h"

Z_DECLARE_MODULE(zconserver);

namespace rptest {
namespace {

const char* const kGuiPath = R"(<RenderPath name="gui" shaderPath="shaders:">
  <Shader name="gui" file="shaders:gui.fx"/>
  <Section name="default">
    <Pass name="scene" shader="gui" drawQuad="true"/>
    <Pass name="gui" shader="gui" drawGui="true" drawQuad="true"/>
  </Section>
</RenderPath>)";

class RpConsoleTest : public RpTest {
 protected:
  void SetUp() override {
    RpTest::SetUp();
    Z_ADD_MODULE(ks, zconserver);
    ASSERT_TRUE(Load(rp, WriteRp("gui.xml", kGuiPath))) << log.text;
    ASSERT_TRUE(gfx->OpenDisplay());
    ASSERT_TRUE(gfx->BeginFrame());
    // The console shows the default log handler's line buffer.
    ks->SetLogHandler(nullptr);
    z_printf("rp console line\n");
  }
  void TearDown() override {
    if (con) con->Release();
    if (other) other->Release();
    if (rp.IsOpen()) rp.Close();
    if (gfx->InBeginFrame()) gfx->EndFrame();
    if (gfx->IsDisplayOpen()) gfx->CloseDisplay();
    RpTest::TearDown();
  }
  // Begins and ends the named pass of the default section; the calls of its Begin.
  std::vector<std::string> Walk(const char* passName) {
    zRpSection& sec = rp.GetSection(rp.FindSectionIndex("default"));
    sec.Begin();
    zRpPass* pass = nullptr;
    for (int i = 0; i < sec.GetNumPasses(); i++) {
      if (0 == std::strcmp(sec.GetPass(i).GetName().Get(), passName)) pass = &sec.GetPass(i);
    }
    EXPECT_NE(nullptr, pass) << passName;
    std::vector<std::string> calls;
    if (pass) {
      gCalls.clear();
      pass->Begin();
      calls = gCalls;
      pass->End();
    }
    sec.End();
    return calls;
  }
  zRenderPath2 rp;
  zConServer* con = nullptr;
  zRoot* other = nullptr;
};

TEST_F(RpConsoleTest, AGuiPassDrawsTheOpenConsoleInsideItsShaderPassBeforeTheQuad) {
  con = dynamic_cast<zConServer*>(ks->New("zconserver", "/sys/servers/console"));
  ASSERT_NE(nullptr, con);
  con->Open();
  const std::vector<std::string> calls = Walk("gui");
  auto find = [&](const std::string& c) {
    for (size_t i = 0; i < calls.size(); i++) {
      if (calls[i] == c) return int(i);
    }
    return -1;
  };
  const int beginPass = find("shaders:gui.fx.BeginPass(0)");
  const int line = find("Text(rp console line\n)");
  const int prompt = find("Text(|)");  // no script server: an empty prompt, the cursor bar
  const int quad = find("DrawIndexedNS(3,4,6)");
  ASSERT_GE(beginPass, 0);
  ASSERT_GE(line, 0);
  ASSERT_GE(prompt, 0);
  ASSERT_GE(quad, 0);
  EXPECT_LT(beginPass, line);
  EXPECT_LT(line, prompt);
  EXPECT_LT(prompt, quad);
}

TEST_F(RpConsoleTest, OtherPassesAClosedConsoleOrAForeignNodeDrawNoText) {
  auto texts = [](const std::vector<std::string>& calls) {
    int n = 0;
    for (const std::string& c : calls) n += (0 == c.compare(0, 5, "Text(")) ? 1 : 0;
    return n;
  };
  // No console at all.
  EXPECT_EQ(0, texts(Walk("gui")));
  // Something else at the GUI server's path is not taken for it.
  other = static_cast<zRoot*>(ks->New("zroot", "/sys/servers/gui"));
  ASSERT_NE(nullptr, other);
  EXPECT_EQ(0, texts(Walk("gui")));
  other->Release();
  // Something else at the console's path is not taken for it.
  other = static_cast<zRoot*>(ks->New("zroot", "/sys/servers/console"));
  ASSERT_NE(nullptr, other);
  EXPECT_EQ(0, texts(Walk("gui")));
  other->Release();
  other = nullptr;
  // A closed console, then an open one on a pass without the GUI flag.
  con = dynamic_cast<zConServer*>(ks->New("zconserver", "/sys/servers/console"));
  ASSERT_NE(nullptr, con);
  EXPECT_EQ(0, texts(Walk("gui")));
  con->Open();
  EXPECT_EQ(0, texts(Walk("scene")));
  EXPECT_GT(texts(Walk("gui")), 1);
}

}  // namespace
}  // namespace rptest
