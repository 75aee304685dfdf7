// JovarApp: construction, Open (the servers, the start-up scripts, the
// display and the subsystems, logo and cursor) and Close.
#include "jovarapp.h"

#include "anim2/zanimationserver.h"
#include "audio3/zaudioserver3.h"
#include "entity/jentitymanager.h"
#include "gfx2/zmousecursor.h"
#include "gui/zguilabel.h"
#include "gui/zguiserver.h"
#include "gui/zguiwindow.h"
#include "input/zconserver.h"
#include "input/zinputserver.h"
#include "kernel/zclass.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zremoteserver.h"
#include "kernel/zscriptserver.h"
#include "misc/zprefserver.h"
#include "particle/zparticleserver.h"
#include "resource/zresourceserver.h"
#include "scene/zsceneserver.h"
#include "shadow2/zshadowserver2.h"
#include "variable/zvariableserver.h"
#include "video/zcaptureserver.h"
#include "video/zvideoserver.h"

// Only the scene server class has a default. The script class and both scripts stay empty, so
// their getters return null and Open's assertions fail until they are set.
JovarApp::JovarApp(zKernelServer* ks)
    : kernelServer(ks),
      sceneServerClass("zsceneserver"),
      isOpen(false),
      featureSetOverride(zGfxServer2::InvalidFeatureSet),
      frameCount(0),
      lastFrameTime(0.0f) {}

JovarApp::~JovarApp() {
  if (this->IsOpen()) this->Close();
}

namespace {

// Casts whatever the kernel created at path to T without checking its class; CheckServerClass
// covers the two classes that come from settings.
template <class T>
T* NewServer(zKernelServer* ks, const char* cls, const char* path) {
  return static_cast<T*>(ks->New(cls, path));
}

}  // namespace

// A missing class and a class that is no superClass each go to z_input_error, which the header
// describes as ending the program with status 1.
void JovarApp::CheckServerClass(const char* cls, const char* superClass, const char* path) {
  zClass* cl = this->kernelServer->FindClass(cls);
  if (!cl) z_input_error("zKernelServer: Couldn't create object '%s' of class '%s'.\n", path, cls);
  if (!cl->IsA(superClass)) z_input_error("JovarApp::Open(): class '%s' is no %s\n", cls, superClass);
}

void JovarApp::CreateServers() {
  zKernelServer* ks = this->kernelServer;
  // The two classes the command line names must exist and be servers of their kind.
  this->CheckServerClass(this->scriptServerClass.Get(), "zscriptserver", "/sys/servers/script");
  this->CheckServerClass(this->sceneServerClass.Get(), "zsceneserver", "/sys/servers/scene");
  // Both checks run before any server is made, so a bad class name stops start-up with nothing
  // created.
  this->refScriptServer = NewServer<zScriptServer>(ks, this->scriptServerClass.Get(), "/sys/servers/script");
  this->refGfxServer = NewServer<zGfxServer2>(ks, "zd3d9server", "/sys/servers/gfx");
  this->refInputServer = NewServer<zInputServer>(ks, "zdi8server", "/sys/servers/input");
  this->refConServer = NewServer<zConServer>(ks, "zconserver", "/sys/servers/console");
  this->refResourceServer = NewServer<zResourceServer>(ks, "zresourceserver", "/sys/servers/resource");
  this->refSceneServer = NewServer<zSceneServer>(ks, this->sceneServerClass.Get(), "/sys/servers/scene");
  this->refVariableServer = NewServer<zVariableServer>(ks, "zvariableserver", "/sys/servers/variable");
  this->refAnimationServer = NewServer<zAnimationServer>(ks, "zanimationserver", "/sys/servers/anim");
  this->refGuiServer = NewServer<zGuiServer>(ks, "zguiserver", "/sys/servers/gui");
  this->refPrefServer = NewServer<zPrefServer>(ks, "zwin32prefserver", "/sys/servers/pref");
  this->refShadowServer = NewServer<zShadowServer2>(ks, "zshadowserver2", "/sys/servers/shadow2");
  this->refParticleServer = NewServer<zParticleServer>(ks, "zparticleserver", "/sys/servers/particle");
  this->refVideoServer = NewServer<zVideoServer>(ks, "zdshowserver", "/sys/servers/video");
  this->refCaptureServer = NewServer<zCaptureServer>(ks, "zcaptureserver", "/sys/servers/capture");
  this->refAudioServer = NewServer<zAudioServer3>(ks, "zopenalserver", "/sys/servers/audio");
  this->refEntityManager = NewServer<jEntityManager>(ks, "jentitymanager", "/sys/servers/entity");
}

// Returns true on each path that reaches its end; a scene server that fails to open goes to
// z_input_error instead of to a false return.
bool JovarApp::Open() {
  z_assert(!this->isOpen);
  z_assert(this->GetStartupScript());
  z_assert(this->GetScriptServerClass());
  z_assert(this->GetInputScript());

  this->CreateServers();

  this->refPrefServer->SetCompanyName("Tallowmere Works");
  this->refPrefServer->SetApplicationName("Jovar");
  this->refCaptureServer->SetBaseDirectory("user:Jovar/capture");

  // InvalidFeatureSet means no override, so the graphics server keeps its own choice unless one
  // was set.
  if (this->featureSetOverride != zGfxServer2::InvalidFeatureSet) {
    this->refGfxServer->SetFeatureSetOverride(this->featureSetOverride);
  }

  zFileServer2* fs = this->kernelServer->GetFileServer();
  // An empty project directory reads as null, so proj falls back to home, and to an empty assign
  // when home is unset. The assign is made before the start-up script runs.
  if (this->GetProjDir()) {
    fs->SetAssign("proj", this->projDir);
  } else {
    const char* home = fs->GetAssign("home");
    fs->SetAssign("proj", home ? home : "");
  }

  // The display mode reaches the graphics server before the scripts run and before the scene
  // server opens.
  this->refGfxServer->SetDisplayMode(this->displayMode);

  zString result;
  this->refScriptServer->RunScript(this->startupScript.Get(), result);
  // Both functions are called by name after the start-up script has run; result is reused for each
  // call and its contents are ignored.
  this->refScriptServer->RunFunction("OnStartup", result);
  this->refScriptServer->RunFunction("OnGraphicsStartup", result);

  this->refSceneServer->SetOcclusionQuery(false);
  this->refSceneServer->SetObeyLightLinks(false);
  if (!this->refSceneServer->Open()) {
    // The render path, its effects and the window come from files and
    // options: the message names what failed and why.
    const zString& why = this->refSceneServer->GetOpenError();
    // The reason follows after a space only when the scene server gave one.
    z_input_error("JovarApp::Open(): Failed to open zSceneServer!%s%s\n", why.IsEmpty() ? "" : " ", why.Get());
  }

  this->refGfxServer->RestoreGamma();

  this->refVideoServer->Open();

  this->refInputServer = NewServer<zInputServer>(this->kernelServer, "zdi8server", "/sys/servers/input");
  // The input server is opened before the input-binding script runs.
  this->refInputServer->Open();
  this->refScriptServer->RunScript(this->inputScript.Get(), result);

  this->refAudioServer->Open();

  this->refGuiServer->SetRootPath("/gui");
  // The GUI size is the configured display mode's width and height in pixels.
  this->refGuiServer->SetDisplaySize(
      vector2(float(this->displayMode.GetWidth()), float(this->displayMode.GetHeight())));
  this->refGuiServer->Open();

  this->SetupLogo();
  this->SetupMouseCursor();

  this->isOpen = true;
  return true;
}

// Clears the root pointer before NewWindow, and makes the new window the root only after the label
// has been built inside it.
void JovarApp::SetupLogo() {
  zGuiServer* gui = this->refGuiServer.get();
  gui->SetRootWindowPointer(nullptr);
  zGuiWindow* userRootWindow = gui->NewWindow("zguiwindow", true);
  z_assert(userRootWindow);
  userRootWindow->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(1.0f, 1.0f)));

  // PushCwd makes the window the parent for New, so the label is created as its child; PopCwd
  // restores the previous directory.
  this->kernelServer->PushCwd(userRootWindow);
  auto* logoLabel = static_cast<zGuiLabel*>(this->kernelServer->New("zguilabel", "jovar_logo"));
  z_assert(logoLabel);
  const vector2 s = gui->ComputeScreenSpaceBrushSize("jovar_logo");
  // The label spans the brush's screen size and ends 0.02 from the right and bottom edges. A size
  // of 0.1 by 0.05 gives the rectangle from (0.88, 0.93) to (0.98, 0.98).
  logoLabel->SetRect(rectangle(vector2(1.0f - s.x - 0.02f, 1.0f - s.y - 0.02f), vector2(0.98f, 0.98f)));
  // Using the same brush in all three states keeps the logo unchanged when pressed or highlighted.
  logoLabel->SetDefaultBrush("jovar_logo");
  logoLabel->SetPressedBrush("jovar_logo");
  logoLabel->SetHighlightBrush("jovar_logo");
  this->kernelServer->PopCwd();

  gui->SetRootWindowPointer(userRootWindow);
}

void JovarApp::SetupMouseCursor() {
  zMouseCursor cursor;
  cursor.SetFilename("textures:System/cursor.dds");
  cursor.Load();
  this->refGfxServer->SetMouseCursor(cursor);
  // Custom shows the cursor just loaded from the texture file.
  this->refGfxServer->SetCursorVisibility(zGfxServer2::Custom);
}

// Closes the subsystems that Open opened before any reference is released. The entity manager is
// released first and the script server last.
void JovarApp::Close() {
  z_assert(this->IsOpen());

  // A remote console a script opened closes while the program's log is open: the reports of the lines its
  // budgets held back go into the log.
  if (zRemoteServer* remote = this->kernelServer->GetRemoteServer()) {
    if (remote->IsOpen()) remote->Close();
  }

  this->refGuiServer->Close();
  this->refAudioServer->Close();
  this->refVideoServer->Close();
  this->refSceneServer->Close();

  // A server that died before (a script deleted it) leaves an empty reference.
  auto release = [](auto& ref) {
    if (ref.isvalid()) ref->Release();
  };
  release(this->refEntityManager);
  release(this->refAudioServer);
  release(this->refCaptureServer);
  release(this->refVideoServer);
  release(this->refParticleServer);
  release(this->refShadowServer);
  release(this->refPrefServer);
  release(this->refGuiServer);
  release(this->refAnimationServer);
  release(this->refVariableServer);
  release(this->refSceneServer);
  release(this->refResourceServer);
  release(this->refConServer);
  release(this->refInputServer);
  release(this->refGfxServer);
  release(this->refScriptServer);

  // Clearing the flag lets the destructor skip a second Close.
  this->isOpen = false;
}
