// Animated labels and pictures on a held time-server clock: the ticker's
// scroll and end, the fade-out label's alpha, the slide show's fades,
// picture order, loop mode, its slides' names and release, and the texture
// view's drawing.
#include <string>

#include "common/assertbanner.h"
#include "gfx2/ztexture2.h"
#include "gui/zguiresource.h"
#include "gui/zguislideshow.h"
#include "gui/zguitickerwidget.h"
#include "gui_fixture.h"

namespace guitest {
namespace {

// Draws through the recording device so the texts of a frame can be read back. Tests move the GUI
// clock with SetTime and then render or Idle, so every animation is checked at exact elapsed
// times.
class GuiAnimatedTest : public GuiWindowTest {
 protected:
  // Chosen in the constructor, which runs before SetUp, so the base fixture can make gfx from this
  // class name.
  GuiAnimatedTest() { gfxClass = "zguitestdrawgfx"; }
  // The static_cast depends on gfx being the recording device named in the constructor.
  DrawLogGfx* DrawLog() const { return static_cast<DrawLogGfx*>(gfx); }
  // The texts drawn in one frame.
  std::vector<DrawLogGfx::Text> FrameTexts() {
    // The log is cleared first, so only the texts of this one frame are returned.
    DrawLog()->ClearDrawLog();
    RenderFrame();
    return DrawLog()->texts;
  }
  // A slide show below the window whose slides are made at the window.
  zGuiSlideShow* NewShow(const char* name) {
    auto* s = static_cast<zGuiSlideShow*>(NewChild(window, "zguislideshow", name));
    // Hidden at once, so the slides are made only when ShowAtWindow shows it. The two-show test
    // checks their parent is the window.
    s->Hide();
    s->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.3f, 0.3f)));
    return s;
  }
  void ShowAtWindow(zGuiWidget* w) {
    // Show runs with the window as current object, and the slides are made there. The cwd is
    // popped again so later lookups are unaffected.
    ks->PushCwd(window);
    w->Show();
    ks->PopCwd();
  }
  // The brush of the slide drawn at full alpha (the picture on screen), or "" when none is.
  static std::string ShownPicture(zGuiSlideShow* s) {
    // The current slide is checked before the next one. A slide at full alpha with no brush does
    // not count, so right after a fade-in the empty current slide is skipped.
    if (s->GetCurrentColor().w == 1.0f && s->GetCurrentSlide()->GetDefaultBrush()) {
      return s->GetCurrentSlide()->GetDefaultBrush();
    }
    if (s->GetNextColor().w == 1.0f && s->GetNextSlide()->GetDefaultBrush()) return s->GetNextSlide()->GetDefaultBrush();
    return "";
  }
};

TEST_F(GuiAnimatedTest, ATickerScrollsOnlyAfterRestartAndFinishesWhenItsTextLeftTheScreen) {
  auto* t = static_cast<zGuiTickerWidget*>(NewChild(window, "zguitickerwidget", "Ticker"));
  t->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(1.0f, 0.1f)));
  t->SetText("Ticker news");
  // A new ticker counts as finished and draws nothing until restart, even after time has passed.
  EXPECT_TRUE(t->IsFinished());
  EXPECT_TRUE(FrameTexts().empty());
  SetTime(5.0);
  EXPECT_TRUE(FrameTexts().empty()) << "never restarted";

  Tcl(std::string(t->GetFullName().Get()) + ".restart");
  EXPECT_FALSE(t->IsFinished());
  // Only the first character is compared, so "3" and "3.0" both pass.
  EXPECT_EQ("3", Tcl(std::string(t->GetFullName().Get()) + ".getscrollspeed").substr(0, 1));
  // At zero elapsed time the text's left edge is at x = 1, the ticker's right edge, so nothing is
  // drawn.
  EXPECT_TRUE(FrameTexts().empty()) << "no time has passed";
  const float w = t->GetTextExtent().x;
  ASSERT_GT(w, 0.0f);
  // The left edge moves at 3 per second from x = 1. For dt = 0.2 the edges are 1 - 0.6 = 0.4 and
  // min(1, 0.4 + w).
  for (double dt : {0.05, 0.2, 0.3}) {
    SetTime(5.0 + dt);
    const std::vector<DrawLogGfx::Text> texts = FrameTexts();
    ASSERT_EQ(1u, texts.size()) << dt;
    EXPECT_EQ("Ticker news", texts[0].text);
    EXPECT_NEAR(1.0f - 3.0f * float(dt), texts[0].rect.corner0.x, 1e-4f) << dt;
    // The right edge is clipped to the ticker's right border at 1.0 while the text is still
    // entering.
    EXPECT_NEAR(std::min(1.0f, 1.0f - 3.0f * float(dt) + w), texts[0].rect.corner1.x, 1e-4f) << dt;
    EXPECT_FLOAT_EQ(0.0f, texts[0].rect.corner0.y);
    EXPECT_FLOAT_EQ(0.1f, texts[0].rect.corner1.y);
    EXPECT_EQ(zGfxServer2::Left | zGfxServer2::VCenter, texts[0].flags);
  }
  // The text has left the screen when 1 - 3t + w = 0, so t = (1 + w) / 3. For example, w = 0.2
  // gives 0.4 s.
  const double end = (1.0 + double(w)) / 3.0;
  // Checking 0.01 s on either side of the end pins the moment the ticker finishes.
  SetTime(5.0 + end - 0.01);
  EXPECT_EQ(1u, FrameTexts().size());
  EXPECT_FALSE(t->IsFinished());
  SetTime(5.0 + end + 0.01);
  EXPECT_TRUE(FrameTexts().empty());
  EXPECT_TRUE(t->IsFinished());
  // Setting a text does not start it again.
  t->SetText("More");
  EXPECT_TRUE(FrameTexts().empty());
}

// A script speed of zero or below is logged and ignored. The C++ setter asserts instead.
TEST_F(GuiAnimatedTest, ATickerRefusesAScriptSpeedThatIsNotAboveZero) {
  auto* t = static_cast<zGuiTickerWidget*>(NewChild(window, "zguitickerwidget", "Ticker"));
  for (const char* arg : {"0", "-1"}) {
    log.text.clear();
    Tcl(std::string(t->GetFullName().Get()) + ".setscrollspeed " + arg);
    EXPECT_TRUE(log.Has("setscrollspeed: speed")) << log.text;
  }
  // Both refused calls left the default of 3 in place.
  EXPECT_FLOAT_EQ(3.0f, t->GetScrollSpeed());
  Tcl(std::string(t->GetFullName().Get()) + ".setscrollspeed 0.5");
  EXPECT_FLOAT_EQ(0.5f, t->GetScrollSpeed());
  EXPECT_DEATH(t->SetScrollSpeed(0.0f), ZTEST_ASSERT_BANNER ".*speed > 0.0f");
}

TEST_F(GuiAnimatedTest, AFadeOutLabelFadesItsTextOverTenSeconds) {
  auto* l = static_cast<zGuiTextLabel*>(NewChild(window, "zguifadeouttextlabel", "Fade"));
  l->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.5f, 0.2f)));
  l->SetColor(vector4(1.0f, 0.5f, 0.0f, 0.8f));
  SetTime(2.0);
  l->SetText("Saved");
  struct Case {
    double at;
    float alpha;  // < 0: nothing drawn
  } cases[] = {{0.0, 0.8f}, {5.0, 0.4f}, {7.5, 0.2f}, {10.0, 0.0f}, {10.01, -1.0f}, {30.0, -1.0f}};
  for (const Case& c : cases) {
    SetTime(2.0 + c.at);
    const std::vector<DrawLogGfx::Text> texts = FrameTexts();
    // The GUI server multiplies text alpha by the window's alpha of that frame (the window's fade-in).
    const float windowAlpha = window->GetColor().w;
    if (c.alpha < 0.0f) {
      EXPECT_TRUE(texts.empty()) << c.at;
      continue;
    }
    ASSERT_EQ(1u, texts.size()) << c.at;
    EXPECT_NEAR(c.alpha * windowAlpha, texts[0].color.w, 1e-5f) << c.at;
    EXPECT_FLOAT_EQ(1.0f, texts[0].color.x);
    EXPECT_FLOAT_EQ(0.5f, texts[0].color.y);
  }
  // A new text starts the fade again.
  l->SetText("Again");
  // Drawn at the same clock time as SetText, so no time has elapsed and the full 0.8 applies.
  const std::vector<DrawLogGfx::Text> texts = FrameTexts();
  const float windowAlpha = window->GetColor().w;
  ASSERT_EQ(1u, texts.size());
  EXPECT_NEAR(0.8f * windowAlpha, texts[0].color.w, 1e-5f);
}

TEST_F(GuiAnimatedTest, ASlideShowWithOnePictureFadesItInOverOneHundredAndOneFrames) {
  zGuiSlideShow* s = NewShow("Show");
  Tcl(std::string(s->GetFullName().Get()) + ".addpicture button_n");
  ShowAtWindow(s);
  ASSERT_NE(nullptr, s->GetCurrentSlide());
  EXPECT_EQ(window, s->GetCurrentSlide()->GetParent());
  EXPECT_STREQ("currentslide", s->GetCurrentSlide()->GetName());
  EXPECT_STREQ("nextslide", s->GetNextSlide()->GetName());
  // The show's minimum size and the next slide's maximum size follow the brush's size in screen
  // space.
  const vector2 size = gui->ComputeScreenSpaceBrushSize("button_n");
  EXPECT_NEAR(size.x, s->GetMinSize().x, 1e-6f);
  EXPECT_NEAR(size.y, s->GetNextSlide()->GetMaxSize().y, 1e-6f);
  int frames = 0;
  float lastAlpha = -1.0f;
  double t = 1.0;
  // The cap of 500 ends the loop if the alpha never reaches 1.
  while (s->GetNextColor().w < 1.0f && frames < 500) {
    t += 0.01;
    SetTime(t);
    Idle();
    frames++;
    // The next slide's alpha must rise strictly in every frame.
    EXPECT_GT(s->GetNextColor().w, lastAlpha) << "frame " << frames;
    lastAlpha = s->GetNextColor().w;
  }
  // 101 frames of 0.01 s each are needed before the next slide's alpha reaches 1.
  EXPECT_EQ(101, frames);
  // The only picture fades in on the next slide, and the current slide stays without a brush.
  EXPECT_STREQ("button_n", s->GetNextSlide()->GetDefaultBrush());
  EXPECT_EQ(nullptr, s->GetCurrentSlide()->GetDefaultBrush());
  // Render hands the colours to the skin entries of the slides' brushes.
  RenderFrame();
  EXPECT_FLOAT_EQ(1.0f, gui->GetSkin()->FindBrush("button_n")->GetColor().w);
  // The picture stays on.
  for (int i = 0; i < 300; i++) {
    t += 0.01;
    SetTime(t);
    Idle();
  }
  // With one picture and 300 more frames, the same picture is still the one at full alpha.
  EXPECT_EQ("button_n", ShownPicture(s));
}

TEST_F(GuiAnimatedTest, PicturesComeInTheOrderAddedAndLoopOrStayOnTheLast) {
  for (bool loop : {true, false}) {
    zGuiSlideShow* s = NewShow(loop ? "Loop" : "Once");
    s->SetLoopMode(loop);
    // Each picture is shown for 0.5 s. The 2000 frames of 0.02 s (40 s in all) give many
    // intervals.
    s->SetInterval(0.5);
    for (const char* p : {"button_n", "button_h", "button_p"}) s->AddPicture(p);
    ShowAtWindow(s);
    std::vector<std::string> seen;
    double t = 1.0;
    for (int frame = 0; frame < 2000; frame++) {
      t += 0.02;
      SetTime(t);
      Idle();
      const std::string shown = ShownPicture(s);
      // Frames mid-fade, where no slide is at full alpha, are skipped. Repeats in a row are
      // collapsed, so the vector lists changes only.
      if (!shown.empty() && (seen.empty() || seen.back() != shown)) seen.push_back(shown);
    }
    const std::vector<std::string> expected =
        loop ? std::vector<std::string>{"button_n", "button_h", "button_p", "button_n", "button_h"}
             : std::vector<std::string>{"button_n", "button_h", "button_p"};
    // In loop mode the sequence keeps going, so only its first five entries are compared.
    ASSERT_GE(seen.size(), expected.size()) << loop;
    for (size_t i = 0; i < expected.size(); i++) EXPECT_EQ(expected[i], seen[i]) << loop << " " << i;
    if (!loop) {
      // Without loop mode the show stops on the last picture, so exactly three changes are seen.
      EXPECT_EQ(3u, seen.size());
    }
    // Hide releases the show's slides, as the two-show test shows, before the show itself is
    // released.
    s->Hide();
    s->Release();
  }
}

TEST_F(GuiAnimatedTest, RemovingAllPicturesStopsTheShowAndShowingItAgainIsFatal) {
  zGuiSlideShow* s = NewShow("Show");
  s->AddPicture("button_n");
  s->AddPicture("button_h");
  ShowAtWindow(s);
  for (int i = 0; i < 20; i++) {
    SetTime(1.0 + 0.01 * i);
    Idle();
  }
  Tcl(std::string(s->GetFullName().Get()) + ".removeallpictures");
  // The alphas are taken right after the removal. Later frames must leave them unchanged.
  const float cur = s->GetCurrentColor().w, next = s->GetNextColor().w;
  for (int i = 0; i < 20; i++) {
    SetTime(2.0 + 0.01 * i);
    Idle();
  }
  EXPECT_EQ(cur, s->GetCurrentColor().w);
  EXPECT_EQ(next, s->GetNextColor().w);
  EXPECT_EQ(0, s->GetNumPictures());
  s->Hide();
  // The parentheses are escaped because EXPECT_DEATH reads the pattern as a regular expression.
  EXPECT_DEATH(s->Show(), ZTEST_ASSERT_BANNER ".*this->pictures.Size\\(\\) > 0");
  log.text.clear();
  Tcl(std::string(s->GetFullName().Get()) + ".setinterval -1");
  EXPECT_TRUE(log.Has("setinterval: interval -1 refused")) << log.text;
  // 2.0 is the interval this show had before the refused call, since it never set one.
  EXPECT_DOUBLE_EQ(2.0, s->GetInterval());
}

TEST_F(GuiAnimatedTest, TwoShowsAtOneCurrentObjectGetTheirOwnSlidesAndReleaseOnlyThose) {
  zGuiSlideShow* a = NewShow("A");
  zGuiSlideShow* b = NewShow("B");
  a->AddPicture("button_n");
  b->AddPicture("button_h");
  ShowAtWindow(a);
  ShowAtWindow(b);
  EXPECT_STREQ("currentslide", a->GetCurrentSlide()->GetName());
  // The second show at the same current object gets slide names with the suffix "1".
  EXPECT_STREQ("currentslide1", b->GetCurrentSlide()->GetName());
  EXPECT_STREQ("nextslide1", b->GetNextSlide()->GetName());
  // The zRef tells whether b's current slide has been released.
  zRef<zGuiSlide> bCur(b->GetCurrentSlide());
  // Hiding a releases only a's slides.
  a->Hide();
  EXPECT_TRUE(bCur.isvalid());
  EXPECT_EQ(nullptr, a->GetCurrentSlide());
  // A slide a script deleted is not released again.
  b->GetNextSlide()->Release();
  b->Hide();
  EXPECT_FALSE(bCur.isvalid());
  // The released next slide is no longer found under the window.
  EXPECT_EQ(nullptr, ks->Lookup((std::string(window->GetFullName().Get()) + "/nextslide1").c_str()));
}

TEST_F(GuiAnimatedTest, ATextureViewDrawsItsTextureOverItsRectangleAtTheGlobalColourWhite) {
  auto* v = static_cast<zGuiTextureView*>(NewChild(window, "zguitextureview", "View"));
  v->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(1.0f, 1.0f)));
  zTexture2* tex = gfx->NewTexture("textures:gui/white.png");
  tex->SetFilename(zString("textures:gui/white.png"));
  ASSERT_TRUE(tex->Load());
  v->SetTexture(tex);
  v->SetColor(vector4(0.25f, 0.5f, 1.0f, 1.0f));
  // The global colour is set to half grey. The view draws at white global colour, and the next
  // check shows the value is restored after the frame.
  gui->SetGlobalColor(vector4(0.5f, 0.5f, 0.5f, 0.5f));
  RenderFrame();
  EXPECT_FLOAT_EQ(0.5f, gui->GetGlobalColor().x) << "restored";
  // One quad over the whole screen (the view's rectangle) with uv (0, 0)-(1, 1).
  zMesh2* mesh = gui->GetDrawMesh();
  ASSERT_NE(nullptr, mesh);
  const float* p = mesh->LockVertices();
  ASSERT_NE(nullptr, p);
  // There are 8 floats per vertex, and the screen spans x -0.5..0.5. The first vertex is at (-0.5,
  // 0.5), and the second vertex's x (p[8]) is 0.5.
  EXPECT_FLOAT_EQ(-0.5f, p[0]);
  EXPECT_FLOAT_EQ(0.5f, p[1]);
  EXPECT_FLOAT_EQ(0.5f, p[8]);
  mesh->UnlockVertices();
  tex->Release();
  // Once the texture is released the view holds no texture, and the frame draws nothing for it.
  RenderFrame();  // a texture that went away is not drawn
  EXPECT_EQ(nullptr, v->GetTexture());
}

}  // namespace
}  // namespace guitest
