// zGuiServer: opening and closing, input routing, windows, skins, listeners,
// tooltip requests and the system GUI switch. Drawing is in zguiserver_render.cpp.
#include "gui/zguiserver.h"

#include <algorithm>
#include <cstring>

#include "audio3/zaudioserver3.h"
#include "audio3/zsound3.h"
#include "gfx2/zfont2.h"
#include "gfx2/zfontdesc.h"
#include "gfx2/zgfxserver2.h"
#include "gfx2/zshader2.h"
#include "gui/zguidragbox.h"
#include "gui/zguiskin.h"
#include "gui/zguitooltip.h"
#include "gui/zguiwindow.h"
#include "input/zinputevent.h"
#include "input/zinputserver.h"
#include "kernel/zkernelserver.h"
#include "kernel/zscriptserver.h"
#include "resource/zresourceserver.h"
#include "tools/znodelist.h"

Z_IMPLEMENT_CLASS(zGuiServer, zguiserver, "zroot")

zGuiServer* zGuiServer::Singleton = nullptr;

// The server starts closed, with a 1024 x 768 display size, a white global colour, a tooltip
// fade-in of 0.15 and a delay of 0.2. The render-state fields start empty.
zGuiServer::zGuiServer()
    : refInputServer("/sys/servers/input"),
      refScriptServer("/sys/servers/script"),
      guiWindowClass(nullptr),
      windowCounter(0),
      isOpen(false),
      curMousePos(0.0f, 0.0f),
      time(0.0),
      globalColor(1.0f, 1.0f, 1.0f, 1.0f),
      toolTipRequested(false),
      toolTipFadeInTime(0.15),
      toolTipDelay(double(0.2f)),
      systemGuiShown(false),
      savedCursorVisibility(0),
      curTexture(nullptr),
      curColor(0.0f, 0.0f, 0.0f, 0.0f),
      curMaxNumVertices(0),
      curVertexPointer(nullptr),
      curNumVertices(0),
      curPass(0),
      displaySize(1024.0f, 768.0f),
      texelMappingRatio(1.0f) {
  // Only one server may exist. Instance relies on this pointer.
  z_assert(0 == Singleton);
  Singleton = this;
  // This is the default GUI root path. SetRootPath can replace it before Open.
  this->refGui = "/res/gui";
  // The class is cached for ReleaseDismissedWindows, which filters windows by it. The assert
  // requires the window class to be registered first.
  this->guiWindowClass = zKernelServer::Instance()->FindClass("zguiwindow");
  z_assert(this->guiWindowClass);
  this->profDrawBrush.Initialize("profGUI_DrawBush");
  this->profDrawTexture.Initialize("profGUI_DrawTexture");
  this->profDrawText.Initialize("profGUI_DrawText");
}

zGuiServer::~zGuiServer() {
  // Closing first runs the close script and releases windows and skins while the singleton still
  // points here.
  if (this->isOpen) this->Close();
  if (zShader2* shd = this->refShader.getunsafe()) {
    this->refShader.invalidate();
    shd->Release();
  }
  z_assert(Singleton);
  Singleton = nullptr;
}

zGuiServer* zGuiServer::Instance() {
  z_assert(Singleton);
  return Singleton;
}

void zGuiServer::SetRootPath(const char* path) {
  z_assert(path);
  this->refGui = path;
}

const char* zGuiServer::GetRootPath() const { return this->refGui.getname(); }

// Runs a script function by name. Any failure, including a missing script server, raises an input
// error built from errFmt and the script's message, or "Unknown error" when that message is empty.
void zGuiServer::RunProcedure(const char* name, const char* errFmt) {
  zString result;
  zScriptServer* script = this->refScriptServer.check();
  bool ok = false;
  if (script) {
    ok = script->RunFunction(name, result);
  } else {
    result = "no script server at /sys/servers/script";
  }
  if (!ok) z_input_error(errFmt, result.IsEmpty() ? "Unknown error" : result.Get());
}

bool zGuiServer::Open() {
  z_assert(!this->isOpen);
  z_assert(!this->refShader.isvalid());
  zKernelServer* ks = zKernelServer::Instance();

  // Adds two default fonts: "GuiDefault" at height 16 and "GuiSmall" at 14. The scene control
  // labels use "GuiSmall".
  this->AddSystemFont("GuiDefault", "Arial", 16, false, false, false);
  this->AddSystemFont("GuiSmall", "Arial", 14, false, false, false);

  if (!this->refGui.isvalid()) {
    // The GUI root is created with the kernel root as working object, so its path resolves from
    // the top rather than from the current object.
    ks->PushCwd(ks->GetRoot());
    ks->New("zroot", this->refGui.getname());
    ks->PopCwd();
  }
  z_assert(this->refGui.isvalid());

  // Skins live under a fixed node apart from the GUI root. Close releases that node together with
  // every skin in it.
  this->refSkins.set(ks->New("zroot", "/sys/share/rsrc/skins"));
  z_assert(this->refSkins.isvalid());

  ks->PushCwd(this->refGui.get());
  this->refSystemRootWindow.set(static_cast<zGuiWindow*>(ks->New("zguiwindow", "SystemRootWindow")));
  ks->PopCwd();
  // While the open script runs, the system root window is the current root, so windows the script
  // creates through NewWindow are placed under it.
  this->SetRootWindow("SystemRootWindow");

  // The dynamic mesh and the shader need an open display; Render makes them otherwise.
  zGfxServer2* gfx = zGfxServer2::Singleton;
  if (gfx && gfx->IsDisplayOpen()) this->ValidateDrawResources();
  // The flag is set before the script runs because NewWindow and NewSkin assert an open server.
  this->isOpen = true;

  this->RunProcedure("OnGuiServerOpen", "OnGuiServerOpenFailed: %s");

  // Afterwards the system window is hidden and no root is current. Trigger does nothing until a
  // root window is set.
  if (zGuiWindow* sys = this->refSystemRootWindow.getunsafe()) sys->Hide();
  this->SetRootWindow(nullptr);
  return true;
}

void zGuiServer::Close() {
  z_assert(this->isOpen);
  // The script runs first, while windows, skins and the shader still exist.
  this->RunProcedure("OnGuiServerClose", "OnGuiServerCloseFailed: %s");

  // The graphics browser's node list goes with the GUI that made it.
  if (zNodeList* nl = zNodeList::InstanceOrNull()) {
    if (nl->IsOpen()) nl->Close();
    delete nl;
  }

  // The root reference is cleared before the system window is released. The assert then checks
  // that the release invalidated the reference.
  this->SetRootWindow(nullptr);
  if (zGuiWindow* sys = this->refSystemRootWindow.getunsafe()) sys->Release();
  z_assert(!this->refSystemRootWindow.isvalid());

  if (zGfxServer2* gfx = zGfxServer2::Singleton) {
    // The graphics server drops its mesh, shader and font, so it holds no pointer to the shader
    // released just below.
    gfx->SetMesh(nullptr, nullptr);
    gfx->SetShader(nullptr);
    gfx->SetFont(nullptr);
  }
  if (zShader2* shd = this->refShader.getunsafe()) {
    this->refShader.invalidate();
    shd->Release();
  }

  if (zRoot* skins = this->refSkins.getunsafe()) skins->Release();
  z_assert(!this->refSkins.isvalid());
  this->isOpen = false;
}

// Creates an object of `className` under the current root window, or under the GUI root when no
// root is set. Returns null when the object is not a zGuiWindow.
zGuiWindow* zGuiServer::NewWindow(const char* className, bool visible) {
  z_assert(this->isOpen);
  z_assert(className);
  zKernelServer* ks = zKernelServer::Instance();
  zGuiWindow* root = this->refCurrentRootWindow.getunsafe();
  if (root) {
    // The old top window loses focus before the new window is brought to the front.
    if (zGuiWindow* top = root->GetTopMostWindow()) top->OnLoseFocus();
  }
  zString name;
  // Names count up and are never reused: window0, window1, and so on. A failed creation still uses
  // up its number.
  name.Format("window%d", this->windowCounter++);
  zRoot* parent = root ? static_cast<zRoot*>(root) : this->refGui.get();
  ks->PushCwd(parent);
  zRoot* obj = ks->NewNoFail(className, name.Get());
  ks->PopCwd();
  zGuiWindow* window = dynamic_cast<zGuiWindow*>(obj);
  if (!window) {
    // Not a window class: what was made is dropped again.
    if (obj) obj->Release();
    return nullptr;
  }
  if (visible) window->Show();
  if (root) root->BringToFront(window);
  return window;
}

zGuiSkin* zGuiServer::NewSkin(const char* name) {
  z_assert(this->isOpen);
  z_assert(name);
  zRoot* skins = this->refSkins.get();
  // A name already in use under the skins node raises an input error.
  if (skins->Find(name)) z_input_error("zGuiServer::NewSkin(): skin '%s' already exists!", name);
  zKernelServer* ks = zKernelServer::Instance();
  ks->PushCwd(skins);
  zGuiSkin* newSkin = static_cast<zGuiSkin*>(ks->New("zguiskin", name));
  ks->PopCwd();
  z_assert(newSkin);
  return newSkin;
}

// A null name clears the root. Otherwise the name is looked up under the GUI root, and an unknown
// name or a non-window raises an input error.
void zGuiServer::SetRootWindow(const char* name) {
  zGuiWindow* window = nullptr;
  if (name) {
    zRoot* gui = this->refGui.check();
    zRoot* child = gui ? gui->Find(name) : nullptr;
    window = dynamic_cast<zGuiWindow*>(child);
    if (!window) z_input_error("zGuiServer: window '%s' not found!", name);
  }
  this->SetRootWindowPointer(window);
}

const char* zGuiServer::GetRootWindow() const {
  zGuiWindow* w = this->refCurrentRootWindow.getunsafe();
  return w ? w->GetName() : nullptr;
}

void zGuiServer::SetRootWindowPointer(zGuiWindow* window) {
  this->refCurrentRootWindow.set(window);
  // A window that becomes root is shown if it is hidden.
  if (window && !window->IsShown()) window->Show();
}

zGuiWindow* zGuiServer::GetRootWindowPointer() const { return this->refCurrentRootWindow.getunsafe(); }

void zGuiServer::SetSkin(zGuiSkin* skin) {
  z_assert(skin);
  this->refSkin.set(skin);
}

zGuiSkin* zGuiServer::GetSkin() const { return this->refSkin.getunsafe(); }

void zGuiServer::SetSystemSkin(zGuiSkin* skin) {
  z_assert(skin);
  this->refSystemSkin.set(skin);
}

zGuiSkin* zGuiServer::GetSystemSkin() const { return this->refSystemSkin.getunsafe(); }

void zGuiServer::SetDragBox(zGuiDragBox* dragBox) { this->refDragBox.set(dragBox); }

zGuiDragBox* zGuiServer::GetDragBox() const { return this->refDragBox.getunsafe(); }

zGuiWindow* zGuiServer::GetSystemRootWindow() const { return this->refSystemRootWindow.getunsafe(); }

zGuiToolTip* zGuiServer::GetToolTip() const { return this->refToolTip.getunsafe(); }

namespace {

// Registers a font resource under `fontName`, or re-describes and unloads an existing one.
void AddFont(const char* fontName, const zFontDesc& desc) {
  // An existing font of that name gets the new description and is unloaded, so its next load uses
  // that description. Otherwise the graphics server creates the font, and a failure is only
  // logged.
  zResourceServer* rs = dynamic_cast<zResourceServer*>(zKernelServer::Instance()->Lookup("/sys/servers/resource"));
  zFont2* font = rs ? dynamic_cast<zFont2*>(rs->FindResource(fontName, zResource::Font)) : nullptr;
  if (font) {
    font->SetFontDesc(desc);
    if (font->IsLoaded()) font->Unload();
    return;
  }
  zGfxServer2* gfx = zGfxServer2::Singleton;
  if (!gfx || !gfx->NewFont(fontName, desc)) z_printf("zGuiServer: could not create font '%s'\n", fontName);
}

zFontDesc MakeFontDesc(const char* typeFace, int height, bool bold, bool italic, bool underline) {
  zFontDesc desc;
  desc.SetTypeFace(typeFace);
  desc.SetHeight(height);
  desc.SetWeight(bold ? zFontDesc::Bold : zFontDesc::Normal);
  desc.SetItalic(italic);
  desc.SetUnderline(underline);
  desc.SetAntiAliased(true);
  return desc;
}

}  // namespace

// Measures text by swapping the named font into the graphics server, then restoring the previous
// font. An unknown font, no graphics server, or null text gives 0 x 0.
vector2 zGuiServer::GetTextExtent(const char* fontName, const char* text) {
  zResourceServer* rs = dynamic_cast<zResourceServer*>(zKernelServer::Instance()->Lookup("/sys/servers/resource"));
  zFont2* font = rs && fontName ? dynamic_cast<zFont2*>(rs->FindResource(fontName, zResource::Font)) : nullptr;
  zGfxServer2* gfx = zGfxServer2::Singleton;
  if (!font || !gfx || !text) return vector2(0.0f, 0.0f);
  zFont2* saved = gfx->GetFont();
  gfx->SetFont(font);
  const vector2 extent = gfx->GetTextExtent(text);
  gfx->SetFont(saved);
  return extent;
}

void zGuiServer::AddSystemFont(const char* fontName, const char* typeFace, int height, bool bold, bool italic,
                               bool underline) {
  z_assert(fontName && typeFace);
  AddFont(fontName, MakeFontDesc(typeFace, height, bold, italic, underline));
}

void zGuiServer::AddCustomFont(const char* fontName, const char* fontFile, const char* typeFace, int height,
                               bool bold, bool italic, bool underline) {
  z_assert(fontName && fontFile && typeFace);
  zFontDesc desc = MakeFontDesc(typeFace, height, bold, italic, underline);
  desc.SetFilename(fontFile);
  AddFont(fontName, desc);
}

// A modal top window counts as covering the whole screen. Otherwise only shown direct children of
// the root that contain the last stored mouse position count.
bool zGuiServer::IsMouseOverGui() {
  zGuiWindow* root = this->refCurrentRootWindow.getunsafe();
  if (!root) return false;
  zGuiWindow* top = root->GetTopMostWindow();
  if (top && top->IsModal()) return true;
  for (zRoot* r = root->GetHead(); r; r = r->GetSucc()) {
    zGuiWidget* w = dynamic_cast<zGuiWidget*>(r);
    if (w && w->IsShown() && w->Inside(this->curMousePos)) return true;
  }
  return false;
}

// Runs `cmd` with the widget as working object, so relative names resolve from it, and discards
// the script's result. Returns false only for a null or empty command, and true even when no
// script server exists.
bool zGuiServer::RunCommand(zGuiWidget* who, const char* cmd) {
  z_assert(who);
  if (!cmd || !cmd[0]) return false;
  zScriptServer* script = this->refScriptServer.check();
  if (!script) {
    z_printf("zGuiServer: no script server for '%s'\n", cmd);
    return true;
  }
  zKernelServer* ks = zKernelServer::Instance();
  ks->PushCwd(who);
  zString result;
  script->Run(cmd, result);
  ks->PopCwd();
  return true;
}

// A widget that is already listed is not added twice.
void zGuiServer::RegisterEventListener(zGuiWidget* widget) {
  z_assert(widget);
  for (auto& ref : this->eventListeners) {
    if (ref->getunsafe() == widget) return;
  }
  auto ref = std::make_unique<zRef<zGuiWidget>>();
  ref->set(widget);
  this->eventListeners.push_back(std::move(ref));
}

void zGuiServer::UnregisterEventListener(zGuiWidget* widget) {
  // This only invalidates the entry. Trigger erases invalid entries later, which keeps indices
  // stable during PutEvent.
  for (auto& ref : this->eventListeners) {
    if (ref->isvalid() && ref->getunsafe() == widget) {
      ref->invalidate();
      return;
    }
  }
}

void zGuiServer::PutEvent(const zGuiEvent& event) {
  // Entries are only invalidated, never erased, while events are delivered,
  // so indices stay put even when a listener unregisters or dies meanwhile.
  const size_t num = this->eventListeners.size();
  for (size_t i = 0; i < num && i < this->eventListeners.size(); i++) {
    zGuiWidget* listener = this->eventListeners[i]->getunsafe();
    if (listener) listener->OnEvent(event);
  }
}

// Looks for a child named "Tooltip" under the GUI root. Once found, it is kept and hidden until a
// tooltip is requested.
void zGuiServer::FindToolTip() {
  if (this->refToolTip.isvalid()) return;
  zRoot* gui = this->refGui.check();
  zGuiToolTip* tip = gui ? dynamic_cast<zGuiToolTip*>(gui->Find("Tooltip")) : nullptr;
  if (tip) {
    this->refToolTip.set(tip);
    tip->Hide();
  }
}

// Marks a request and sets text and colour only when the text differs, so a colour change alone is
// ignored. Without a tooltip yet, this call only looks it up, and the tooltip appears on the next
// request.
void zGuiServer::ShowToolTip(const char* text, const vector4& color) {
  z_assert(text);
  this->toolTipRequested = true;
  if (zGuiToolTip* tip = this->refToolTip.getunsafe()) {
    if (0 != std::strcmp(tip->GetText(), text)) {
      tip->SetColor(color);
      tip->SetText(text);
    }
    if (!tip->IsShown()) tip->Show();
  } else {
    this->FindToolTip();
  }
}

void zGuiServer::ToggleSystemGui() {
  zGfxServer2* gfxServer = zGfxServer2::Singleton;
  z_assert(gfxServer);
  if (!this->systemGuiShown) {
    // On entering, the user skin, root window and cursor visibility are saved, then the system
    // ones are set. Leaving restores the three saved values. SetSkin asserts, so the skin switched
    // to must exist.
    this->refUserSkin.set(this->refSkin.getunsafe());
    this->refUserRootWindow.set(this->refCurrentRootWindow.getunsafe());
    this->savedCursorVisibility = gfxServer->GetCursorVisibility();
    gfxServer->SetCursorVisibility(zGfxServer2::System);
    this->SetSkin(this->refSystemSkin.getunsafe());
    this->SetRootWindowPointer(this->refSystemRootWindow.getunsafe());
    this->systemGuiShown = true;
  } else {
    gfxServer->SetCursorVisibility(zGfxServer2::CursorVisibility(this->savedCursorVisibility));
    this->SetSkin(this->refUserSkin.getunsafe());
    this->SetRootWindowPointer(this->refUserRootWindow.getunsafe());
    this->systemGuiShown = false;
  }
}

void zGuiServer::PlaySound(const char* name) {
  zGuiSkin* skin = this->refSkin.getunsafe();
  zAudioServer3* audio = dynamic_cast<zAudioServer3*>(zKernelServer::Instance()->Lookup("/sys/servers/audio"));
  // Nothing plays without a skin, an audio server or a sound of that name.
  if (!skin || !audio) return;
  if (zSound3* sound = skin->GetSound(name)) audio->StartSound(sound);
}

bool zGuiServer::BrushExists(const char* name) {
  zGuiSkin* skin = this->refSkin.getunsafe();
  return skin && name && skin->FindBrush(name);
}

// True when either the current skin or the other skin has the brush. The other skin is the user
// skin while the system GUI is shown, and the system skin otherwise.
bool zGuiServer::CanResolveBrush(const char* name) {
  if (!name) return false;
  if (this->BrushExists(name)) return true;
  zGuiSkin* other = this->systemGuiShown ? this->refUserSkin.getunsafe() : this->refSystemSkin.getunsafe();
  return other && other->FindBrush(name);
}

// Moves r back on screen while keeping its size. For example, x from -0.1 to 0.3 becomes 0 to 0.4,
// and 0.8 to 1.2 becomes 0.6 to 1.0. The low edge is tested first, so a rectangle wider than 1
// ends up starting at 0.
void zGuiServer::ClampRectToScreen(rectangle& r) {
  if (r.corner0.x < 0.0f) {
    const float w = r.Width();
    r.corner0.x = 0.0f;
    r.corner1.x = w;
  } else if (r.corner1.x > 1.0f) {
    const float w = r.Width();
    r.corner1.x = 1.0f;
    r.corner0.x = 1.0f - w;
  }
  if (r.corner0.y < 0.0f) {
    const float h = r.Height();
    r.corner0.y = 0.0f;
    r.corner1.y = h;
  } else if (r.corner1.y > 1.0f) {
    const float h = r.Height();
    r.corner1.y = 1.0f;
    r.corner0.y = 1.0f - h;
  }
}

void zGuiServer::ReleaseDismissedWindows() {
  // Gather first: hiding a window can release its siblings, so the walk
  // must not hold a sibling pointer across a hide.
  zGuiWindow* root = this->refCurrentRootWindow.getunsafe();
  if (!root) return;
  std::vector<std::unique_ptr<zRef<zGuiWindow>>> dismissed;
  for (zRoot* r = root->GetHead(); r; r = r->GetSucc()) {
    zGuiWindow* w = dynamic_cast<zGuiWindow*>(r);
    // Only direct children of the root that are windows marked dismissed are gathered. The
    // references let the loop below see whether a window has died.
    if (w && w->IsA(this->guiWindowClass) && w->IsDismissed()) {
      dismissed.push_back(std::make_unique<zRef<zGuiWindow>>(w));
    }
  }
  for (auto& ref : dismissed) {
    if (zGuiWindow* w = ref->getunsafe()) {
      if (w->IsShown()) w->Hide();
    }
    // Hiding may have released it already.
    if (zGuiWindow* w = ref->getunsafe()) {
      // The reference is cleared before the release, so it never holds the released window.
      ref->invalidate();
      w->Release();
    }
  }
}

void zGuiServer::Trigger() {
  z_assert(this->guiWindowClass);
  // Does nothing while no root window is current.
  if (!this->refCurrentRootWindow.isvalid()) return;

  this->ReleaseDismissedWindows();
  // Entries left invalid by UnregisterEventListener or by dead widgets are erased here, outside
  // event delivery.
  this->eventListeners.erase(std::remove_if(this->eventListeners.begin(), this->eventListeners.end(),
                                            [](const std::unique_ptr<zRef<zGuiWidget>>& r) { return !r->isvalid(); }),
                             this->eventListeners.end());

  zInputServer* input = this->refInputServer.check();
  if (input) {
    for (zInputEvent* e = input->FirstEvent(); e; e = input->NextEvent(e)) {
      // A handler may have removed the root window (a close command, say).
      zGuiWindow* root = this->refCurrentRootWindow.getunsafe();
      if (!root) break;
      // The tooltip and drag box are fetched again after each root call, because handlers may
      // release them.
      zGuiToolTip* tip = this->refToolTip.getunsafe();
      zGuiDragBox* box = this->refDragBox.getunsafe();
      if (e->GetDeviceId() == Z_INPUT_DEV_MOUSE) {
        const int type = e->GetType();
        // Other mouse event types are skipped and do not update the stored position.
        if (type != Z_INPUT_MOUSE_MOVE && type != Z_INPUT_BUTTON_DOWN && type != Z_INPUT_BUTTON_UP) continue;
        // The event's relative coordinates are stored, so IsMouseOverGui tests the latest
        // position.
        this->curMousePos = vector2(e->GetRelX(), e->GetRelY());
        const vector2 pos = this->curMousePos;
        if (type == Z_INPUT_MOUSE_MOVE) {
          root->OnMouseMoved(pos);
          if ((tip = this->refToolTip.getunsafe())) tip->OnMouseMoved(pos);
          if ((box = this->refDragBox.getunsafe())) box->OnMouseMoved(pos);
        } else if (type == Z_INPUT_BUTTON_DOWN) {
          if (e->GetButton() == 0) {
            root->OnButtonDown(pos);
            // The drag box gets a left press only when the mouse is not over the GUI, so clicks on
            // windows reach it only as releases. Right presses always reach it.
            if ((box = this->refDragBox.getunsafe()) && !this->IsMouseOverGui()) box->OnButtonDown(pos);
          } else if (e->GetButton() == 1) {
            root->OnRButtonDown(pos);
            if ((box = this->refDragBox.getunsafe())) box->OnRButtonDown(pos);
          }
        } else {
          if (e->GetButton() == 0) {
            root->OnButtonUp(pos);
            if ((box = this->refDragBox.getunsafe())) box->OnButtonUp(pos);
          } else if (e->GetButton() == 1) {
            root->OnRButtonUp(pos);
            if ((box = this->refDragBox.getunsafe())) box->OnRButtonUp(pos);
          }
        }
      } else if (e->GetDeviceId() == Z_INPUT_DEV_KEYB) {
        switch (e->GetType()) {
          case Z_INPUT_KEY_DOWN: root->OnKeyDown(e->GetKey()); break;
          case Z_INPUT_KEY_UP: root->OnKeyUp(e->GetKey()); break;
          // The character is passed as an unsigned char, so values above 127 do not turn negative.
          case Z_INPUT_KEY_CHAR: root->OnChar(static_cast<unsigned char>(e->GetChar())); break;
          default: break;
        }
      }
    }
  }
  // The root's per-frame update runs after all input, even when no input server exists.
  if (zGuiWindow* root = this->refCurrentRootWindow.getunsafe()) root->OnFrame();
}
