// The texture browser and the graphics object browser: stepping through the
// texture pool (titles, no wrap-around, the next texture when shown again),
// the description lines by usage, type and format; loading and appending
// objects of a test library through the node list, "Reset Time", nothing
// without a selection, and the GUI server's Close ending the node list.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "gfx2/zfont2.h"
#include "gfx2/ztexture2.h"
#include "gui/zguibrowserwindows.h"
#include "gui/zguislider2.h"
#include "gui_scenetool_fixture.h"
#include "kernel/zfileserver2.h"
#include "kernel/ztimeserver.h"
#include "resource/zresourceserver.h"
#include "tools/znodelist.h"

namespace guitest {
namespace {

// A texture with a byte size set by the test ("zguitesttexture").
class SizedTexture : public zTexture2 {
 public:
  int GetByteSize() override { return this->bytes; }
  int bytes = 0;
};

}  // namespace
}  // namespace guitest

Z_IMPLEMENT_CLASS_NOCMDS(guitest::SizedTexture, zguitesttexture, "ztexture2")

namespace guitest {
namespace {

class GuiTexBrowserTest : public SceneToolWindowTest {
 protected:
  void SetUp() override {
    SceneToolWindowTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    Z_ADD_MODULE(ks, zguitesttexture);
    pool = ks->Lookup("/sys/share/rsrc/tex");
    ASSERT_NE(nullptr, pool);
  }
  void TearDown() override {
    for (SizedTexture* t : made) t->Release();
    SceneToolWindowTest::TearDown();
  }
  SizedTexture* Tex(const char* name, int bytes = 0) {
    auto* t = dynamic_cast<SizedTexture*>(rs->NewResource("zguitesttexture", name, zResource::Texture));
    EXPECT_NE(nullptr, t);
    if (!t) return nullptr;
    t->bytes = bytes;
    t->SetType(zTexture2::TEXTURE_2D);
    t->SetFormat(zTexture2::A8R8G8B8);
    made.push_back(t);
    return t;
  }
  int PoolSize() const {
    int n = 0;
    for (zRoot* c = pool->GetHead(); c; c = c->GetSucc()) n++;
    return n;
  }
  std::string Title(int i, int n) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "Texture Browser (%d / %d)", i, n);
    return buf;
  }
  zRoot* pool = nullptr;
  std::vector<SizedTexture*> made;
};

TEST_F(GuiTexBrowserTest, WithNoTextureTheInfoIsEmptyAndTheTitlePlain) {
  // The GUI's own skin texture is always in the resource pool: this window steps through an empty folder.
  ks->New("zroot", "/usr/notextures");
  auto* w = dynamic_cast<zGuiTexBrowserWindow*>(gui->NewWindow("zguitexbrowserwindow", false));
  ASSERT_NE(nullptr, w);
  w->SetTexturePool("/usr/notextures");
  w->Show();
  EXPECT_STREQ("Texture Browser", w->GetTitle());
  EXPECT_EQ(nullptr, w->GetCurrentTexture());
  EXPECT_EQ(0, w->GetInfoField()->GetNumLines());
  EXPECT_EQ(nullptr, w->GetTextureView()->GetTexture());
  EXPECT_STREQ("pink", w->GetTextureView()->GetDefaultBrush());
  ClickCentre(w->GetNextButton());
  ClickCentre(w->GetPrevButton());
  EXPECT_STREQ("Texture Browser", w->GetTitle());
  EXPECT_EQ(0, w->GetInfoField()->GetNumLines());
  // The rectangle of the table.
  const rectangle r = w->GetRect();
  EXPECT_NEAR(0.4f, r.Width(), 1e-6f);
  EXPECT_NEAR(0.6f, r.Height(), 1e-6f);
}

TEST_F(GuiTexBrowserTest, StepsThroughThePoolWithoutWrappingAndShowsTheNextOneWhenShownAgain) {
  Tex("a");
  Tex("b");
  Tex("c");
  const int n = PoolSize();
  ASSERT_GE(n, 3);
  auto* w = OpenByTcl<zGuiTexBrowserWindow>("zguitexbrowserwindow");
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(Title(1, n), w->GetTitle());
  EXPECT_EQ(pool->GetHead(), w->GetCurrentTexture());
  ClickCentre(w->GetPrevButton());  // at the first: nothing
  EXPECT_EQ(Title(1, n), w->GetTitle());
  for (int i = 2; i <= n; i++) {
    ClickCentre(w->GetNextButton());
    EXPECT_EQ(Title(i, n), w->GetTitle());
  }
  EXPECT_STREQ("c", w->GetCurrentTexture()->GetName());
  EXPECT_EQ(w->GetCurrentTexture(), w->GetTextureView()->GetTexture());
  ClickCentre(w->GetNextButton());  // at the last: no wrap-around
  EXPECT_EQ(Title(n, n), w->GetTitle());
  EXPECT_STREQ("c", w->GetCurrentTexture()->GetName());
  ClickCentre(w->GetPrevButton());
  ClickCentre(w->GetPrevButton());
  EXPECT_STREQ("a", w->GetCurrentTexture()->GetName());
  EXPECT_EQ(Title(n - 2, n), w->GetTitle());
  // Shown again: the texture after the one it showed.
  w->Hide();
  EXPECT_EQ(nullptr, w->GetInfoField());
  w->Show();
  EXPECT_STREQ("b", w->GetCurrentTexture()->GetName());
  EXPECT_EQ(Title(n - 1, n), w->GetTitle());
  EXPECT_EQ("Name:\t\tb", Lines(w->GetInfoField()).at(0));
}

// The browser draws a texture in its own proportions (in pixels), centred in the view: a wide one spans the
// view's width, a tall one its height; a plain texture view stretches it over the whole view.
TEST_F(GuiTexBrowserTest, TheViewKeepsTheTexturesProportionsCentred) {
  SizedTexture* wide = Tex("wide");
  wide->SetWidth(256);
  wide->SetHeight(64);
  SizedTexture* tall = Tex("tall");
  tall->SetWidth(32);
  tall->SetHeight(128);
  auto* w = OpenByTcl<zGuiTexBrowserWindow>("zguitexbrowserwindow");
  ASSERT_NE(nullptr, w);
  zGuiTextureView* view = w->GetTextureView();
  ASSERT_TRUE(view->GetKeepAspect());
  const rectangle r = view->GetScreenSpaceRect();
  const vector2& px = gui->GetDisplaySize();
  for (SizedTexture* t : {wide, tall}) {
    SCOPED_TRACE(t->GetName());
    view->SetTexture(t);
    const rectangle d = view->GetTextureRect();
    EXPECT_NEAR(float(t->GetWidth()) / float(t->GetHeight()), (d.Width() * px.x) / (d.Height() * px.y), 1e-3f);
    EXPECT_NEAR((r.corner0.x + r.corner1.x) * 0.5f, (d.corner0.x + d.corner1.x) * 0.5f, 1e-5f);
    EXPECT_NEAR((r.corner0.y + r.corner1.y) * 0.5f, (d.corner0.y + d.corner1.y) * 0.5f, 1e-5f);
    const bool fillsWidth = std::fabs(d.Width() - r.Width()) < 1e-5f, fillsHeight = std::fabs(d.Height() - r.Height()) < 1e-5f;
    EXPECT_TRUE(fillsWidth != fillsHeight) << "one side fills the view, the other is shorter";
    EXPECT_LE(d.Width(), r.Width() + 1e-5f);
    EXPECT_LE(d.Height(), r.Height() + 1e-5f);
  }
  view->SetKeepAspect(false);
  const rectangle d = view->GetTextureRect();
  EXPECT_FLOAT_EQ(r.Width(), d.Width());
  EXPECT_FLOAT_EQ(r.Height(), d.Height());
}

TEST_F(GuiTexBrowserTest, TheDescriptionLines) {
  SizedTexture* plain = Tex("plain", 1500);
  plain->SetWidth(64);
  plain->SetHeight(32);
  plain->SetNumMipLevels(7);
  // Only this texture in the window's folder.
  zRoot* own = ks->New("zroot", "/usr/textures");
  plain->Remove();
  own->AddTail(plain);
  auto* w = dynamic_cast<zGuiTexBrowserWindow*>(gui->NewWindow("zguitexbrowserwindow", false));
  ASSERT_NE(nullptr, w);
  w->SetTexturePool("/usr/textures");
  w->Show();
  EXPECT_EQ(Title(1, 1), w->GetTitle());
  // The lines as Describe makes them (the window wraps those wider than its info field).
  zGuiTexBrowserWindow::Describe(plain, w->GetInfoField());
  EXPECT_EQ((std::vector<std::string>{"Name:\t\tplain", "Flags:\t\tnone", "Type:\t\t2D",
                                      "Format:\t\tA8R8G8B8 (32-bit, 8 bit alpha)", "Dimension:\t64 x 32, 7 mip levels",
                                      "Memory Size:\t1.5 kByte"}),
            Lines(w->GetInfoField()));

  // With a file name, the file; flags, types and memory by the table.
  SizedTexture* t = Tex("filed", 123456);
  t->SetFilename("textures:wood.dds");
  struct Case {
    int usage;
    const char* flags;
  };
  for (const Case& c : {Case{0x08, "Flags:\t\tRenderTarget "}, Case{0x10, "Flags:\t\tRenderTarget "},
                        Case{0x20, "Flags:\t\tRenderTarget "}, Case{0x40, "Flags:\t\tDynamic "},
                        Case{0x02, "Flags:\t\tFromCompoundFile "}, Case{0x04, "Flags:\t\tFromCompoundFile "},
                        Case{0x01, "Flags:\t\tnone"}, Case{0x4a, "Flags:\t\tRenderTarget Dynamic FromCompoundFile "}}) {
    t->SetUsage((unsigned short)c.usage);
    zGuiTexBrowserWindow::Describe(t, w->GetInfoField());
    const auto lines = Lines(w->GetInfoField());
    ASSERT_EQ(6u, lines.size());
    EXPECT_EQ("Filename:\ttextures:wood.dds", lines[0]);
    EXPECT_EQ(c.flags, lines[1]) << c.usage;
    EXPECT_EQ("Memory Size:\t123.5 kByte", lines[5]);
  }
  struct TypeCase {
    int type;
    const char* text;
  };
  for (const TypeCase& c : {TypeCase{0, "Type:\t\tNoType (Error!)"}, TypeCase{1, "Type:\t\t2D"}, TypeCase{2, "Type:\t\t3D"},
                            TypeCase{3, "Type:\t\tCube"}}) {
    t->SetType(zTexture2::Type(c.type));
    zGuiTexBrowserWindow::Describe(t, w->GetInfoField());
    EXPECT_EQ(c.text, Lines(w->GetInfoField()).at(2));
  }
  struct FormatCase {
    int format;
    const char* text;
  };
  for (const FormatCase& c : {FormatCase{0, "NoFormat (Error!)"}, FormatCase{1, "X8R8G8B8 (32-bit, no alpha)"},
                              FormatCase{6, "P8 palettized)"}, FormatCase{8, "DXT1 (compressed w/o alpha)"},
                              FormatCase{12, "DXT5 (compressed with interpolated alpha)"},
                              FormatCase{15, "A16B16G16R16F (four 16-bit float channels)"},
                              FormatCase{18, "A32B32G32R32F (four 32-bit float channels)"},
                              // A8, the format of the sky's cloud noise textures, has a name of its own.
                              FormatCase{19, "A8 (8-bit, alpha only)"}, FormatCase{20, "Unknown!"},
                              FormatCase{-1, "Unknown!"}}) {
    EXPECT_STREQ(c.text, zGuiTexBrowserWindow::FormatName(c.format)) << c.format;
  }
  t->SetFormat(zTexture2::G16R16);
  zGuiTexBrowserWindow::Describe(t, w->GetInfoField());
  EXPECT_EQ("Format:\t\tG16R16 (two 16-bit integer channels)", Lines(w->GetInfoField()).at(3));
}

// The texture browser drawn on the recording device that keeps the texts it is given.
class GuiTexBrowserDrawTest : public GuiTexBrowserTest {
 protected:
  GuiTexBrowserDrawTest() { gfxClass = "zguitestdrawgfx"; }
  DrawLogGfx* DrawLog() const { return static_cast<DrawLogGfx*>(gfx); }
  // The texts one frame draws inside `w`'s screen rectangle.
  std::vector<std::string> TextsIn(zGuiWidget* w) {
    DrawLog()->ClearDrawLog();
    RenderFrame();
    const rectangle r = w->GetScreenSpaceRect();
    std::vector<std::string> out;
    for (const DrawLogGfx::Text& t : DrawLog()->texts) {
      const vector2 mid = t.rect.Midpoint();
      if (mid.x >= r.corner0.x && mid.x <= r.corner1.x && mid.y >= r.corner0.y && mid.y <= r.corner1.y) {
        out.push_back(t.text);
      }
    }
    return out;
  }
  // Every line of `w`'s description whole between the info field's value column and its scroll bar (`file`, when
  // not empty, in the file name's line and those that go on with it), and each drawn in the field, from the first
  // line down to the last with the scroll bar's lower arrow.
  void ExpectWhole(zGuiTexBrowserWindow* w, const std::string& file) {
    const float displayWidth = float(openWidth);
    zGuiTextView* info = w->GetInfoField();
    ASSERT_NE(nullptr, info);
    zGuiSlider2* slider = info->GetSlider();
    ASSERT_NE(nullptr, slider);
    // Left of the scroll bar, whether it is shown or not.
    const rectangle r = info->GetScreenSpaceRect();
    const float right = std::min(r.corner1.x - info->GetBorder(), slider->GetScreenSpaceRect().corner0.x);
    const int room = int(right * displayWidth) - int((r.corner0.x + info->GetBorder()) * displayWidth);
    const std::vector<std::string> lines = Lines(info);
    ASSERT_GE(lines.size(), 6u);
    gfx->SetFont(static_cast<zFont2*>(rs->FindResource(info->GetFont(), zResource::Font)));
    std::string fileShown;
    std::vector<std::string> filePieces;
    bool inFile = false;
    std::vector<std::string> values;
    for (const std::string& line : lines) {
      // Two columns, a label (empty where a value goes on) and a value starting where the widest label ends.
      const size_t tab = line.find_last_of('\t');
      ASSERT_NE(std::string::npos, tab) << line;
      ASSERT_EQ(tab + 1, line.find_first_not_of('\t', line.find('\t'))) << "one run of tabs: '" << line << "'";
      values.push_back(line.substr(tab + 1));
      const float extent = info->GetColumnStart(1) + gfx->GetTextExtent(values.back().c_str()).x;
      EXPECT_LE(int(extent * displayWidth + 0.5f), room) << "'" << line << "'";
      inFile = line.rfind("Filename:", 0) == 0 || (inFile && line[0] == '\t');
      if (inFile) filePieces.push_back(values.back());
      if (inFile) fileShown += (fileShown.empty() ? "" : " ") + values.back();
    }
    // A path without spaces whose folders each fit breaks after a "/" or ":", not inside a name.
    bool foldersFit = file.find(' ') == std::string::npos;
    for (size_t a = 0; foldersFit && a < file.size();) {
      const size_t b = std::min(file.find_first_of("/:", a), file.size() - 1) + 1;
      foldersFit = int((info->GetColumnStart(1) + gfx->GetTextExtent(file.substr(a, b - a).c_str()).x) * displayWidth +
                       0.5f) <= room;
      a = b;
    }
    for (size_t k = 0; foldersFit && k + 1 < filePieces.size(); k++) {
      EXPECT_TRUE(filePieces[k].back() == '/' || filePieces[k].back() == ':') << filePieces[k];
    }
    // The file name whole: the pieces it was wrapped into join to it (a space where it broke at spaces).
    if (!file.empty()) {
      std::string withoutSpaces = file, shownWithoutSpaces = fileShown;
      std::erase(withoutSpaces, ' ');
      std::erase(shownWithoutSpaces, ' ');
      EXPECT_EQ(withoutSpaces, shownWithoutSpaces);
    }
    const int n = int(lines.size()), visible = info->GetNumVisibleLines();
    ASSERT_GT(visible, 0);
    EXPECT_EQ(n > visible, slider->IsShown()) << n << " lines, " << visible << " fit";
    for (int step = 0; step < n && info->GetLineOffset() > 0; step++) {
      ClickCentre(dynamic_cast<zGuiWidget*>(slider->Find("NegButton")));
    }
    EXPECT_EQ(0, info->GetLineOffset());
    std::vector<std::string> drawn = TextsIn(info);
    for (int step = 0; step < n && info->GetLineOffset() + visible < n; step++) {
      ClickCentre(dynamic_cast<zGuiWidget*>(slider->Find("PosButton")));
      const std::vector<std::string> more = TextsIn(info);
      drawn.insert(drawn.end(), more.begin(), more.end());
    }
    EXPECT_EQ(n - std::min(visible, n), info->GetLineOffset());
    for (const std::string& value : values) {
      EXPECT_NE(drawn.end(), std::find(drawn.begin(), drawn.end(), value)) << "'" << value << "' never drawn";
    }
  }

};

// At the smallest display the program runs at, the window keeps its rectangle (0, 0)-(0.4, 0.6) for every texture
// stepped to with "Next", and its whole description is shown inside it: each line's value fits between the info
// field's value column and its scroll bar (a file name and a format name wider than that go on in the value column
// of the lines below, every character kept), and the scroll bar's arrow brings every line into the field's drawing.
TEST_F(GuiTexBrowserDrawTest, TheDescriptionIsWrappedAndScrolledInsideTheWindowsRectangle) {
  zRoot* own = ks->New("zroot", "/usr/textures");
  std::string longName = "user:";
  for (int i = 0; i < 8; i++) longName += "a folder with a long name " + std::to_string(i) + "/";
  longName += "and_a_file_name_without_any_space_in_it_at_all_to_break_it.tga";
  struct Case {
    const char* name;
    std::string file;
    zTexture2::Format format;
  };
  const Case cases[] = {
      {"sand", "textures:terrain/sand.tga", zTexture2::A8R8G8B8},
      {"noise", "", zTexture2::DXT5},
      {"long", longName, zTexture2::A16B16G16R16F},
  };
  for (const Case& c : cases) {
    SizedTexture* t = Tex(c.name, 65536);
    t->SetWidth(256);
    t->SetHeight(256);
    t->SetFormat(c.format);
    if (!c.file.empty()) t->SetFilename(c.file.c_str());
    t->Remove();
    own->AddTail(t);
  }
  auto* w = dynamic_cast<zGuiTexBrowserWindow*>(gui->NewWindow("zguitexbrowserwindow", false));
  ASSERT_NE(nullptr, w);
  w->SetTexturePool("/usr/textures");
  w->Show();
  Idle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_STREQ(c.name, w->GetCurrentTexture()->GetName());
    Idle();
    const rectangle wr = w->GetRect();
    EXPECT_FLOAT_EQ(0.0f, wr.corner0.x);
    EXPECT_FLOAT_EQ(0.0f, wr.corner0.y);
    EXPECT_FLOAT_EQ(0.4f, wr.corner1.x);
    EXPECT_FLOAT_EQ(0.6f, wr.corner1.y);
    EXPECT_EQ(0, w->GetInfoField()->GetLineOffset()) << "a texture stepped to is described from its first line";
    ASSERT_NO_FATAL_FAILURE(ExpectWhole(w, c.file));
    if (&c != &cases[2]) ClickCentre(w->GetNextButton());
  }
  // Made narrower by its size button, the window wraps the description to its new width.
  SCOPED_TRACE("narrower");
  const std::vector<std::string> before = Lines(w->GetInfoField());
  zGuiWidget* size = dynamic_cast<zGuiWidget*>(w->Find("SizeButton"));
  ASSERT_NE(nullptr, size);
  const vector2 from = Centre(size);
  Move(from.x, from.y);
  Press(0, from.x, from.y);
  Move(from.x - 0.08f, from.y);
  Release(0, from.x - 0.08f, from.y);
  EXPECT_NEAR(0.32f, w->GetRect().Width(), 0.01f);
  EXPECT_GT(Lines(w->GetInfoField()).size(), before.size());
  ExpectWhole(w, cases[2].file);
}

class GuiGfxBrowserTest : public SceneToolWindowTest {
 protected:
  void SetUp() override {
    SceneToolWindowTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    proj = ztest::MakeTempDir("gfxlib");
    std::filesystem::create_directories(proj + "/export/gfxlib/furniture");
    const std::string obj = "# ---\n# $parser:ztclserver$ $class:ztransformnode$\n# ---\n# ---\n# Eof\n";
    ASSERT_TRUE(ztest::WriteFile(proj + "/export/gfxlib/furniture/chair.n2", obj));
    ASSERT_TRUE(ztest::WriteFile(proj + "/export/gfxlib/furniture/table.n2", obj));
    zFileServer2::Instance()->SetAssign("proj", proj.c_str());
    timeServer->StopTime();
  }
  void TearDown() override {
    delete zNodeList::InstanceOrNull();
    SceneToolWindowTest::TearDown();
  }
  // Selects a file of the category by name (-1: no selection).
  void Select(zGuiGraphicsBrowserWindow* w, const char* file) {
    zGuiDirLister* files = w->GetCategoryBrowser()->GetFileLister();
    ASSERT_NE(nullptr, files);
    int index = -1;
    for (int i = 0; file && i < files->GetNumLines(); i++) {
      if (std::string(files->GetLine(i)) == file) index = i;
    }
    if (file) {
      ASSERT_GE(index, 0) << file;
    }
    files->SetSelectionIndex(index);
  }
  std::vector<std::string> Scene() {
    std::vector<std::string> out;
    zRoot* s = ks->Lookup("/usr/scene");
    for (zRoot* c = s ? s->GetHead() : nullptr; c; c = c->GetSucc()) out.push_back(c->GetName());
    return out;
  }
  std::string proj;
};

TEST_F(GuiGfxBrowserTest, LoadAppendAndResetTimeThroughTheNodeList) {
  auto* w = OpenByTcl<zGuiGraphicsBrowserWindow>("zguigraphicsbrowserwindow");
  ASSERT_NE(nullptr, w);
  EXPECT_STREQ("Graphics Object Browser", w->GetTitle());
  EXPECT_STREQ("proj:export/gfxlib", w->GetCategoryBrowser()->GetDirectory());
  EXPECT_STREQ("Load", w->GetLoadButton()->GetText());
  EXPECT_STREQ("Append", w->GetAppendButton()->GetText());
  EXPECT_STREQ("Reset Time", w->GetTimeButton()->GetText());
  EXPECT_STREQ("addButton", w->GetAppendButton()->GetName());
  // Placed from the right along the bottom.
  EXPECT_LT(w->GetAppendButton()->GetScreenSpaceRect().corner1.x, w->GetLoadButton()->GetScreenSpaceRect().corner0.x);
  EXPECT_LT(w->GetTimeButton()->GetScreenSpaceRect().corner1.x, w->GetAppendButton()->GetScreenSpaceRect().corner0.x);

  // Nothing selected: neither button does anything.
  Select(w, nullptr);
  ClickCentre(w->GetLoadButton());
  ClickCentre(w->GetAppendButton());
  EXPECT_EQ(nullptr, zNodeList::InstanceOrNull());
  EXPECT_EQ(nullptr, ks->Lookup("/usr/scene"));

  // "Load": the node list is made and opened with the default stage; the object below "/usr/scene".
  Select(w, "chair.n2");
  SetTime(5.0);
  ClickCentre(w->GetLoadButton());
  zNodeList* nl = zNodeList::InstanceOrNull();
  ASSERT_NE(nullptr, nl);
  EXPECT_TRUE(nl->IsOpen());
  EXPECT_STREQ("home:bin/stdlight.tcl", nl->GetLightStage());
  EXPECT_EQ((std::vector<std::string>{"default", "chair.1"}), Scene());
  EXPECT_NE(nullptr, ks->Lookup("/usr/scene/chair.1/chair"));
  EXPECT_DOUBLE_EQ(0.0, timeServer->GetTime());

  // "Append" adds beside.
  Select(w, "table.n2");
  SetTime(4.0);
  ClickCentre(w->GetAppendButton());
  EXPECT_EQ((std::vector<std::string>{"default", "chair.1", "table.2"}), Scene());
  EXPECT_DOUBLE_EQ(0.0, timeServer->GetTime());

  // "Reset Time" only resets.
  SetTime(3.0);
  ClickCentre(w->GetTimeButton());
  EXPECT_DOUBLE_EQ(0.0, timeServer->GetTime());
  EXPECT_EQ((std::vector<std::string>{"default", "chair.1", "table.2"}), Scene());

  // "Load" replaces everything and loads the stage again (here the project's own file).
  nl->SetLightStage((ztest::SourceDir() + "/data/scripts/stdlight.tcl").c_str());
  ClickCentre(w->GetLoadButton());
  EXPECT_EQ((std::vector<std::string>{"default", "table.1"}), Scene());
  EXPECT_NE(nullptr, ks->Lookup("/usr/scene/default/stdlight/l")) << log.text;

  // A double click in the browser loads like "Load".
  Select(w, "chair.n2");
  gui->PutEvent(zGuiEvent(w->GetCategoryBrowser(), zGuiEvent::SelectionDblClicked));
  EXPECT_EQ((std::vector<std::string>{"default", "chair.1"}), Scene());

  // The GUI server's Close closes and deletes the node list.
  gui->Close();
  EXPECT_EQ(nullptr, zNodeList::InstanceOrNull());
  EXPECT_EQ(nullptr, ks->Lookup("/usr/scene"));
}

}  // namespace
}  // namespace guitest
