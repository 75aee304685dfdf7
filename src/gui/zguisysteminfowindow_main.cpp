// zGuiSystemInfoWindow: paths, time and resource counts, refreshed every frame.
#include "gui/zguievent.h"
#include "gui/zguiformlayout.h"
#include "gui/zguisystemwindows.h"
#include "gui/zguitoolwindow.h"
#include "kernel/zfileserver2.h"
#include "kernel/ztimeserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zGuiSystemInfoWindow, zguisysteminfowindow, "zguiclientwindow")

namespace {

struct PathLine {
  const char* label;
  const char* assign;
};

const PathLine kPaths[] = {
    {"Home Directory:\t\t", "home:"},    {"User Directory:\t\t", "user:"},   {"Project Directory:\t", "proj:"},
    {"Texture Directory:\t", "textures:"}, {"Mesh Directory:\t\t", "meshes:"}, {"Shader Directory:\t", "shaders:"},
};

struct ResourceLine {
  const char* label;
  zResource::Type type;
  bool withBytes;
};

const ResourceLine kResources[] = {
    {"Number of Meshes:\t", zResource::Mesh, true},
    {"Number of Textures:\t", zResource::Texture, true},
    {"Number of Shaders:\t", zResource::Shader, false},
    {"Number of Animations:\t", zResource::Animation, true},
    {"Number of Fonts:\t", zResource::Font, false},
    {"Num Sound Resources:\t", zResource::SoundResource, true},
    {"Num Sound Instances:\t", zResource::SoundInstance, false},
};

}  // namespace

// The resource server is looked up by its path in the object tree. Fill checks the reference on
// every call, so while the server is absent every count and size reads 0.
zGuiSystemInfoWindow::zGuiSystemInfoWindow() : refResourceServer("/sys/servers/resource") {}

zGuiSystemInfoWindow::~zGuiSystemInfoWindow() {}

void zGuiSystemInfoWindow::OnShow() {
  zGuiClientWindow::OnShow();
  this->SetTitle("System Information");
  {
    zGuiToolBuilder b(this->GetFormLayout());
    zGuiFormLayout* layout = b.Layout();
    zGuiTextView* view = b.New<zGuiTextView>("zguitextview", "TextView");
    // Labels of different widths: the values line up in one column whatever the font.
    view->SetAlignColumns(true);
    layout->AttachForm(view, zGuiFormLayout::Top, 0.005f);
    layout->AttachForm(view, zGuiFormLayout::Bottom, 0.005f);
    layout->AttachForm(view, zGuiFormLayout::Left, 0.0f);
    layout->AttachForm(view, zGuiFormLayout::Right, 0.0f);
    view->OnShow();
    this->refTextView.set(view);
  }
  // The layout runs before Fill and zGuiWidenToText, so the text view already has a size when it
  // is filled and measured.
  this->UpdateLayout(this->rect);
  // Filled at once, so that the window opens wide enough for its paths.
  this->Fill(this->refTextView.getunsafe());
  zGuiWidenToText(this, this->refTextView.getunsafe());
}

void zGuiSystemInfoWindow::OnHide() {
  // Releasing the text view first leaves refTextView empty, so a later OnFrame call finds no view
  // and skips Fill.
  zGuiReleaseChild(this->refTextView);
  zGuiClientWindow::OnHide();
}

void zGuiSystemInfoWindow::OnFrame() {
  // The text is rebuilt on every frame while the window is shown, so the time and the resource
  // counts stay current.
  if (zGuiTextView* view = this->refTextView.getunsafe()) this->Fill(view);
  zGuiClientWindow::OnFrame();
}

void zGuiSystemInfoWindow::Fill(zGuiTextView* view) {
  // Each call replaces the view's whole text between BeginAppend and EndAppend, so lines from the
  // previous frame do not pile up.
  view->BeginAppend();
  zFileServer2* fs = zFileServer2::Instance();
  zString line;
  for (const PathLine& p : kPaths) {
    line = p.label;
    // Without a file server the line keeps only its label, and the path is left blank.
    if (fs) line.Append(fs->ManglePath(p.assign).Get());
    view->AppendLine(line.Get());
  }
  zTimeServer* ts = zTimeServer::Instance();
  // Without a time server the clock shows 0.0000 instead of failing.
  line.Format("Zolvan Time:\t\t%.4f", ts ? ts->GetTime() : 0.0);
  view->AppendLine(line.Get());
  zResourceServer* rs = this->refResourceServer.check();
  for (const ResourceLine& r : kResources) {
    const int count = rs ? rs->GetNumResources(r.type) : 0;
    line.Format("%s%d", r.label, count);
    if (r.withBytes) {
      // Byte counts are divided by 1048576 (1024 * 1024). For example, 3145728 bytes prints as "
      // (3.000 MBytes)".
      const double mbytes = rs ? double(rs->GetResourceByteSize(r.type)) / 1048576.0 : 0.0;
      zString bytes;
      bytes.Format(" (%.3f MBytes)", mbytes);
      line.Append(bytes.Get());
    }
    view->AppendLine(line.Get());
  }
  view->EndAppend();
}
