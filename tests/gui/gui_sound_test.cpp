// The skin's "ButtonClick" sound (the generated WAV) through the OpenAL
// server with its null output: loaded on first use and started by a click.
#include "audio3/zsound3.h"
#include "gui/zguibutton.h"
#include "gui_fixture.h"

namespace guitest {
namespace {

class GuiSoundTest : public GuiTest {
 protected:
  GuiSoundTest() { withAudio = true; }
};

TEST_F(GuiSoundTest, AButtonClickPlaysTheSkinsSound) {
  zGuiSkin* skin = gui->GetSkin();
  ASSERT_TRUE(skin->HasSound("ButtonClick"));
  EXPECT_EQ("ButtonClick", Tcl("/sys/share/rsrc/skins/default.getsound ButtonClick"));
  skin->SetSoundVolume("ButtonClick", 0.5f);
  EXPECT_FLOAT_EQ(0.5f, skin->GetSoundVolume("ButtonClick"));
  zSound3* sound = skin->GetSound("ButtonClick");
  ASSERT_NE(nullptr, sound);
  EXPECT_TRUE(sound->IsLoaded());
  EXPECT_FALSE(sound->IsPlaying());

  NewChild(ks->Lookup("/gui"), "zguiwindow", "Root");
  gui->SetRootWindow("Root");
  zGuiWindow* w = gui->NewWindow("zguiwindow", true);
  zGuiButton* b = static_cast<zGuiButton*>(NewChild(w, "zguibutton", "b"));
  b->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.2f, 0.2f)));
  Idle();
  Move(0.15f, 0.15f);
  Press(0, 0.15f, 0.15f);
  EXPECT_TRUE(sound->IsPlaying());
}

}  // namespace
}  // namespace guitest
