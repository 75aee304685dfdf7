// zGuiGraphicsBrowserWindow: loads graphics objects into the node list.
#include "gui/zguibrowserwindows.h"
#include "gui/zguievent.h"
#include "gui/zguiformlayout.h"
#include "gui/zguiserver.h"
#include "gui/zguiskin.h"
#include "gui/zguitoolwindow.h"
#include "kernel/ztimeserver.h"
#include "scene/zrendercontext.h"
#include "scene/zsceneserver.h"
#include "tools/znodelist.h"

// Builds a window with a category browser over "proj:export/gfxlib" and three buttons along the
// bottom: Load, Append and Reset Time. The browser's selection is loaded into the shared
// zNodeList. OnShow creates the four children and keeps refs to them. OnEvent matches incoming
// widgets against those refs, and OnHide releases them, so each show builds a fresh set.
// LoadSelection creates the node list when there is none and turns the stage off when the scene
// already brings its own lights. Load, or a double click in the browser, replaces the loaded
// objects; Append adds to them.
Z_IMPLEMENT_CLASS_NOCMDS(zGuiGraphicsBrowserWindow, zguigraphicsbrowserwindow, "zguiclientwindow")

zGuiGraphicsBrowserWindow::zGuiGraphicsBrowserWindow() {}

zGuiGraphicsBrowserWindow::~zGuiGraphicsBrowserWindow() {}

void zGuiGraphicsBrowserWindow::OnShow() {
  zGuiSkin* skin = zGuiServer::Instance()->GetSkin();
  z_assert(skin);
  zGuiClientWindow::OnShow();
  this->SetTitle("Graphics Object Browser");
  const float d = 0.005f;
  {
    zGuiToolBuilder b(this->GetFormLayout());
    zGuiFormLayout* layout = b.Layout();
    const vector4& color = skin->GetButtonTextColor();

    // The buttons are chained from right to left. Load sits in the bottom-right corner, Append is
    // attached to Load's left side, and Reset Time to Append's left side. Each button must
    // therefore exist before the one attached to it.
    zGuiTextButton* load = b.NewTextButton("LoadButton", "Load", "GuiSmall", color);
    layout->AttachForm(load, zGuiFormLayout::Bottom, d);
    layout->AttachForm(load, zGuiFormLayout::Right, d);
    load->OnShow();
    this->refLoad.set(load);

    zGuiTextButton* add = b.NewTextButton("addButton", "Append", "GuiSmall", color);
    layout->AttachForm(add, zGuiFormLayout::Bottom, d);
    layout->AttachWidget(add, zGuiFormLayout::Right, load, d);
    add->OnShow();
    this->refAppend.set(add);

    zGuiTextButton* time = b.NewTextButton("TimeButton", "Reset Time", "GuiSmall", color);
    layout->AttachForm(time, zGuiFormLayout::Bottom, d);
    layout->AttachWidget(time, zGuiFormLayout::Right, add, d);
    time->OnShow();
    this->refTime.set(time);

    zGuiCategoryBrowser* cat = b.New<zGuiCategoryBrowser>("zguicategorybrowser", "CatBrowser");
    cat->SetDirectory("proj:export/gfxlib");
    layout->AttachForm(cat, zGuiFormLayout::Top, d);
    layout->AttachForm(cat, zGuiFormLayout::Left, d);
    layout->AttachForm(cat, zGuiFormLayout::Right, d);
    // The browser's bottom edge is attached above both Load and Append, so it ends just above the
    // button row and fills the space over it.
    layout->AttachWidget(cat, zGuiFormLayout::Bottom, load, d);
    layout->AttachWidget(cat, zGuiFormLayout::Bottom, add, d);
    cat->OnShow();
    this->refCatBrowser.set(cat);
  }
  // The layout is computed once, after all attach rules are in place.
  this->UpdateLayout(this->rect);
}

// Releases the children built by OnShow before the base class hides, so the next OnShow builds
// them again.
void zGuiGraphicsBrowserWindow::OnHide() {
  zGuiReleaseChild(this->refLoad);
  zGuiReleaseChild(this->refAppend);
  zGuiReleaseChild(this->refTime);
  zGuiReleaseChild(this->refCatBrowser);
  zGuiClientWindow::OnHide();
}

// Returns true as soon as one light belongs to a group whose render context is not among the node
// list's contexts. Lights with a group index past the end of the group list are skipped. Without a
// scene server it returns false. Without a node list, every light with a valid group counts as the
// scene's own. Example: two lights, one in the node list's context and one in another context,
// give true.
bool zGuiGraphicsBrowserWindow::SceneHasOwnLights() {
  if (!zSceneServer::HasInstance()) return false;
  zSceneServer* scene = zSceneServer::Instance();
  zNodeList* nl = zNodeList::InstanceOrNull();
  // The lights of the frame drawn last (kept until the next frame begins); only pointers are compared.
  const std::vector<zSceneServer::Group>& groups = scene->GetGroups();
  for (const zSceneServer::LightInfo& info : scene->GetLights()) {
    if (info.groupIndex >= groups.size()) continue;
    const zRenderContext* rc = groups[info.groupIndex].renderContext;
    bool fromNodeList = false;
    for (int i = 0; nl && i < nl->GetNumNodes() && !fromNodeList; i++) fromNodeList = nl->GetRenderContextAt(i) == rc;
    if (!fromNodeList) return true;
  }
  return false;
}

// Gives an empty path once the browser is gone, which makes LoadSelection do nothing.
zString zGuiGraphicsBrowserWindow::SelectedPath() const {
  zGuiCategoryBrowser* cat = this->refCatBrowser.getunsafe();
  return cat ? cat->GetSelectedPath() : zString("");
}

void zGuiGraphicsBrowserWindow::LoadSelection(bool replace) {
  const zString path = this->SelectedPath();
  if (path.IsEmpty()) return;
  zNodeList* nl = zNodeList::InstanceOrNull();
  if (!nl) {
    nl = new zNodeList;
    // Only a node list created here gets DefaultStage as its light stage; an existing list keeps
    // its own.
    nl->SetLightStage(DefaultStage);
  }
  // A scene lit by lights of its own (a game world's sun) is not lit a second time by the stage.
  const bool ownLights = SceneHasOwnLights();
  nl->SetStage(!ownLights);
  if (!nl->IsOpen()) nl->Open();
  // Replace clears the list and reloads the stage before loading the object. Append skips both and
  // keeps what is already loaded.
  if (replace) {
    nl->Clear();
    nl->LoadStage();
  }
  nl->LoadObject(path.Get());
  if (zTimeServer* ts = zTimeServer::Instance()) ts->ResetTime();
}

void zGuiGraphicsBrowserWindow::OnEvent(const zGuiEvent& event) {
  zGuiWidget* w = event.GetWidget();
  // Holds a reference to this window while the buttons are handled. If loading destroys the
  // window, the base OnEvent is not called on it.
  zRef<zGuiWidget> self(this);
  if (w) {
    const int type = event.GetType();
    if ((type == zGuiEvent::ButtonUp && w == this->refLoad.getunsafe()) ||
        (type == zGuiEvent::SelectionDblClicked && w == this->refCatBrowser.getunsafe())) {
      this->LoadSelection(true);
    } else if (type == zGuiEvent::ButtonUp && w == this->refAppend.getunsafe()) {
      this->LoadSelection(false);
    } else if (type == zGuiEvent::ButtonUp && w == this->refTime.getunsafe()) {
      if (zTimeServer* ts = zTimeServer::Instance()) ts->ResetTime();
    }
  }
  if (!self.isvalid()) return;
  zGuiClientWindow::OnEvent(event);
}
