/*
  zD3D9Server: the graphics server of the system (script class
  "zd3d9server", superclass "zgfxserver2"), created by the application at
  "/sys/servers/gfx".

  It owns the graphics device (platform/zpdevice.h: OpenGL, or the
  recording backend in logic tests) and the application window (through its
  window handler, gfx2/zd3d9windowhandler.h), and covers the device's life:
  feature-set and adapter detection from the caps provider at construction,
  the choice of buffer formats, device creation, the device defaults, lost
  and reset devices with the release and re-creation of everything that
  lives on the device (the resource server's Mesh, Texture, Shader and Font
  pools), the display open and close, the message pump, dialog-box mode,
  the gamma ramp, the cursor and screenshots. The frame protocol is carried
  out on the device: BeginFrame resets a lost device, BeginScene, Clear,
  EndScene, PresentScene and EndFrame (which publishes the frame statistics
  under "/sys/var").

      zD3D9Server* gfx = (zD3D9Server*)kernelServer->New("zd3d9server", "/sys/servers/gfx");
      gfx->SetDisplayMode(zDisplayMode2("Jovar", zDisplayMode2::Windowed, 0, 0, 640, 480, false, false, "Icon"));
      gfx->OpenDisplay();                      // window, device, one black frame
      gfx->SaveScreenshot("home:shot.png");    // by extension: png jpg bmp dib tga hdr pfm
      gfx->GetDevice()->SimulateDeviceLoss();  // tests: the next BeginFrame resets the device
      gfx->CloseDisplay();

  Without a display, SDL's offscreen driver gives the window and the OpenGL
  context; presenting then shows nothing and the gamma ramp is not applied.
*/
#pragma once

#include <memory>
#include <vector>

#include "gfx2/zd3d9windowhandler.h"
#include "gfx2/zdynamicmesh.h"
#include "gfx2/zgfxserver2.h"
#include "misc/zwatched.h"
#include "platform/zpdevice.h"
#include "util/zlist.h"

struct zEffectSlot;
class zD3D9Font;

class zD3D9Server : public zGfxServer2 {
 public:
  // Device creation flags (deviceBehaviourFlags), with their Direct3D values.
  enum BehaviourFlags : int {
    FpuPreserve = 0x02,
    PureDevice = 0x10,
    SoftwareVertexProcessing = 0x20,
    HardwareVertexProcessing = 0x40,
    MixedVertexProcessing = 0x80,
  };

  // Window handler, watchers; opens the caps provider, detects the feature set and the adapter.
  zD3D9Server();
  // Closes an open display, the caps provider and the window.
  ~zD3D9Server() override;

  // ---- overrides of zGfxServer2 ----

  // Copies the display mode into the window handler.
  void SetDisplayMode(const zDisplayMode2& mode) override;
  // The window handler's display mode.
  const zDisplayMode2& GetDisplayMode() const override;
  // Sets the window title through the window handler.
  void SetWindowTitle(const char* title) override;
  // The override when set, else the detected feature set.
  FeatureSet GetFeatureSet() override;
  // True for dx7, else unless the device does its vertex processing in hardware.
  bool AreVertexShadersEmulated() override;
  // Opens the window when needed and the device, then presents one black frame.
  bool OpenDisplay() override;
  // Closes the device, then the base display (identity gamma ramp).
  void CloseDisplay() override;
  // The window handler's message pump.
  bool Trigger() override;
  // Stencil bits of the chosen depth-stencil format.
  int GetNumStencilBits() const override;
  // Depth bits of the chosen depth-stencil format.
  int GetNumDepthBits() const override;
  // Enters dialog-box mode (the display mode must allow it).
  void EnterDialogBoxMode() override;
  // Leaves dialog-box mode.
  void LeaveDialogBoxMode() override;
  // Saves the back buffer to a file named by its extension; false (logged) when it cannot be saved.
  bool SaveScreenshot(const char* fileName) override;
  // Sends the ramp of gamma, brightness and contrast to the window's display.
  void AdjustGamma() override;
  // Sends the identity ramp to the window's display.
  void RestoreGamma() override;
  // Makes the window handler's Trigger skip the message pump.
  void SetSkipMsgLoop(bool skip) override;
  // The cursor's client position from the window backend, the client area's centre when the pointer is outside
  // it; false while no window is open or it cannot be had.
  bool GetCursorPosition(int& x, int& y) override;
  // Warps the cursor within the open window (nothing while no window is open; the backend moves a desktop's
  // pointer only while the window has the keyboard focus). A position outside the client area (the window made
  // smaller since it was held) goes to the area's centre.
  void SetCursorPosition(int x, int y) override;
  // The base camera; then the projection transform of the new camera when a device exists.
  void SetCamera(const zCamera2& cam) override;
  // The base viewport; then the device viewport when a device exists.
  void SetViewport(const Viewport& vp) override;
  // The base BeginFrame; resets a lost device (false while it cannot be used), applies the cursor.
  bool BeginFrame() override;
  // Opens a scene on the device; false (logged) when the device refuses.
  bool BeginScene() override;
  // Closes the scene on the device.
  void EndScene() override;
  // Shows the back buffer.
  void PresentScene() override;
  // Publishes the frame statistics, then the base EndFrame.
  void EndFrame() override;
  // Clears the buffers of the current targets (stencil only when the format has stencil bits).
  void Clear(int bufferTypes, float red, float green, float blue, float alpha, float z, int stencil) override;
  // A shared "zd3d9mesh" resource (null when that class is not registered).
  zMesh2* NewMesh(const char* rsrcName) override;
  // A shared "zd3d9mesharray" resource (null when that class is not registered).
  zMeshArray* NewMeshArray(const char* rsrcName) override;
  // A shared "zd3d9texture" resource (null when that class is not registered).
  zTexture2* NewTexture(const char* rsrcName) override;
  // A shared "zd3d9shader" resource (null when that class is not registered).
  zShader2* NewShader(const char* rsrcName) override;
  // A shared "zd3d9font" resource carrying the description (also an existing one).
  zFont2* NewFont(const char* rsrcName, const zFontDesc& fontDesc) override;
  // A loaded render-target texture, or null when it cannot be made.
  zTexture2* NewRenderTarget(const char* rsrcName, int width, int height, int format, int usageFlags) override;
  // The base scissor rectangle; then the device's, in pixels of the render target.
  void SetScissorRect(const rectangle& r) override;
  // The base clip planes; then the device's user clip planes and their enable mask.
  void SetClipPlanes(const zArray<vector4>& planes) override;
  // The base render target; then the device's colour and depth-stencil surfaces.
  void SetRenderTarget(int index, zTexture2* t) override;
  // The base transform; then the shared shader's matrices of the changed group.
  void SetTransform(TransformType type, const matrix44& m) override;
  // The base ClearLights.
  void ClearLights() override;
  // The base RemoveLight.
  void RemoveLight(int index) override;
  // The base AddLight; then the light goes to the device or the shared shader by lighting type.
  int AddLight(const zLight& light) override;
  // Binds the vertex mesh as stream 0 and the index mesh's indices (nothing when unchanged).
  void SetMesh(zMesh2* vertexMesh, zMesh2* indexMesh) override;
  // Binds the streams, declaration and indices of a mesh array (null unbinds all streams).
  void SetMeshArray(zMeshArray* meshArray) override;
  // Sets the current shader unless it is already current.
  void SetShader(zShader2* shader) override;
  // Indexed draw with every pass of the current shader.
  void DrawIndexed(PrimitiveType primType) override;
  // Non-indexed draw with every pass of the current shader.
  void Draw(PrimitiveType primType) override;
  // Indexed draw inside a pass the caller began (instanced with a current instance stream).
  void DrawIndexedNS(PrimitiveType primType) override;
  // Non-indexed draw inside a pass the caller began (instanced with a current instance stream).
  void DrawNS(PrimitiveType primType) override;
  // Merging of draws that differ only in their vertex values (see zEffect's batched draws).
  void SetDrawBatching(bool on) override;
  // Draws the pending merged draws, if any (inline: asked before every change of device state).
  void FlushDrawBatch() override {
    if (this->batch.count > 0) this->DrawBatch();
  }

  // A new occlusion query on the device (caller releases it).
  zOcclusionQuery* NewOcclusionQuery() override;
  // Opens the line bracket: the shape shader's pass, lines drawn through a dynamic mesh.
  void BeginLines() override;
  // Draws a line strip of model-space points through the current ModelViewProjection.
  void DrawLines3d(const vector3* vertexList, int numVertices, const vector4& color) override;
  // Draws a line strip of points relative to the render target (0..1), one pixel wide.
  void DrawLines2d(const vector2* vertexList, int numVertices, const vector4& color) override;
  // Closes the line bracket.
  void EndLines() override;
  // Opens the shape bracket: the shape shader begun with state saving.
  void BeginShapes() override;
  // Draws a standard shape with the shape shader's pass in a colour.
  void DrawShape(ShapeType type, const matrix44& model, const vector4& color) override;
  // Draws a standard shape inside the current shader's pass, which the caller began.
  void DrawShapeNS(ShapeType type, const matrix44& model) override;
  // Draws primitives of vertex floats with the shape shader (the vertex layout: position, normal).
  void DrawShapePrimitives(PrimitiveType type, int numPrimitives, const float* vertices, int vertexWidth,
                           const matrix44& model, const vector4& color) override;
  // Draws indexed primitives with the shape shader (indexType 0: 16-bit, 1: 32-bit).
  void DrawShapeIndexedPrimitives(PrimitiveType type, int numPrimitives, const float* vertices, int numVertices,
                                  int vertexWidth, const void* indices, int indexType, const matrix44& model,
                                  const vector4& color) override;
  // Closes the shape bracket and unbinds the mesh.
  void EndShapes() override;
  // Draws text at once with the current font (word break done by BreakLines).
  void DrawText(const char* text, const vector4& color, const rectangle& rect, int flags) override;
  // The text size relative to the display (trailing spaces count).
  vector2 GetTextExtent(const char* text) override;
  // Queues a text at x, y (-1..1, -1,-1 the top left) for DrawTextBuffer.
  void Text(const char* text, const vector4& color, float x, float y) override;
  // The text size in the default font the queue is drawn with, relative to the display (trailing spaces count).
  vector2 GetQueuedTextExtent(const char* text) override;
  // Draws the queued texts with the default font, each with a 1-pixel black shadow, and empties the queue.
  void DrawTextBuffer() override;
  // The mesh of a standard shape, made on first use; null when it cannot be made.
  zMesh2* GetShapeMesh(ShapeType type);
  // The first time only: loads the font "Default" (fatal when it cannot); current font when none is.
  void CreateDefaultFont();
  // The number of queued texts.
  int GetNumQueuedTexts() const { return int(this->drawRes.textQueue.size()); }
  // The text size in `font` relative to the display ((0, 0) without a font that loads).
  vector2 MeasureText(zD3D9Font* font, const char* text);


  // The parent window's id, 0 for a top-level window.
  virtual unsigned int GetParentHwnd() const;
  // Creates the device and what depends on it.
  bool DeviceOpen();
  // Releases the device and what depends on it.
  void DeviceClose();
  // Per frame: true when the device can be used, resetting it when it asks for that.
  bool TestResetDevice();
  // Releases what lives on the device (unloadResources: unload, else mark lost).
  void OnLostDevice(bool unloadResources);
  // Re-creates what lives on the device (loadResources: load, else restore).
  void OnRestoreDevice(bool loadResources);
  // Viewport, camera, initial render states, caps.
  void ApplyDeviceDefaults();
  // Detects the feature set from the caps.
  void UpdateFeatureSet();
  // Sets the device identifier from the adapter.
  void InitDeviceState();
  // Chooses the display, back-buffer and depth-stencil formats (fatal when none fits).
  void FindBufferFormats(zpFormat& dispFormat, zpFormat& backFormat, zpFormat& zsFormat);
  // Applies cursor and visibility when the cursor is dirty.
  void UpdateCursor();
  // Switches software vertex processing on a mixed device.
  void SetSoftwareProcessing(bool b);
  // Whether vertex processing runs in software.
  bool GetSoftwareProcessing();
  // Size of render target 0 when one is set, else of the display mode.
  vector2 GetRenderTargetSize() const;
  // Sets the shared shader's "Time" to the time server's time.
  void UpdateTimeParam();
  // Sets the shared shader's "DisplayResolution" and "HalfPixelSize" from the render target size.
  void UpdateScreenSizeParams();
  // Sends the scissor rectangle to the device in pixels of the render target.
  void UpdateScissorRect();
  // The primitives of an indexed draw of the index range, and the device primitive type.
  int GetPrimitiveCountIndexed(PrimitiveType primType, zpPrimitive& d3dPrimType) const;
  // The primitives of a non-indexed draw of the vertex range, and the device primitive type.
  int GetPrimitiveCountNonIndexed(PrimitiveType primType, zpPrimitive& d3dPrimType) const;
  // Draws the indexed range once per record of the current instance stream.
  void DrawIndexedInstanced(PrimitiveType primType);
  // Draws the vertex range once per record of the current instance stream.
  void DrawInstanced(PrimitiveType primType);
  // The "shared" shader, or null when it did not load.
  zShader2* GetSharedShader() const { return this->refSharedShader.getunsafe(); }
  // Draw calls of the current frame so far.
  int GetNumDrawCalls() const { return this->numDrawCalls; }
  // Primitives of the current frame so far.
  int GetNumPrimitives() const { return this->numPrimitives; }
  // Render-state changes of the current frame so far.
  int GetNumRenderStateChanges() const { return this->numRenderStateChanges; }
  // Counts render-state changes (shader parameters sent) into the current frame.
  void CountRenderStateChanges(int n) { this->numRenderStateChanges += n; }

  // The device, null while the display is closed.
  zpDevice* GetDevice() const { return this->d3d9Device; }
  // The caps provider the server was opened with.
  zpCapsProvider* GetCapsProvider() const { return this->d3d9; }
  // The device creation flags.
  int GetDeviceBehaviourFlags() const { return this->deviceBehaviourFlags; }
  // The parameters the device was created (or last reset) with.
  const zpPresentParams& GetPresentParams() const { return this->presentParams; }
  // The window handler.
  zD3D9WindowHandler& GetWindowHandler() { return this->windowHandler; }
  // The gamma ramp for gamma, brightness and contrast (256 entries; gamma below 0.01 counts as 0.01).
  static void ComputeGammaRamp(float gamma, float brightness, float contrast, unsigned short ramp[256]);

 protected:
  // The part of SetMesh that binds meshes other than the current ones.
  void BindMesh(zMesh2* vertexMesh, zMesh2* indexMesh);
  // Takes the current caps provider and detects the feature set (fatal without one).
  void OpenDirect3D();
  // Lets go of the caps provider (asserts no device).
  void CloseDirect3D();
  // Whether a display, back-buffer and depth-stencil format go together.
  bool CheckBufferFormats(zpFormat dispFormat, zpFormat backFormat, zpFormat zsFormat);
  // Releases the text resources (the queued texts).
  void ReleaseTextResources();
  // Re-creates the text resources.
  void CreateTextResources();
  // Publishes the frame's counters and frames per second, then zeroes the counters.
  void UpdateStatistics();
  // Draws every record of `stream` in one instanced draw when the current pass reads the records
  // as vertex attributes (zpTexCoord4 on, location 8); false (nothing drawn) when it does not.
  bool DrawInOneInstancedCall(zInstanceStream* stream, bool indexed, zpPrimitive type, int primCount);
  // Deletes the instance vertex buffer and declarations (before the device goes).
  void ReleaseInstanceBuffers();
  // The declaration of `elems` made for instanced draws before, or a new one (null when the device refuses it).
  zpVertexDeclaration* InstanceDeclaration(const std::vector<zpVertexElement>& elems);
  // Makes the instance vertex buffer hold at least `bytes`; false when it cannot.
  bool ReserveInstanceBuffer(unsigned bytes);
  // Takes an indexed draw of the current shader's pass into the pending batch (drawing the batch first when
  // the draw cannot join it); false when the draw is not batched (the caller draws it).
  bool BatchDrawIndexed(zpPrimitive type, int primCount);
  // Draws the pending batch: one instanced draw, else draw by draw.
  void DrawBatch();
  // Draws the `count` pending draws as one instanced draw of the pass's batched program; false (nothing
  // drawn) when the pass has none or the mesh feeds an attribute location the program reads per instance.
  bool DrawBatchInstanced(int count);
  // A shared resource of a device class, null (logged) when the class is not registered.
  zRoot* NewDeviceResource(const char* className, const char* rsrcName, int rsrcType);
  // Loads the "shape" or "shared" shader into `ref` unless it fails; returns why it failed ("" when it loaded).
  zString LoadStandardShader(zFwdRef<zShader2>& ref, const char* name, const char* file);
  // Sets the shared transform values of `bits` (SharedBits) that the current shader reads; marks the others pending.
  void SendSharedTransforms(uint32_t bits);
  // Works out which shared values the loaded programs and the current shader read (after an effect
  // loaded or unloaded, or another shader became current) and marks the pending ones that are read stale.
  void UpdateSharedReaders(const zShader2* shared, const zShader2* current, uint64_t version);
  // Marks the slots of the pending shared values that some program reads stale.
  void MarkPendingStale();
  // Sets every pending shared transform value.
  void FlushSharedTransforms();
  // Sets the shared transform values of `bits` on `shared` from the current transforms.
  void SetSharedTransforms(zShader2* shared, uint32_t bits);
  // The effect pool's refresher: flushes the server's pending shared values.
  static void RefreshShared(void* server);

  zD3D9WindowHandler windowHandler;
  int deviceBehaviourFlags;
  zpCaps devCaps;
  FeatureSet featureSet;
  zFwdRef<zShader2> refShapeShader;
  zString sharedShaderError;  // why "shaders:shared.fx" did not load at the last device restore ("" when it did)
  zpPresentParams presentParams;
  zpSurface* backBufferSurface;
  zpSurface* depthStencilSurface;
  zpImage* captureSurface;
  // What the per-shape transform path reads, in one cache line: the shared shader, the pending, read
  // and wanted SharedBits and what they were worked out for.
  alignas(64) zFwdRef<zShader2> refSharedShader;
  uint32_t sharedPending = 0;     // SharedBits not set on the shared shader yet; the slots of those read are stale
  uint32_t sharedRead = 0;        // SharedBits that some loaded program reads
  uint32_t sharedWanted = 0;      // SharedBits set at once: read by the current shader (by some program without one)
  uint64_t sharedReadVersion = 0; // the pool's readers version the bits were made at (0: not made)
  const zShader2* sharedReadShader = nullptr;   // the shared shader they were made for
  const zShader2* currentReadShader = nullptr;  // the current shader they were made for
  std::shared_ptr<zEffectSlot> sharedSlots[14];  // the pool's slot of each SharedBits value (null: none)
  double lastFrameTime;
  zWatched watchNumPrimitives;
  zWatched watchFPS;
  zWatched watchNumDrawCalls;
  zWatched watchNumRenderStateChanges;
  zWatched watchNumTextureChanges;
  int numTextureChanges;
  int numRenderStateChanges;
  int numDrawCalls;
  int numPrimitives;
  bool softwareProcessing;
  zpDevice* d3d9Device;
  zpCapsProvider* d3d9;
  // Per-instance vertex data of instanced draws, and the declarations made for them
  // (mesh elements in stream 0 plus the instance elements in stream 1).
  zpVertexBuffer* instanceBuffer = nullptr;
  std::vector<std::pair<std::vector<zpVertexElement>, zpVertexDeclaration*>> instanceDecls;
  // Indexed draws of one pass waiting to go out as one instanced draw: each draw's block of packed vertex
  // values, and what every draw of the batch shares.
  struct PendingBatch {
    bool enabled = false;       // SetDrawBatching
    int count = 0;              // draws taken
    int limit = 0;              // draws the pass holds
    zShader2* shader = nullptr;
    zpProgram* program = nullptr;
    int uniform = -1;           // the packed array in the program
    int words = 0;              // words of one draw's block
    zMesh2* vertexMesh = nullptr;
    zMesh2* indexMesh = nullptr;
    zpPrimitive type = zpPrimitive::TriangleList;
    int primCount = 0;
    int vertexFirst = 0, vertexNum = 0, indexFirst = 0;
    std::vector<uint32_t> values;
    const std::vector<int>* shared = nullptr;  // the elements every draw of the batch holds alike
    std::vector<uint32_t> held;                // a draw's block kept while the batch before it is drawn
    std::vector<uint32_t> firstBlock;          // the first draw's block as the batched program is given it
    // The instance declaration last made for a mesh declaration and the attribute locations of a batched
    // program (null: none fits).
    const zpVertexDeclaration* lastMeshDecl = nullptr;
    std::vector<int> lastLocations;
    zpVertexDeclaration* lastDecl = nullptr;
  } batch;

  // One queued text of Text.
  struct TextEntry {
    zString text;
    vector4 color;
    float x = 0.0f;
    float y = 0.0f;
  };
  // What lines, shapes and text draw with; released with the server.
  struct DrawResources {
    zRef<zMesh2> shapeMeshes[5];
    zFwdRef<zFont2> refDefaultFont;
    zDynamicMesh lineMesh;
    std::vector<TextEntry> textQueue;
    zFwdRef<zShader2> linePrevShader;  // the current shader before BeginLines
    // Releases the shape meshes and the default font.
    ~DrawResources();
  };
  DrawResources drawRes;
  // Draws a strip of `numVertices` points of 3 floats with the shape shader's pass open.
  void DrawLineStrip(const float* points, int numVertices, const vector4& color);
};

// Class-init of "zd3d9server" (proper name "zD3D9Server", superclass "zgfxserver2").
bool zd3d9server_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zd3d9server".
void* zd3d9server_new();
// Builds the command table of "zd3d9server" (no commands of its own).
void zd3d9server_initcmds(zClass* cl);
