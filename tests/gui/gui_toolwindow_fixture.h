// Shared parts of the tool-window tests: a listener that notes each GUI
// event with whether its sender window was closing, a file dialog that
// records its OnOk calls, and a fixture with a user root window "Root".
#pragma once

#include <string>
#include <vector>

#include "gui/zguifiledialog.h"
#include "gui/zguimessagebox.h"
#include "gui_fixture.h"

namespace guitest {

// Notes every GUI event ("zguitestdialoglistener").
class DialogListener : public zGuiWidget {
 public:
  struct Seen {
    int type;
    zGuiWidget* sender;
    bool senderClosing;
  };
  std::vector<Seen> seen;
  void OnEvent(const zGuiEvent& e) override {
    auto* win = dynamic_cast<zGuiWindow*>(e.GetWidget());
    seen.push_back({e.GetType(), e.GetWidget(), win && win->IsClosing()});
  }
  // Events of `type` from `sender`.
  int Count(int type, const zGuiWidget* sender) const {
    int n = 0;
    for (const Seen& s : seen) n += (s.type == type && s.sender == sender) ? 1 : 0;
    return n;
  }
};

// A file dialog whose OnOk notes the file name ("zguitestfiledialog").
class RecordingFileDialog : public zGuiFileDialog {
 public:
  bool OnOk() override {
    okNames.push_back(this->GetFileName() ? this->GetFileName() : "");
    return acceptOk;
  }
  std::vector<std::string> okNames;
  bool acceptOk = true;
};

class ToolWindowTest : public GuiTest {
 protected:
  void SetUp() override;
  // Presses and releases the left button at the centre of `w` (moving there first).
  void ClickCentre(zGuiWidget* w);
  // The centre of a widget on the screen.
  static vector2 Centre(zGuiWidget* w);
  // The shown child windows of `parent` that are of class `cls`.
  static std::vector<zGuiWindow*> WindowsOf(zRoot* parent, const char* cls);
  zGuiWindow* root = nullptr;
  DialogListener* listener = nullptr;
};

}  // namespace guitest
