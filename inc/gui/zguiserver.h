/*
  zGuiServer: the singleton that owns the GUI (script class "zguiserver",
  superclass "zroot"; created by the application at /sys/servers/gui).

  It holds the GUI root object under which all windows live ("/res/gui" by
  default, "/gui" in the application), the current root window (the window
  tree that receives input and is drawn), the current and the system skin,
  the tooltip, the optional drag box, the event listeners, the GUI time and
  the quad batch the widgets draw through.

      zGuiServer* gui = (zGuiServer*)ks->New("zguiserver", "/sys/servers/gui");
      gui->SetRootPath("/gui");
      gui->SetDisplaySize(vector2(1024, 768));
      gui->Open();                     // runs the script procedure OnGuiServerOpen
      ...                              // every frame:
      gui->SetTime(t);
      gui->Trigger();                  // entity input server: routes the frame's input events
      gui->Render();                   // render path GUI pass: draws the root window's tree
      ...
      gui->Close();                    // runs OnGuiServerClose

  Input: Trigger first releases dismissed windows, then routes the input
  server's events of the frame: window mouse moves, left and right buttons
  (the position is set before the handlers run; the middle button, the
  wheel and double clicks are ignored) and the keyboard go to the root
  window; mouse events also reach the tooltip and the drag box. Then every
  widget's OnFrame runs.

  Drawing (zguiserver_render.cpp): Render walks the root window's tree once
  per pass of "shaders:gui.fx"; widgets call DrawBrush, DrawTexture and
  DrawText, which batch textured quads into one shared dynamic mesh and
  flush only when the texture or colour changes, the buffer is full or a
  text is drawn. At the end of Render the current skin unloads the brush
  textures nobody drew.

  Screen units: rectangles are in units of the display, (0, 0) top left,
  (1, 1) bottom right, y down. Main thread only.
*/
#pragma once

#include <memory>
#include <vector>

#include "gfx2/zdynamicmesh.h"
#include "gfx2/zprofiler.h"
#include "gui/zguievent.h"
#include "kernel/zautoref.h"
#include "kernel/zref.h"
#include "kernel/zroot.h"
#include "mathlib/matrix44.h"
#include "mathlib/rectangle.h"
#include "mathlib/vector2.h"
#include "mathlib/vector4.h"
#include "util/zstring.h"

class zGuiBrush;
class zGuiDragBox;
class zGuiSkin;
class zGuiToolTip;
class zGuiWidget;
class zGuiWindow;
class zInputServer;
class zScriptServer;
class zShader2;
class zTexture2;

class zGuiServer : public zRoot {
 public:
  // Closed, root path "/res/gui", display 1024 x 768 (asserts "0 == Singleton" and the "zguiwindow" class).
  zGuiServer();
  // Closes the server when open and clears the singleton.
  ~zGuiServer() override;
  // The singleton (fatal assertion "Singleton" when there is none).
  static zGuiServer* Instance();
  // The singleton or null.
  static zGuiServer* InstanceOrNull() { return Singleton; }

  // ---- virtual operations ----

  // Once per frame: releases dismissed windows, routes the input server's events, runs OnFrame of the root window.
  virtual void Trigger();
  // Draws the root window's tree, the tooltip and the drag box once per pass of the GUI shader.
  virtual void Render();

  // ---- operations ----

  // Sets the path of the GUI root object (asserts a path).
  void SetRootPath(const char* path);
  // The path of the GUI root object.
  const char* GetRootPath() const;
  // Makes the fonts, the GUI root, the skins root and the system root window, runs "OnGuiServerOpen"; true.
  bool Open();
  // Runs "OnGuiServerClose", releases the system root window, the shader and the skins.
  void Close();
  // True between Open and Close.
  bool IsOpen() const { return this->isOpen; }
  // Sets the GUI time (seconds; double clicks, blinking).
  void SetTime(double t) { this->time = t; }
  // The GUI time.
  double GetTime() const { return this->time; }
  // Sets the display size in pixels (brush sizes on screen).
  void SetDisplaySize(const vector2& s) { this->displaySize = s; }
  // The display size in pixels.
  const vector2& GetDisplaySize() const { return this->displaySize; }
  // The last mouse position seen by Trigger (screen units).
  const vector2& GetMousePos() const { return this->curMousePos; }
  // Sets the colour every drawn quad is multiplied by.
  void SetGlobalColor(const vector4& c) { this->globalColor = c; }
  // The global colour.
  const vector4& GetGlobalColor() const { return this->globalColor; }
  // The texel mapping ratio (1.0).
  float GetTexelMappingRatio() const { return this->texelMappingRatio; }
  // How long the mouse must rest on a widget before its tooltip shows.
  double GetToolTipDelay() const { return this->toolTipDelay; }
  // The tooltip's fade-in time.
  double GetToolTipFadeInTime() const { return this->toolTipFadeInTime; }

  // A window of `className` named "window<n>" under the root window (or the GUI root), shown when `visible`; null on failure.
  zGuiWindow* NewWindow(const char* className, bool visible);
  // A new skin under the skins root (fatal error when the name exists).
  zGuiSkin* NewSkin(const char* name);
  // The GUI root's child of that name becomes the root window (null: none; fatal error when absent).
  void SetRootWindow(const char* name);
  // The root window's name, or null.
  const char* GetRootWindow() const;
  // Sets the root window (null: none) and shows it when hidden.
  void SetRootWindowPointer(zGuiWindow* window);
  // The root window or null.
  zGuiWindow* GetRootWindowPointer() const;
  // Sets the current skin (fatal assertion "skin" on null).
  void SetSkin(zGuiSkin* skin);
  // The current skin or null.
  zGuiSkin* GetSkin() const;
  // Sets the system skin (asserts a skin).
  void SetSystemSkin(zGuiSkin* skin);
  // The system skin or null.
  zGuiSkin* GetSystemSkin() const;
  // Sets the drag box (null: none).
  void SetDragBox(zGuiDragBox* dragBox);
  // The drag box or null.
  zGuiDragBox* GetDragBox() const;
  // The system root window or null.
  zGuiWindow* GetSystemRootWindow() const;
  // The tooltip once found, or null.
  zGuiToolTip* GetToolTip() const;
  // True while the system GUI is shown.
  bool IsSystemGuiShown() const { return this->systemGuiShown; }

  // Registers (or re-describes and unloads) a font resource of a system typeface (asserts the names).
  void AddSystemFont(const char* fontName, const char* typeFace, int height, bool bold, bool italic, bool underline);
  // Registers (or re-describes and unloads) a font resource from a font file (asserts the names).
  void AddCustomFont(const char* fontName, const char* fontFile, const char* typeFace, int height, bool bold,
                     bool italic, bool underline);

  // The size (screen units) of `text` drawn in the registered font `fontName`; zero for an unknown font.
  vector2 GetTextExtent(const char* fontName, const char* text);

  // True when the mouse is over a shown child of the root window, or a modal window is up.
  bool IsMouseOverGui();
  // Runs `cmd` through the script server with `who` as current object; false for an empty command.
  bool RunCommand(zGuiWidget* who, const char* cmd);
  // Adds a listener unless it is in the list already.
  void RegisterEventListener(zGuiWidget* widget);
  // Drops the listener's first entry (erased from the list at the next Trigger).
  void UnregisterEventListener(zGuiWidget* widget);
  // Hands the event to every valid listener (those present when the call began).
  void PutEvent(const zGuiEvent& event);
  // The number of entries in the listener list (invalid ones included until the next Trigger).
  int GetNumEventListeners() const { return int(this->eventListeners.size()); }
  // Requests the tooltip with that text for this frame (asserts a text).
  void ShowToolTip(const char* text, const vector4& color);
  // Switches between the user GUI (skin, root window) and the system GUI, and the cursor visibility.
  void ToggleSystemGui();
  // Starts the current skin's sound of that name; nothing when there is none.
  void PlaySound(const char* name);
  // True when the current skin has a brush of that name.
  bool BrushExists(const char* name);
  // True when a brush of that name resolves: the current skin has it or, as the brush loader falls back, the
  // other GUI's skin (the system skin while the user GUI is shown, the user's skin while the system GUI is).
  bool CanResolveBrush(const char* name);
  // Moves a rectangle onto the screen keeping its size.
  static void ClampRectToScreen(rectangle& r);

  // ---- drawing (zguiserver_render.cpp) ----

  // Draws the brush's skin entry over the screen rectangle; nothing for a brush without a name.
  void DrawBrush(const rectangle& r, zGuiBrush& brush);
  // Queues one textured quad (asserts a texture), flushing when texture or colour change or the buffer is full.
  void DrawTexture(const rectangle& r, const rectangle& uvRect, const vector4& color, zTexture2* tex);
  // Flushes the quads, then draws the text with the current font (alpha times the global alpha).
  void DrawText(const char* text, const vector4& color, const rectangle& r, int flags);
  // Draws the quads so far and opens the graphics server's line bracket (widgets that draw 2D lines).
  void BeginLines();
  // Closes the line bracket and begins the GUI shader's pass again for the quads that follow.
  void EndLines();
  // The on-screen size of a brush in screen units (fatal assertion when it does not resolve).
  vector2 ComputeScreenSpaceBrushSize(const char* brushName);

  // The shared mesh the quads are written into (null before the first Render).
  zMesh2* GetDrawMesh() const { return this->dynMesh.GetMesh(); }
  // The GUI shader (null before the first Render).
  zShader2* GetShader() const;

  static zGuiServer* Singleton;

 private:
  // Draws the quads written so far and starts a fresh batch.
  void FlushBatch();
  // Creates the dynamic mesh and loads the GUI shader when needed.
  void ValidateDrawResources();
  // The model matrix that maps the GUI quads in front of the camera over the full screen.
  matrix44 ComputeGuiModelMatrix();
  // Runs a script procedure; a failure is the fatal error of `errFmt`.
  void RunProcedure(const char* name, const char* errFmt);
  // Hides and releases the root window's dismissed child windows.
  void ReleaseDismissedWindows();
  // The "Tooltip" label below the GUI root, found on first use.
  void FindToolTip();

  zDynAutoRef<zRoot> refGui;
  zAutoRef<zInputServer> refInputServer;
  zAutoRef<zScriptServer> refScriptServer;
  zRef<zGuiWindow> refCurrentRootWindow;
  zRef<zGuiToolTip> refToolTip;
  zRef<zRoot> refSkins;
  zRef<zGuiSkin> refSkin;
  zRef<zGuiDragBox> refDragBox;
  zClass* guiWindowClass;
  int windowCounter;
  bool isOpen;
  vector2 curMousePos;
  double time;
  vector4 globalColor;
  bool toolTipRequested;
  double toolTipFadeInTime;
  double toolTipDelay;
  std::vector<std::unique_ptr<zRef<zGuiWidget>>> eventListeners;
  zRef<zGuiWindow> refSystemRootWindow;
  zRef<zGuiSkin> refSystemSkin;
  zRef<zGuiWindow> refUserRootWindow;
  zRef<zGuiSkin> refUserSkin;
  bool systemGuiShown;
  int savedCursorVisibility;

  // drawing state
  zDynamicMesh dynMesh;
  zRef<zShader2> refShader;
  zTexture2* curTexture;
  vector4 curColor;
  int curMaxNumVertices;
  float* curVertexPointer;
  int curNumVertices;
  int curPass;
  vector2 displaySize;
  float texelMappingRatio;
  zProfiler profDrawBrush;
  zProfiler profDrawTexture;
  zProfiler profDrawText;
};

// Class-init of "zguiserver".
bool zguiserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguiserver".
void* zguiserver_new();
