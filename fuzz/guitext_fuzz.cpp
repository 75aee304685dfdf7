// Text files shown in the GUI's text window, as a script opens one: the
// window reads the file line by line into its text view when it is shown,
// and the GUI draws it (every line through the font's layout) in a frame on
// the recording device. The GUI runs as the program has it: its start-up
// procedures (data/scripts/gui.tcl) and the default skin the build makes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fuzzenv.h"
#include "common/testenv.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/zdisplaymode2.h"
#include "gui/zguipackage.h"
#include "gui/zguiserver.h"
#include "gui/zguitoolwindows.h"
#include "gui/zguiwindow.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "script/ztclserver.h"
#include "util/zstring.h"

namespace {

zGuiServer* Gui() {
  static zGuiServer* gui = nullptr;
  if (!gui) {
    zD3D9Server* gfx = zfuzz::Graphics();
    zKernelServer* ks = zfuzz::Kernel();
    ks->AddPackage(zgui_package);
    zFileServer2* fs = zFileServer2::Instance();
    fs->SetAssign("textures", ZOLVAN_FUZZ_BUILD_DATA "/textures");
    fs->SetAssign("sounds", ZOLVAN_FUZZ_BUILD_DATA "/sounds");
    fs->SetAssign("scripts", (zfuzz::SourceDir() + "/data/scripts").c_str());
    fs->SetAssign("shaders", (zfuzz::SourceDir() + "/data/shaders").c_str());
    ks->New("zvariableserver", "/sys/servers/variable");
    ks->New("zinputserver", "/sys/servers/input");
    zTclServer* tcl = static_cast<zTclServer*>(ks->New("ztclserver", "/sys/servers/script"));
    tcl->SetFailOnError(false);
    zString result;
    if (!tcl->RunScript("scripts:gui.tcl", result)) {
      fprintf(stderr, "guitext: gui.tcl failed: %s\n", result.Get());
      abort();
    }
    gui = static_cast<zGuiServer*>(ks->New("zguiserver", "/sys/servers/gui"));
    gui->SetRootPath("/gui");
    const zDisplayMode2& mode = gfx->GetDisplayMode();
    gui->SetDisplaySize(vector2(float(mode.GetWidth()), float(mode.GetHeight())));
    if (!gui->Open()) {
      fprintf(stderr, "guitext: the GUI server did not open\n");
      abort();
    }
    // The user's root window, as the program makes it.
    gui->SetRootWindowPointer(nullptr);
    zGuiWindow* root = gui->NewWindow("zguiwindow", true);
    root->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(1.0f, 1.0f)));
    gui->SetRootWindowPointer(root);
  }
  return gui;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zGuiServer* gui = Gui();
  zD3D9Server* gfx = zfuzz::Graphics();
  const std::string path = zfuzz::WriteInput(data, size, "input.txt");
  zGuiTextWindow* window = dynamic_cast<zGuiTextWindow*>(gui->NewWindow("zguitextwindow", false));
  if (!window) {
    fprintf(stderr, "guitext: no text window\n");
    abort();
  }
  window->SetFileName(path.c_str());
  window->Show();
  gui->Trigger();
  if (gfx->BeginFrame()) {
    if (gfx->BeginScene()) {
      gui->Render();
      gfx->EndScene();
    }
    gfx->PresentScene();
    gfx->EndFrame();
  }
  window->Hide();
  window->Release();
  // The next frame's Trigger lets go of what the window left with the GUI server.
  gui->Trigger();
  zfuzz::EndGraphicsInput();
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  zfuzz::WriteSeed(dir, "notes.txt", "first line\nsecond line\r\n\nfourth\twith a tab\n");
  zfuzz::WriteSeed(dir, "latin1-utf8.txt", "caf\xe9 and caf\xc3\xa9\n\xe2\x82\xac 5\n\xf0\x9f\x99\x82\n");
  zfuzz::WriteSeed(dir, "long-line.txt", std::string(1500, 'w') + "\nshort\n");
  zfuzz::WriteSeed(dir, "readme.md", ztest::ReadFile(zfuzz::SourceDir() + "/data/shaders/README.md"));
}
