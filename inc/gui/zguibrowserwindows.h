/*
  Two browsing tool windows of the system GUI (zGuiClientWindow subclasses
  without script commands, opened from the dock or with newwindow):

  zGuiTexBrowserWindow ("zguitexbrowserwindow", title "Texture Browser (i /
  n)") steps with "Prev" and "Next" through the children of the resource
  server's texture pool "/sys/share/rsrc/tex", showing each texture in a
  texture view and describing it (file or name, usage flags, type, format,
  size, mip levels, memory) in a text view whose tab-separated columns line
  up. The window keeps its rectangle (0, 0)-(0.4, 0.6): a value wider than
  the text view goes on in the value column of the next lines (wrapped
  afresh when the window is resized), and the view's scroll bar reaches the
  lines below its bottom. The texture keeps
  its proportions in the view; one that is not loaded (a render target or a
  dynamic texture not made yet) is described but not drawn. Each showing steps forward once, so a window shown again shows the
  texture after the one it showed last.

  zGuiGraphicsBrowserWindow ("zguigraphicsbrowserwindow", title "Graphics
  Object Browser") lists the object files below "proj:export/gfxlib" by
  category. "Load" (or a double click) clears the node list, loads its light
  stage and the chosen object; "Append" adds the object beside those
  loaded; both reset the time, and "Reset Time" only resets it. The first
  "Load" or "Append" creates and opens the node list (tools/znodelist.h)
  with the light stage "home:bin/stdlight.tcl"; the render server draws
  what it holds and the GUI server's Close deletes it. The stage lights
  only a scene without lights of its own: where the frame drawn last had a
  light that the node list did not bring (a game world's sun), "Load" and
  "Append" load no stage, so the objects are lit like the world around them
  and the world is not lit twice.
*/
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "gfx2/ztexture2.h"
#include "gui/zguibutton.h"
#include "gui/zguicategorybrowser.h"
#include "gui/zguiclientwindow.h"
#include "gui/zguislideshow.h"
#include "gui/zguitextview.h"
#include "kernel/zautoref.h"
#include "kernel/zref.h"
#include "mathlib/vector4.h"
#include "util/zstring.h"

class zGuiTexBrowserWindow : public zGuiClientWindow {
 public:
  zGuiTexBrowserWindow();
  ~zGuiTexBrowserWindow() override;
  // "Prev", "Next", "InfoField" and "TexView"; rectangle (0, 0)-(0.4, 0.6); one step forward.
  void OnShow() override;
  // Releases the children, then the client window behaviour.
  void OnHide() override;
  // "Prev" and "Next" step backward and forward.
  void OnEvent(const zGuiEvent& event) override;
  // Lays out the children; wraps the description again when the info field's width changed.
  void UpdateLayout(const rectangle& r) override;
  // The previous or next texture of the pool (the first without a current one); nothing at either end.
  void Step(bool forward);
  // The folder whose children are stepped through ("/sys/share/rsrc/tex"; tests point it elsewhere).
  void SetTexturePool(const char* path) { this->refTexPool.set(path); }
  // The texture shown, or null.
  zRoot* GetCurrentTexture() const { return this->refCurrent.getunsafe(); }
  // The description lines of a texture resource, as the info field shows them.
  static void Describe(zRoot* tex, zGuiTextView* view);
  // The name of a pixel format number.
  static const char* FormatName(int format);
  // Wraps the value of each line of a tab-columned view that is wider than the view into the value column of
  // the lines below it (at spaces where it has them).
  static void WrapWideLines(zGuiTextView* view);
  // The children while shown, else null.
  zGuiButton* GetPrevButton() const { return this->refPrev.getunsafe(); }
  zGuiButton* GetNextButton() const { return this->refNext.getunsafe(); }
  zGuiTextView* GetInfoField() const { return this->refInfo.getunsafe(); }
  zGuiTextureView* GetTextureView() const { return this->refTexView.getunsafe(); }

 private:
  // Title, info field and view for the current texture.
  void UpdateView();
  // Fills the info field with the description, its wide values wrapped to the field's width.
  void WrapDescription();

  zRef<zGuiButton> refPrev;
  zRef<zGuiButton> refNext;
  zRef<zGuiTextView> refInfo;
  zRef<zGuiTextureView> refTexView;
  zDynAutoRef<zRoot> refTexPool;
  zRef<zRoot> refCurrent;
  // The description of the current texture, unwrapped, and the info field width it was last wrapped for.
  std::vector<std::pair<std::string, vector4>> description;
  float wrappedWidth = -1.0f;
};

class zGuiGraphicsBrowserWindow : public zGuiClientWindow {
 public:
  // The light stage the node list gets when this window creates it.
  static constexpr const char* DefaultStage = "home:bin/stdlight.tcl";
  zGuiGraphicsBrowserWindow();
  // True when the frame drawn last had a light that the node list did not bring.
  static bool SceneHasOwnLights();
  ~zGuiGraphicsBrowserWindow() override;
  // "LoadButton", "addButton", "TimeButton" and "CatBrowser" (fatal assertion "skin" without a skin).
  void OnShow() override;
  // Releases the children, then the client window behaviour.
  void OnHide() override;
  // "Load", "Append", "Reset Time" and the browser's double click.
  void OnEvent(const zGuiEvent& event) override;
  // The children while shown, else null.
  zGuiCategoryBrowser* GetCategoryBrowser() const { return this->refCatBrowser.getunsafe(); }
  zGuiTextButton* GetLoadButton() const { return this->refLoad.getunsafe(); }
  zGuiTextButton* GetAppendButton() const { return this->refAppend.getunsafe(); }
  zGuiTextButton* GetTimeButton() const { return this->refTime.getunsafe(); }

 private:
  // The selected object file (empty without a selection).
  zString SelectedPath() const;
  // Loads the selection, replacing what is loaded when `replace`; nothing without a selection.
  void LoadSelection(bool replace);

  zRef<zGuiCategoryBrowser> refCatBrowser;
  zRef<zGuiTextButton> refLoad;
  zRef<zGuiTextButton> refAppend;
  zRef<zGuiTextButton> refTime;
};

// Class-inits and factories.
bool zguitexbrowserwindow_init(zClass* cl, zKernelServer* kernelServer);
void* zguitexbrowserwindow_new();
bool zguigraphicsbrowserwindow_init(zClass* cl, zKernelServer* kernelServer);
void* zguigraphicsbrowserwindow_new();
