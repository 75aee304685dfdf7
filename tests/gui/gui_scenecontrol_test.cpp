// The scene control window's light part: the sliders without a light stage,
// the light's angles and colours read at opening and written back (always
// with a z angle of 0), whole-degree turns and a colour change.
#include <cmath>

#include "gui/zguiscenecontrolwindow.h"
#include "gui_scenetool_fixture.h"
#include "scene/zlightnode.h"
#include "scene/ztransformnode.h"

namespace guitest {
namespace {

class GuiSceneControlTest : public SceneToolWindowTest {
 protected:
  // The light stage as stdlight.tcl builds it, with the given euler angles and diffuse colour.
  void Stage(const vector3& euler, const vector4& diffuse) {
    tform = dynamic_cast<zTransformNode*>(ks->New("ztransformnode", "/usr/scene/default/stdlight"));
    ASSERT_NE(nullptr, tform);
    tform->SetEuler(euler);
    light = dynamic_cast<zLightNode*>(ks->New("zlightnode", "/usr/scene/default/stdlight/l"));
    ASSERT_NE(nullptr, light);
    light->SetVector(zShaderState::LightDiffuse, diffuse);
    light->SetVector(zShaderState::LightSpecular, vector4(0.5f, 0.5f, 0.5f, 1));
    light->SetVector(zShaderState::LightAmbient, vector4(0.1f, 0.2f, 0.3f, 1));
  }
  zGuiSceneControlWindow* Open() { return OpenByTcl<zGuiSceneControlWindow>("zguiscenecontrolwindow"); }
  static void ExpectNear(const vector3& want, const vector3& got) {
    EXPECT_NEAR(want.x, got.x, 1e-5f);
    EXPECT_NEAR(want.y, got.y, 1e-5f);
    EXPECT_NEAR(want.z, got.z, 1e-5f);
  }
  zTransformNode* tform = nullptr;
  zLightNode* light = nullptr;
};

TEST_F(GuiSceneControlTest, WithoutTheLightStageTheSlidersShowZeroAndWhiteAndChangeNothing) {
  zGuiSceneControlWindow* w = Open();
  ASSERT_NE(nullptr, w);
  EXPECT_STREQ("Scene Control", w->GetTitle());
  EXPECT_EQ(0.0f, w->GetLightHori()->GetValue());
  EXPECT_EQ(0.0f, w->GetLightVert()->GetValue());
  for (zGuiColorSliderGroup* g : {w->GetDiffuse(), w->GetSpecular(), w->GetAmbient()}) {
    EXPECT_EQ(vector4(1, 1, 1, 1), g->GetColor()) << g->GetName();
  }
  EXPECT_NEAR(0.4f, w->GetRect().Width(), 1e-6f);
  EXPECT_NEAR(0.3f, w->GetRect().Height(), 1e-6f);
  w->GetLightHori()->SetValue(90.0f);
  Idle();
  EXPECT_EQ(vector3(0, 0, 0), w->GetLightAngles()) << "no transform: the angles stay";
  EXPECT_EQ(nullptr, ks->Lookup("/usr/scene"));
  // A stage made afterwards is found by the open window.
  Stage(vector3(0, 0, 0), vector4(1, 1, 1, 1));
  w->GetLightHori()->SetValue(45.0f);
  Idle();
  ExpectNear(vector3(0, 0.78539819f, 0), tform->GetEuler());
}

TEST_F(GuiSceneControlTest, OpeningWritesTheAnglesBackWithZeroZAndWholeDegreesTurnTheLight) {
  Stage(vector3(0.2f, 1.0f, 0.5f), vector4(0.5f, 0.25f, 0.125f, 1));
  zGuiSceneControlWindow* w = Open();
  ASSERT_NE(nullptr, w);
  EXPECT_NEAR(1.0f * 180.0f / 3.1415927f, w->GetLightHori()->GetValue(), 1e-4f);
  EXPECT_NEAR(0.2f * 180.0f / 3.1415927f, w->GetLightVert()->GetValue(), 1e-4f);
  ExpectNear(vector3(0.2f, 1.0f, 0.0f), tform->GetEuler());
  EXPECT_EQ(vector4(0.5f, 0.25f, 0.125f, 1), w->GetDiffuse()->GetColor());
  EXPECT_EQ(vector4(0.1f, 0.2f, 0.3f, 1), w->GetAmbient()->GetColor());

  w->GetLightHori()->SetValue(90.0f);
  w->GetLightVert()->SetValue(0.0f);
  Idle();
  ExpectNear(vector3(0.0f, 1.5707964f, 0.0f), tform->GetEuler());
  EXPECT_STREQ("90", w->GetLightHori()->GetRightLabel()->GetText());
}

TEST_F(GuiSceneControlTest, MovingDiffuseWritesLightDiffuse) {
  Stage(vector3(0, 0, 0), vector4(0.5f, 0.25f, 0.125f, 1));
  zGuiSceneControlWindow* w = Open();
  ASSERT_NE(nullptr, w);
  // The intensity slider moved to 5: the hue is kept.
  w->GetDiffuse()->GetSlider()->SetVisibleRangeStart(5.0f);
  Idle();
  const vector4 d = light->FindArg(zShaderState::LightDiffuse)->GetVector4();
  EXPECT_NEAR(5.0f, d.x, 1e-4f);
  EXPECT_NEAR(2.5f, d.y, 1e-4f);
  EXPECT_NEAR(1.25f, d.z, 1e-4f);
  EXPECT_EQ(1.0f, d.w);
  EXPECT_NEAR(5.0f, w->GetDiffuseColor().x, 1e-4f);
  // The other colours are untouched.
  EXPECT_EQ(vector4(0.1f, 0.2f, 0.3f, 1), light->FindArg(zShaderState::LightAmbient)->GetVector4());
}

}  // namespace
}  // namespace guitest
