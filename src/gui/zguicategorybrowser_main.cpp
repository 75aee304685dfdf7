// zGuiCategoryBrowser: categories on the left, their files on the right.
#include "gui/zguicategorybrowser.h"

#include <string>

#include "gui/zguievent.h"
#include "gui/zguiserver.h"
#include "kernel/zkernelserver.h"

// A form layout holding two directory listers. The left lister shows subdirectories of
// categoryDir; the right one shows the files of the selected category. Choosing a category points
// the file lister at that subdirectory. Selecting or double-clicking a file is re-emitted as the
// browser's own event. The browser listens for events only between OnShow and OnHide.
Z_IMPLEMENT_CLASS_NOCMDS(zGuiCategoryBrowser, zguicategorybrowser, "zguiformlayout")

zGuiCategoryBrowser::zGuiCategoryBrowser() : categoryDir("home:export/gfxlib"), letterNavigation(false) {}

zGuiCategoryBrowser::~zGuiCategoryBrowser() {}

void zGuiCategoryBrowser::SetDirectory(const char* dir) {
  z_assert(dir);
  this->categoryDir = dir;
}

zGuiDirLister* zGuiCategoryBrowser::NewLister(const char* name, bool ignoreSubDirs, bool ignoreFiles) {
  zGuiDirLister* l = dynamic_cast<zGuiDirLister*>(zKernelServer::Instance()->New("zguidirlister", name));
  // Null when the kernel creates no zGuiDirLister under that name.
  if (!l) return nullptr;
  l->SetDefaultBrush("list_background");
  l->SetHighlightBrush("list_selection");
  l->SetFont("GuiSmall");
  l->SetIgnoreSubDirs(ignoreSubDirs);
  l->SetIgnoreFiles(ignoreFiles);
  l->SetSelectionEnabled(true);
  l->SetLetterNavigation(this->letterNavigation);
  return l;
}

void zGuiCategoryBrowser::OnShow() {
  zKernelServer* ks = zKernelServer::Instance();
  // The listers are created while the browser is the current working object. Both are built before
  // it is popped.
  ks->PushCwd(this);
  zGuiDirLister* catLister = this->NewLister("CatLister", false, true);
  z_assert(catLister);
  catLister->SetDirectory(this->categoryDir.Get());
  this->AttachForm(catLister, Top, 0.0f);
  this->AttachForm(catLister, Left, 0.0f);
  this->AttachForm(catLister, Bottom, 0.0f);
  // The category pane ends at 0.295 and the file pane starts at 0.305, leaving a 1% gap.
  this->AttachPos(catLister, Right, 0.295f);
  catLister->OnShow();
  this->refCatLister.set(catLister);

  zGuiDirLister* fileLister = this->NewLister("FileLister", true, false);
  z_assert(fileLister);
  this->AttachForm(fileLister, Top, 0.0f);
  this->AttachForm(fileLister, Right, 0.0f);
  this->AttachForm(fileLister, Bottom, 0.0f);
  this->AttachPos(fileLister, Left, 0.305f);
  fileLister->OnShow();
  this->refFileLister.set(fileLister);
  ks->PopCwd();

  this->UpdateFileLister();
  // The browser still reads as hidden here, so SetRect would not place the panes: they are placed now.
  this->UpdateLayout(this->rect);
  zGuiServer::Instance()->RegisterEventListener(this);
  zGuiWidget::OnShow();
}

void zGuiCategoryBrowser::OnHide() {
  zGuiServer::Instance()->UnregisterEventListener(this);
  this->ClearAttachRules();
  // Treats both listers alike. Each is hidden if still shown, then released.
  for (zRef<zGuiDirLister>* ref : {&this->refCatLister, &this->refFileLister}) {
    if (zGuiDirLister* l = ref->getunsafe()) {
      // Hidden first, so that the lister drops its slider and its listener entry.
      if (l->IsShown()) l->OnHide();
      // Checked again because hiding the lister may already have released it.
      if (ref->isvalid()) ref->getunsafe()->Release();
    }
  }
  // Releasing must leave both references invalid before the base class hides.
  z_assert(!this->refCatLister.isvalid());
  z_assert(!this->refFileLister.isvalid());
  zGuiWidget::OnHide();
}

void zGuiCategoryBrowser::UpdateFileLister() {
  zGuiDirLister* cat = this->refCatLister.getunsafe();
  zGuiDirLister* files = this->refFileLister.getunsafe();
  if (!cat || !files) return;
  const int i = cat->GetSelectionIndex();
  // With no selection (-1) or an index past the end, the file lister keeps its directory.
  if (i < 0 || i >= cat->GetNumLines()) return;
  // Directory "home:export/gfxlib" with line "trees" gives "home:export/gfxlib/trees".
  const std::string dir = std::string(cat->GetDirectory()) + "/" + cat->GetLine(i);
  files->SetDirectory(dir.c_str());
}

void zGuiCategoryBrowser::OnEvent(const zGuiEvent& event) {
  zGuiWidget* w = event.GetWidget();
  if (!w) return;
  if (event.GetType() == zGuiEvent::SelectionChanged) {
    if (w == this->refCatLister.getunsafe()) {
      this->UpdateFileLister();
    } else if (w == this->refFileLister.getunsafe()) {
      // Forwarded as the browser's own event, so listeners need not know about the inner listers.
      this->PutEvent(zGuiEvent::SelectionChanged);
    }
  } else if (event.GetType() == zGuiEvent::SelectionDblClicked && w == this->refFileLister.getunsafe()) {
    this->PutEvent(zGuiEvent::SelectionDblClicked);
  }
}

zString zGuiCategoryBrowser::GetSelectedPath() const {
  zGuiDirLister* files = this->refFileLister.getunsafe();
  // Returns an empty string when there is no file lister or no selection.
  if (!files) return zString("");
  const char* line = files->GetSelection();
  if (!line) return zString("");
  const std::string path = std::string(files->GetDirectory()) + "/" + line;
  return zString(path.c_str());
}
