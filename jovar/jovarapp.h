/*
  JovarApp: the application object. The start-up (jovarmain.h) configures
  it, then Open creates the sixteen servers by class name, runs the start-up
  scripts and opens the display and the subsystems; Run is the frame loop;
  Close shuts the subsystems and releases the servers, entity manager first.

      JovarApp app(kernelServer);
      app.SetDisplayMode(mode);
      app.SetScriptServerClass("ztclserver");
      app.SetStartupScript("home:bin/startup.tcl");
      app.SetInputScript("home:bin/stdinput.tcl");
      if (app.Open()) { app.Run(); app.Close(); }

  The frame loop triggers the time server once per frame before it reads the
  time, so a clock locked to fixed steps advances; the world script runs on
  the first frame, marked by a flag (not by a previous time of 0).

  A signal that asks the program to end (the start-up hands SIGTERM, SIGINT
  and SIGHUP to RequestQuitBySignal) ends the frame loop at its next frame,
  as the quit key does: the loop logs "JovarApp::Run(): <signal> received,
  quitting" and returns, and Close shuts everything down as after a quit.
*/
#pragma once

#include "gfx2/zdisplaymode2.h"
#include "gfx2/zgfxserver2.h"
#include "kernel/zref.h"
#include "util/zstring.h"

class zKernelServer;
class zRoot;
class zScriptServer;
class zInputServer;
class zConServer;
class zResourceServer;
class zSceneServer;
class zVariableServer;
class zAnimationServer;
class zParticleServer;
class zGuiServer;
class zShadowServer2;
class zVideoServer;
class zCaptureServer;
class zAudioServer3;
class zPrefServer;
class jEntityManager;

class JovarApp {
 public:
  // The script run on the first frame of Run.
  static const char* const WorldScript;

  // Closed, with the defaults (scene server class "zsceneserver", no feature-set override).
  explicit JovarApp(zKernelServer* kernelServer);
  // Closes the application when it is still open.
  virtual ~JovarApp();
  JovarApp(const JovarApp&) = delete;
  JovarApp& operator=(const JovarApp&) = delete;

  // Creates and opens the servers and runs the start-up scripts; true on success.
  bool Open();
  // The frame loop, until the window closes, a script asks to quit or a quit signal came.
  void Run();
  // Asks the frame loop to end at its next frame (the first signal counts; 0 is none). Only
  // stores the number, so a signal handler may call it.
  static void RequestQuitBySignal(int signal);
  // Shuts the subsystems down and releases the servers (asserts an open application).
  void Close();
  // True between Open and Close.
  bool IsOpen() const { return this->isOpen; }
  // Frames run by the last Run.
  int GetFrameCount() const { return this->frameCount; }
  // Frame time of the last frame Run triggered.
  float GetLastFrameTime() const { return this->lastFrameTime; }

  // Project directory for the assign "proj" (empty: the value of "home").
  void SetProjDir(const char* dir) { this->projDir = dir; }
  const char* GetProjDir() const { return Get(this->projDir); }
  // Class of the scene server.
  void SetSceneServerClass(const char* cls) { this->sceneServerClass = cls; }
  const char* GetSceneServerClass() const { return Get(this->sceneServerClass); }
  // Class of the script server.
  void SetScriptServerClass(const char* cls) { this->scriptServerClass = cls; }
  const char* GetScriptServerClass() const { return Get(this->scriptServerClass); }
  // The start-up script.
  void SetStartupScript(const char* name) { this->startupScript = name; }
  const char* GetStartupScript() const { return Get(this->startupScript); }
  // The input-binding script.
  void SetInputScript(const char* name) { this->inputScript = name; }
  const char* GetInputScript() const { return Get(this->inputScript); }
  // The display mode handed to the graphics server.
  void SetDisplayMode(const zDisplayMode2& mode) { this->displayMode = mode; }
  const zDisplayMode2& GetDisplayMode() const { return this->displayMode; }
  // Forced feature set (InvalidFeatureSet: none).
  void SetFeatureSetOverride(zGfxServer2::FeatureSet f) { this->featureSetOverride = f; }
  zGfxServer2::FeatureSet GetFeatureSetOverride() const { return this->featureSetOverride; }

 private:
  // Null for an empty text.
  static const char* Get(const zString& s) { return s.IsEmpty() ? nullptr : s.Get(); }
  // Ends the program (status 1) unless the class exists and derives from superClass.
  void CheckServerClass(const char* cls, const char* superClass, const char* path);
  // Creates the sixteen servers in order.
  void CreateServers();
  // The logo label in the bottom-right corner of a new root window.
  void SetupLogo();
  // The custom mouse cursor.
  void SetupMouseCursor();

  zKernelServer* kernelServer;
  zRef<zPrefServer> refPrefServer;
  zRef<zScriptServer> refScriptServer;
  zRef<zGfxServer2> refGfxServer;
  zRef<zInputServer> refInputServer;
  zRef<zConServer> refConServer;
  zRef<zResourceServer> refResourceServer;
  zRef<zSceneServer> refSceneServer;
  zRef<zVariableServer> refVariableServer;
  zRef<zAnimationServer> refAnimationServer;
  zRef<zParticleServer> refParticleServer;
  zRef<zGuiServer> refGuiServer;
  zRef<zShadowServer2> refShadowServer;
  zRef<zVideoServer> refVideoServer;
  zRef<zCaptureServer> refCaptureServer;
  zRef<zAudioServer3> refAudioServer;
  zRef<jEntityManager> refEntityManager;
  zRef<zRoot> refEntityInputServer;
  zString projDir;
  zString sceneServerClass;
  zString scriptServerClass;
  zString startupScript;
  zString inputScript;
  bool isOpen;
  zDisplayMode2 displayMode;
  zGfxServer2::FeatureSet featureSetOverride;
  int frameCount;
  float lastFrameTime;
};
