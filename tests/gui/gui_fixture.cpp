// The GUI test fixture.
#include "gui_fixture.h"

#include "common/testenv.h"
#include "gui/zguipackage.h"
#include "input/zinputevent.h"
#include "audio3/zaudioserver3.h"
#include "kernel/zclass.h"
#include "kernel/zenv.h"
#include "zopenal/zopenalserver.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"

// These modules are declared here and added to the kernel in SetUp; the audio and resource-loader
// ones only when withAudio is set.
Z_DECLARE_MODULE(zvariableserver);
Z_DECLARE_MODULE(ztclserver);
Z_DECLARE_MODULE(zinputserver);
Z_DECLARE_MODULE(zaudioserver3);
Z_DECLARE_MODULE(zsound3);
Z_DECLARE_MODULE(zsoundresource);
Z_DECLARE_MODULE(zresourceloader);

// Registers the two test classes under their kernel names with their superclasses, so ks->New and
// the gfxClass field can make them.
Z_IMPLEMENT_CLASS_NOCMDS(guitest::TestWidget, zguitestwidget, "zguiwidget")
Z_IMPLEMENT_CLASS_NOCMDS(guitest::DrawLogGfx, zguitestdrawgfx, "zd3d9server")

namespace guitest {

void DrawLogGfx::DrawText(const char* text, const vector4& color, const rectangle& rect, int flags) {
  // Each call is recorded and then forwarded, so the text is still drawn. A null text is stored as
  // an empty string.
  this->texts.push_back({text ? text : "", color, rect, flags});
  zD3D9Server::DrawText(text, color, rect, flags);
}

void DrawLogGfx::DrawLines2d(const vector2* vertexList, int numVertices, const vector4& color) {
  Lines l;
  // Vertices are copied only for a non-null list with a positive count; otherwise an empty list is
  // stored. The colour is kept and the call forwarded either way.
  if (vertexList && numVertices > 0) l.vertices.assign(vertexList, vertexList + numVertices);
  l.color = color;
  this->lines.push_back(std::move(l));
  zD3D9Server::DrawLines2d(vertexList, numVertices, color);
}

bool TestWidget::Render() {
  // A hidden widget neither runs its hook nor renders. The hook runs before the base Render, so
  // its draws come before the widget's own.
  if (!this->IsShown()) return false;
  if (this->onRender) this->onRender();
  return zGuiWidget::Render();
}

bool TestWidget::OnMouseMoved(const vector2& p) {
  this->calls.push_back("OnMouseMoved");
  // This stores the server's mouse position, not p, so tests can check what the server held when
  // the call arrived.
  this->positions.push_back(zGuiServer::Instance()->GetMousePos());
  return zGuiWidget::OnMouseMoved(p);
}

bool TestWidget::OnButtonDown(const vector2& p) {
  this->calls.push_back("OnButtonDown");
  this->positions.push_back(zGuiServer::Instance()->GetMousePos());
  const bool r = zGuiWidget::OnButtonDown(p);
  // The base handler always runs; with takeClicks set, the result is whether p lies inside the
  // widget instead of the base result.
  return this->takeClicks ? this->Inside(p) : r;
}

bool TestWidget::OnButtonUp(const vector2& p) {
  this->calls.push_back("OnButtonUp");
  return zGuiWidget::OnButtonUp(p);
}

bool TestWidget::OnRButtonDown(const vector2& p) {
  this->calls.push_back("OnRButtonDown");
  return zGuiWidget::OnRButtonDown(p);
}

bool TestWidget::OnRButtonUp(const vector2& p) {
  this->calls.push_back("OnRButtonUp");
  return zGuiWidget::OnRButtonUp(p);
}

bool TestWidget::OnKeyDown(int key) {
  this->calls.push_back("OnKeyDown");
  return zGuiWidget::OnKeyDown(key);
}

void TestWidget::OnChar(unsigned char c) {
  this->calls.push_back("OnChar");
  zGuiWidget::OnChar(c);
}

void TestWidget::OnEvent(const zGuiEvent& event) {
  // events and senders grow together, so index i of one matches index i of the other, which
  // CountEvents relies on.
  this->events.push_back(event.GetType());
  this->senders.push_back(event.GetWidget());
  if (this->onEvent) this->onEvent(event);
  if (this->unregisterOnEvent) zGuiServer::Instance()->UnregisterEventListener(this);
}

int TestWidget::CountEvents(int type, const zGuiWidget* sender) const {
  int n = 0;
  for (size_t i = 0; i < this->events.size(); i++) n += (this->events[i] == type && this->senders[i] == sender) ? 1 : 0;
  return n;
}

int TestWidget::Count(const std::string& name) const {
  int n = 0;
  // This is a prefix match: "OnButton" counts OnButtonDown and OnButtonUp calls but not
  // OnRButtonDown.
  for (const std::string& c : this->calls) n += (0 == c.compare(0, name.size(), name)) ? 1 : 0;
  return n;
}

// The base kernel gets the shader, mesh, texture and font classes with their Direct3D 9
// subclasses.
GuiTest::GuiTest()
    : GfxKernel({"zshader2", "zd3d9shader", "zmesh2", "zd3d9mesh", "ztexture2", "zd3d9texture", "zfont2",
                 "zd3d9font"}) {}

void GuiTest::SetUp() {
  // Modules and the GUI package are registered before any object is made, and the file assigns are
  // set before gui.tcl and the textures are loaded.
  Z_ADD_MODULE(this->ks, zvariableserver);
  Z_ADD_MODULE(this->ks, ztclserver);
  Z_ADD_MODULE(this->ks, zinputserver);
  this->ks->AddPackage(zgui_package);
  Z_ADD_MODULE(this->ks, zguitestwidget);
  Z_ADD_MODULE(this->ks, zguitestdrawgfx);
  const std::string data = ZGUI_TEST_DATA_DIR;
  zFileServer2* fs = zFileServer2::Instance();
  fs->SetAssign("textures", (data + "/textures").c_str());
  fs->SetAssign("sounds", (data + "/sounds").c_str());
  fs->SetAssign("scripts", (ztest::SourceDir() + "/data/scripts").c_str());
  this->timeServer = zTimeServer::Instance();
  this->timeServer->StopTime();
  // gui is still null here, so only the time server's clock is set.
  this->SetTime(1.0);
  this->tcl = static_cast<zTclServer*>(this->ks->New("ztclserver", "/sys/servers/script"));
  this->tcl->SetFailOnError(false);
  zString result;
  // A failed ASSERT returns from SetUp, leaving input, audio and gui null; TearDown checks each
  // before releasing it.
  ASSERT_TRUE(this->tcl->RunScript("scripts:gui.tcl", result)) << result.Get();
  this->input = static_cast<zInputServer*>(this->ks->New("zinputserver", "/sys/servers/input"));
  if (this->withAudio) {
    Z_ADD_MODULE(this->ks, zresourceloader);
    Z_ADD_MODULE(this->ks, zaudioserver3);
    Z_ADD_MODULE(this->ks, zsound3);
    Z_ADD_MODULE(this->ks, zsoundresource);
    zopenal_package(this->ks);
    // The window layer publishes the window handle there; the audio server wants it.
    static_cast<zEnv*>(this->ks->New("zenv", "/sys/env/hwnd"))->SetI(1);
    zAudioServer3* al = static_cast<zAudioServer3*>(this->ks->New("zopenalserver", "/sys/servers/audio"));
    ASSERT_TRUE(al->Open());
    this->audio = al;
  }
  // With openRecording false, a test calls OpenGui itself, for example with another backend or
  // size.
  if (this->openRecording) this->OpenGui(zpBackend::Recording, this->openWidth, this->openHeight);
}

void GuiTest::OpenGui(zpBackend backend, int w, int h) {
  // The display opens with gfxClass before the GUI server is made. The server gets its root path
  // and the display size in pixels before Open.
  this->Open(backend, w, h, this->gfxClass);
  this->gui = static_cast<zGuiServer*>(this->ks->New("zguiserver", "/sys/servers/gui"));
  ASSERT_NE(nullptr, this->gui);
  this->gui->SetRootPath("/gui");
  this->gui->SetDisplaySize(vector2(float(w), float(h)));
  ASSERT_TRUE(this->gui->Open());
}

void GuiTest::TearDown() {
  // Teardown runs in reverse: the GUI server, then the /gui tree, audio, input, the script and
  // variable servers, and the graphics kernel last.
  if (this->gui) {
    if (this->gui->IsOpen()) this->gui->Close();
    this->gui->Release();
    this->gui = nullptr;
  }
  if (zRoot* root = this->ks->Lookup("/gui")) root->Release();
  if (this->audio) {
    static_cast<zAudioServer3*>(this->audio)->Close();
    this->audio->Release();
    this->audio = nullptr;
  }
  if (this->input) this->input->Release();
  if (this->tcl) this->tcl->Release();
  if (zRoot* vars = this->ks->Lookup("/sys/servers/variable")) vars->Release();
  this->Close();
}

zInputEvent* GuiTest::NewEvent(int type, int device) {
  zInputEvent* e = this->input->NewEvent();
  e->SetType(type);
  e->SetDeviceId(device);
  // Linking puts the event in the input server's queue for the next Trigger; each helper flushes
  // afterwards, so every helper is one frame of input.
  this->input->LinkEvent(e);
  return e;
}

void GuiTest::Move(float x, float y) {
  zInputEvent* e = this->NewEvent(Z_INPUT_MOUSE_MOVE, Z_INPUT_DEV_MOUSE);
  // The pixel position comes from the relative one, e.g. (0.5, 0.25) on 640 x 480 gives (320,
  // 120); Press and Release set only the relative position.
  e->SetAbsPos(int(x * float(this->openWidth)), int(y * float(this->openHeight)));
  e->SetRelPos(x, y);
  this->gui->Trigger();
  this->input->FlushEvents();
}

void GuiTest::Press(int button, float x, float y) {
  zInputEvent* e = this->NewEvent(Z_INPUT_BUTTON_DOWN, Z_INPUT_DEV_MOUSE);
  e->SetButton(button);
  e->SetRelPos(x, y);
  this->gui->Trigger();
  this->input->FlushEvents();
}

void GuiTest::Release(int button, float x, float y) {
  zInputEvent* e = this->NewEvent(Z_INPUT_BUTTON_UP, Z_INPUT_DEV_MOUSE);
  e->SetButton(button);
  e->SetRelPos(x, y);
  this->gui->Trigger();
  this->input->FlushEvents();
}

void GuiTest::Click(float x, float y) {
  // Button 0 is pressed and released at the same point, in two separate triggers.
  this->Press(0, x, y);
  this->Release(0, x, y);
}

void GuiTest::KeyDown(int key) {
  zInputEvent* e = this->NewEvent(Z_INPUT_KEY_DOWN, Z_INPUT_DEV_KEYB);
  e->SetKey(key);
  this->gui->Trigger();
  this->input->FlushEvents();
}

void GuiTest::PumpWindow() {
  // The graphics server's Trigger runs first, so events posted on the window's queue reach the
  // input server before the GUI's Trigger.
  this->gfx->Trigger();
  this->gui->Trigger();
  this->input->FlushEvents();
}

void GuiTest::Idle() { this->gui->Trigger(); }

void GuiTest::SetTime(double t) {
  this->timeServer->SetTime(t);
  // gui is null while SetUp runs, so then only the time server is set.
  if (this->gui) this->gui->SetTime(t);
}

void GuiTest::RenderFrame() {
  // A failed ASSERT returns only from this helper; the calling test goes on.
  ASSERT_TRUE(this->gfx->BeginFrame());
  ASSERT_TRUE(this->gfx->BeginScene());
  this->gfx->Clear(zGfxServer2::AllBuffers, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
  this->gui->Render();
  this->gfx->EndScene();
  this->gfx->PresentScene();
  this->gfx->EndFrame();
}

zRoot* GuiTest::NewChild(zRoot* parent, const char* cls, const char* name) {
  // The parent is pushed as the current object so New makes the relative name below it, and popped
  // even when New returns null.
  this->ks->PushCwd(parent);
  zRoot* obj = this->ks->New(cls, name);
  this->ks->PopCwd();
  return obj;
}

std::string GuiTest::Tcl(const std::string& line) {
  zString result;
  // EXPECT records a failure but still returns the result text, which then holds the error.
  EXPECT_TRUE(this->tcl->Run(line.c_str(), result)) << line << ": " << result.Get();
  return result.Get();
}

void GuiWindowTest::SetUp() {
  GuiTest::SetUp();
  // Stops before using gui when the base SetUp hit a fatal failure.
  ASSERT_FALSE(HasFatalFailure());
  root = static_cast<zGuiWindow*>(NewChild(ks->Lookup("/gui"), "zguiwindow", "Root"));
  gui->SetRootWindow("Root");
  window = gui->NewWindow("zguiwindow", true);
  window->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(1.0f, 1.0f)));
}

void GuiWindowTest::AddListener() {
  listener = static_cast<TestWidget*>(NewChild(root, "zguitestwidget", "listener"));
  // Hidden, so its Render returns false at once; it only records the events it receives as
  // listener.
  listener->Hide();
  gui->RegisterEventListener(listener);
}

}  // namespace guitest
