// The tool-window fixture with the scene node classes the browsers, the node
// list and the scene control window work on (transform, light, shape and
// material nodes, the animator base) and a variable server, and helpers shared by their tests.
#pragma once

#include <string>
#include <vector>

#include "gui/zguitextview.h"
#include "gui_toolwindow_fixture.h"
#include "kernel/zclass.h"

Z_DECLARE_MODULE(zscenenode);
Z_DECLARE_MODULE(zanimator);
Z_DECLARE_MODULE(ztransformnode);
Z_DECLARE_MODULE(zabstractshadernode);
Z_DECLARE_MODULE(zlightnode);
Z_DECLARE_MODULE(zmaterialnode);
Z_DECLARE_MODULE(zshapenode);

namespace guitest {

class SceneToolWindowTest : public ToolWindowTest {
 protected:
  void SetUp() override {
    ToolWindowTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    Z_ADD_MODULE(ks, zscenenode);
    Z_ADD_MODULE(ks, zanimator);
    Z_ADD_MODULE(ks, ztransformnode);
    Z_ADD_MODULE(ks, zabstractshadernode);
    Z_ADD_MODULE(ks, zlightnode);
    Z_ADD_MODULE(ks, zmaterialnode);
    Z_ADD_MODULE(ks, zshapenode);
    if (!ks->Lookup("/sys/servers/variable")) ks->New("zvariableserver", "/sys/servers/variable");
  }
  void TearDown() override {
    if (zRoot* usr = ks->Lookup("/usr")) usr->Release();
    ToolWindowTest::TearDown();
  }
  // A window of `cls` opened through Tcl's newwindow.
  template <class T>
  T* OpenByTcl(const char* cls) {
    const std::string path = Tcl(std::string("/sys/servers/gui.newwindow ") + cls + " true");
    return dynamic_cast<T*>(ks->Lookup(path.c_str()));
  }
  // The lines of a text view.
  static std::vector<std::string> Lines(zGuiTextView* v) {
    std::vector<std::string> out;
    for (int i = 0; v && i < v->GetNumLines(); i++) out.push_back(v->GetLine(i));
    return out;
  }
};

}  // namespace guitest
