/*
  zGfxServer2: the abstract graphics server (script class "zgfxserver2",
  superclass "zroot").

  The one object through which the rest of the engine opens the display,
  sets transforms, lights, meshes, shaders and render targets, draws, and
  writes text, lines and simple shapes. There is exactly one instance,
  reached with zGfxServer2::Instance(); the application creates the device
  class derived from it ("zd3d9server") at "/sys/servers/gfx".

  This class keeps the state every device shares and enforces the call
  protocol with fatal assertions:

    - the transforms: Model, View, Projection, Light, four texture
      transforms and Shadow are set; InvModel, InvView, ModelView,
      InvModelView, ViewProjection, ModelViewProjection, ModelLight and
      InvModelLight follow from them (row-vector matrices, A x B applies A
      first); each type has a push/pop stack four deep;
    - the frame and scene protocol, per frame:
          BeginFrame
            BeginScene ... EndScene        (any number of scenes; BeginScene
            BeginScene ... EndScene         returns false while the display is closed)
            PresentScene
          EndFrame
      with BeginLines/EndLines and BeginShapes/EndShapes as brackets inside
      a scene; every BeginScene empties the light array;
    - the lights of the current scene, the render targets (one counted
      reference each), the current mesh, mesh array, shader, font and
      instance stream, the viewport, scissor rectangle and clip planes, the
      mouse cursor and its visibility, dialog-box mode, gamma settings and
      the feature-set override;
    - word wrapping of text for a rectangle (BreakLines) with the current font.

  The virtual operations are the device interface: the base keeps state and
  does nothing on the device (factories return null, draws are empty, the
  display-mode operations and AreVertexShadersEmulated are fatal errors).
  A device class overrides them and calls the base version where the base
  keeps state (OpenDisplay, CloseDisplay, BeginFrame, BeginScene, EndScene,
  PresentScene, EndFrame, SetTransform, ClearLights, RemoveLight, AddLight,
  SetRenderTarget, SetMesh, SetMeshArray, SetShader, SetCamera, SetViewport,
  SetScissorRect, SetClipPlanes, Enter/LeaveDialogBoxMode, Begin/End lines
  and shapes).

      zGfxServer2* gfx = zGfxServer2::Instance();
      gfx->SetTransform(zGfxServer2::View, viewMatrix);
      if (gfx->BeginFrame()) {
        if (gfx->BeginScene()) {
          gfx->Clear(zGfxServer2::AllBuffers, 0, 0, 0, 1, 1, 0);
          ...
          gfx->EndScene();
        }
        gfx->PresentScene();
        gfx->EndFrame();
      }

  Textures, meshes, mesh arrays, shaders, fonts, instance streams and
  occlusion queries are only declared here; the server refers to them
  through zFwdRef. Main thread only.
*/
#pragma once

#include "gfx2/zcamera2.h"
#include "gfx2/zdisplaymode2.h"
#include "gfx2/zfwdref.h"
#include "gfx2/zlight.h"
#include "gfx2/zmousecursor.h"
#include "gfx2/zprofiler.h"
#include "kernel/zautoref.h"
#include "kernel/zroot.h"
#include "mathlib/matrix44.h"
#include "mathlib/rectangle.h"
#include "mathlib/vector2.h"
#include "mathlib/vector3.h"
#include "mathlib/vector4.h"
#include "util/zarray.h"
#include "util/zstring.h"

class zFontDesc;
class zFont2;
class zInstanceStream;
class zMesh2;
class zMeshArray;
class zOcclusionQuery;
class zResourceServer;
class zShader2;
class zTexture2;

class zGfxServer2 : public zRoot {
 public:
  // The transforms; the first three groups are set, the rest derived.
  enum TransformType : int {
    Model = 0,
    View = 1,
    Projection = 2,
    InvModel = 3,             // derived: inverse of Model
    InvView = 4,              // derived: inverse of View
    ModelView = 5,            // derived: Model x View
    InvModelView = 6,         // derived: InvView x InvModel
    ModelViewProjection = 7,  // derived: ModelView x Projection
    ViewProjection = 8,       // derived: View x Projection
    Texture0 = 9,
    Texture1 = 10,
    Texture2 = 11,
    Texture3 = 12,
    Light = 13,
    ModelLight = 14,          // derived: Model x Light
    InvModelLight = 15,       // derived: Light x InvModel
    Shadow = 16,

    NumTransformTypes = 17,
  };

  // The feature sets of a device, from the weakest up.
  enum FeatureSet : int {
    dx7 = 0,
    dx8 = 1,
    dx8sb = 2,
    dx9 = 3,
    dx9flt = 4,
    InvalidFeatureSet = 6,
  };

  // Who draws the mouse cursor.
  enum CursorVisibility : int {
    None = 0,    // no cursor
    System = 1,  // the window system's cursor
    Custom = 2,  // the device cursor made from mouseCursor
  };

  // How AddLight and ClearLights treat lights (same values as a render-path phase's light mode).
  enum LightingType : int {
    Off = 0,
    FFP = 1,
    Shader = 2,
  };

  // Adapters that need special treatment.
  enum DeviceIdentifier : int {
    GenericDevice = 0,
    Intel82865G = 1,
    SiS630 = 2,
    SiS741 = 3,
  };

  // Hint bits.
  enum Hint : int {
    MvpOnly = 1,  // shaders need only ModelViewProjection and ModelEyePos
  };

  // Buffer bits for Clear.
  enum BufferType : int {
    ColorBuffer = 1,
    DepthBuffer = 2,
    StencilBuffer = 4,
    AllBuffers = 7,
  };

  // Primitive types of the draw calls.
  enum PrimitiveType : int {
    PointList = 0,
    LineList = 1,
    LineStrip = 2,
    TriangleList = 3,
    TriangleStrip = 4,
    TriangleFan = 5,
  };

  // Standard shapes of DrawShape.
  enum ShapeType : int {
    Box = 0,
    Cylinder = 1,
    Sphere = 2,
    Torus = 3,
    Teapot = 4,
  };

  // Flag bits of DrawText.
  enum TextFlags : int {
    Bottom = 1,
    Top = 2,
    Center = 4,
    Left = 8,
    Right = 16,
    VCenter = 32,
    NoClip = 64,
    ExpandTabs = 128,
    WordBreak = 256,
  };

  enum {
    MaxTransformStackDepth = 4,  // pushes per transform type
    MaxRenderTargets = 4,        // render target slots
    MaxTextureStages = 4,        // texture layers and uv transforms of a shader node
  };

  // Something drawn over every frame after its last scene and before it is
  // presented (a playing film); PresentScene opens a scene around the overlays.
  class Overlay {
   public:
    virtual ~Overlay() = default;
    // Draws inside the overlay scene, on the back buffer.
    virtual void DrawOverlay() = 0;
  };

  // The device viewport in pixels and its depth range.
  struct Viewport {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float nearZ = 0.0f;
    float farZ = 0.0f;
  };

  // Registers the singleton (asserts that none exists) and binds the GUI profilers.
  zGfxServer2();
  // Releases the render targets and clears the singleton.
  ~zGfxServer2() override;
  // The singleton (asserts that it exists).
  static zGfxServer2* Instance() {
    z_assert(Singleton);
    return Singleton;
  }
  // The singleton, or null when none exists.
  static zGfxServer2* InstanceOrNull() { return Singleton; }

  // ---- virtual device interface, in slot order ----

  // A shared mesh resource of the device's mesh class (null name: unique); base null.
  virtual zMesh2* NewMesh(const char* rsrcName);
  // A shared mesh array resource; base null.
  virtual zMeshArray* NewMeshArray(const char* rsrcName);
  // A shared texture resource; base null.
  virtual zTexture2* NewTexture(const char* rsrcName);
  // A shared shader resource; base null.
  virtual zShader2* NewShader(const char* rsrcName);
  // A shared font resource carrying the description; base null.
  virtual zFont2* NewFont(const char* rsrcName, const zFontDesc& fontDesc);
  // A loaded render-target texture (format: a zTexture2 format, usage: zTexture2 usage bits) or null; base null.
  virtual zTexture2* NewRenderTarget(const char* rsrcName, int width, int height, int format, int usageFlags);
  // A shared "zinstancestream" resource of type Other from the resource server.
  virtual zInstanceStream* NewInstanceStream(const char* rsrcName);
  // A new occlusion query object (caller releases it); base null.
  virtual zOcclusionQuery* NewOcclusionQuery();

  // Sets the display mode; base: fatal error.
  virtual void SetDisplayMode(const zDisplayMode2& mode);
  // The display mode; base: fatal error.
  virtual const zDisplayMode2& GetDisplayMode() const;
  // Sets the window title; base: fatal error.
  virtual void SetWindowTitle(const char* title);
  // Stores a copy of the camera.
  virtual void SetCamera(const zCamera2& cam);
  // The feature set of the device; base InvalidFeatureSet.
  virtual FeatureSet GetFeatureSet();
  // True when vertex shaders run in software; base: fatal error.
  virtual bool AreVertexShadersEmulated();
  // Stores the viewport.
  virtual void SetViewport(const Viewport& vp);
  // The stored viewport.
  virtual const Viewport& GetViewport() const;
  // Opens the display: asserts it is closed, marks it open, applies the gamma settings; true.
  virtual bool OpenDisplay();
  // Closes the display: asserts it is open, marks it closed, restores the identity gamma ramp.
  virtual void CloseDisplay();
  // Once per frame; false ends the application's frame loop; base true.
  virtual bool Trigger();
  // Stencil bits of the depth buffer; base 0.
  virtual int GetNumStencilBits() const;
  // Depth bits of the depth buffer; base 0.
  virtual int GetNumDepthBits() const;
  // Stores the scissor rectangle (corners relative to the render target, 0..1).
  virtual void SetScissorRect(const rectangle& r);
  // Stores a copy of the user clip planes (empty: none).
  virtual void SetClipPlanes(const zArray<vector4>& planes);
  // Sets render target `index` (null: none): counted reference on the new one, the old one released.
  virtual void SetRenderTarget(int index, zTexture2* t);
  // Starts a frame (protocol checks, GUI profilers reset); base true.
  virtual bool BeginFrame();
  // Starts a scene: false while the display is closed, else clears the lights and returns true.
  virtual bool BeginScene();
  // Ends the current scene.
  virtual void EndScene();
  // Shows the frame (after the last EndScene).
  virtual void PresentScene();
  // Ends the frame.
  virtual void EndFrame();
  // Clears the buffers of `bufferTypes` (BufferType bits); base nothing.
  virtual void Clear(int bufferTypes, float red, float green, float blue, float alpha, float z, int stencil);
  // Empties the light array.
  virtual void ClearLights();
  // Removes every point light through RemoveLight.
  virtual void RemovePointLights();
  // Removes the light at `index` (later lights move down; asserts index >= 0).
  virtual void RemoveLight(int index);
  // Appends a copy of the light; returns the new number of lights.
  virtual int AddLight(const zLight& light);
  // Sets the meshes whose vertices and indices the next draws use (either may be null).
  virtual void SetMesh(zMesh2* vertexMesh, zMesh2* indexMesh);
  // Sets the current mesh array (null: none).
  virtual void SetMeshArray(zMeshArray* meshArray);
  // Sets the current shader (null: none).
  virtual void SetShader(zShader2* shader);
  // Sets the current font for DrawText and GetTextExtent (null: none).
  virtual void SetFont(zFont2* font);
  // Sets a transform and recomputes the derived ones it affects.
  virtual void SetTransform(TransformType type, const matrix44& m);
  // Indexed draw with the current shader's passes; base empty.
  virtual void DrawIndexed(PrimitiveType primType);
  // Non-indexed draw with the current shader's passes; base empty.
  virtual void Draw(PrimitiveType primType);
  // Indexed draw inside a shader pass the caller began; base empty.
  virtual void DrawIndexedNS(PrimitiveType primType);
  // Non-indexed draw inside a shader pass the caller began; base empty.
  virtual void DrawNS(PrimitiveType primType);
  // Lets DrawIndexedNS merge draws that differ only in per-draw vertex values (a shape's transform, its
  // light direction, its colours) into one instanced draw; off draws what is pending. Only while nothing
  // but those values and such draws reach the device; base empty.
  virtual void SetDrawBatching(bool on);
  // Draws the pending merged draws, if any; base empty.
  virtual void FlushDrawBatch();
  // Draws text in a rectangle relative to the display (TextFlags bits); base empty.
  virtual void DrawText(const char* text, const vector4& color, const rectangle& rect, int flags);
  // Size of the text relative to the display; base (0, 0).
  virtual vector2 GetTextExtent(const char* text);
  // Queues a text at x, y (-1..1) for DrawTextBuffer; base empty.
  virtual void Text(const char* text, const vector4& color, float x, float y);
  // Size of the text as the queued texts are drawn (their own font), relative to the display; base (0, 0).
  virtual vector2 GetQueuedTextExtent(const char* text);
  // Draws and empties the queued texts; base empty.
  virtual void DrawTextBuffer();
  // Copies the cursor into mouseCursor (clearing the old one first) and marks the cursor dirty.
  virtual void SetMouseCursor(const zMouseCursor& cursor);
  // The current custom cursor.
  virtual const zMouseCursor& GetMouseCursor() const;
  // Stores the cursor visibility and marks the cursor dirty.
  virtual void SetCursorVisibility(CursorVisibility type);
  // The cursor visibility.
  virtual CursorVisibility GetCursorVisibility() const;
  // Enters dialog-box mode (asserts it is not active).
  virtual void EnterDialogBoxMode();
  // Leaves dialog-box mode (asserts it is active).
  virtual void LeaveDialogBoxMode();
  // Saves the back buffer to a file; base false.
  virtual bool SaveScreenshot(const char* fileName);
  // The mouse cursor's position in window client pixels; base false (no window).
  virtual bool GetCursorPosition(int& x, int& y);
  // Moves the mouse cursor to window client pixels x, y; base nothing.
  virtual void SetCursorPosition(int x, int y);
  // Applies gamma, brightness and contrast to the display; base empty.
  virtual void AdjustGamma();
  // Restores the identity gamma ramp; base empty.
  virtual void RestoreGamma();
  // Makes Trigger skip the window message pump; base empty.
  virtual void SetSkipMsgLoop(bool skip);
  // Starts drawing shapes (asserts no shape bracket is open).
  virtual void BeginShapes();
  // Draws a standard shape with a model matrix and colour (asserts an open shape bracket).
  virtual void DrawShape(ShapeType type, const matrix44& model, const vector4& color);
  // Draws a standard shape inside a shader pass the caller began; base empty.
  virtual void DrawShapeNS(ShapeType type, const matrix44& model);
  // Draws primitives from vertex floats (vertexWidth floats per vertex); base empty.
  virtual void DrawShapePrimitives(PrimitiveType type, int numPrimitives, const float* vertices, int vertexWidth,
                                   const matrix44& model, const vector4& color);
  // Draws indexed primitives (indexType 0: 16-bit, 1: 32-bit indices); base empty.
  virtual void DrawShapeIndexedPrimitives(PrimitiveType type, int numPrimitives, const float* vertices,
                                          int numVertices, int vertexWidth, const void* indices, int indexType,
                                          const matrix44& model, const vector4& color);
  // Ends drawing shapes (asserts an open shape bracket).
  virtual void EndShapes();
  // Starts drawing lines (asserts no line bracket is open).
  virtual void BeginLines();
  // Draws a 3D line strip; base empty.
  virtual void DrawLines3d(const vector3* vertexList, int numVertices, const vector4& color);
  // Draws a 2D line strip in coordinates relative to the render target; base empty.
  virtual void DrawLines2d(const vector2* vertexList, int numVertices, const vector4& color);
  // Ends drawing lines (asserts an open line bracket).
  virtual void EndLines();

  // ---- non-virtual operations ----

  // The current matrix of a transform type (an inverse or product made when read after a change).
  const matrix44& GetTransform(TransformType type) const {
    z_assert(type >= 0 && type < NumTransformTypes);
    constexpr unsigned lazy = (1u << InvModel) | (1u << ModelView) | (1u << InvModelView) | (1u << ModelLight) |
                              (1u << InvModelLight);
    if ((1u << type) & lazy) return this->MakeTransform(type);
    return this->transform[type];
  }
  // Pushes the current matrix of `type` and sets `m` (asserts a free stack slot).
  void PushTransform(TransformType type, const matrix44& m);
  // Restores the last pushed matrix of `type` and returns it (asserts a non-empty stack).
  const matrix44& PopTransform(TransformType type);
  // The number of pushed matrices of `type`.
  int GetTransformStackDepth(TransformType type) const;
  // Sets the vertex range of the next draw.
  void SetVertexRange(int firstVertex, int numVertices) {
    this->vertexRangeFirst = firstVertex;
    this->vertexRangeNum = numVertices;
  }
  // Sets the index range of the next draw.
  void SetIndexRange(int firstIndex, int numIndices) {
    this->indexRangeFirst = firstIndex;
    this->indexRangeNum = numIndices;
  }
  // The first vertex of the next draw.
  int GetVertexRangeFirst() const { return this->vertexRangeFirst; }
  // The vertex count of the next draw.
  int GetVertexRangeNum() const { return this->vertexRangeNum; }
  // The first index of the next draw.
  int GetIndexRangeFirst() const { return this->indexRangeFirst; }
  // The index count of the next draw.
  int GetIndexRangeNum() const { return this->indexRangeNum; }
  // Sets (b true) or clears the hint bits.
  void SetHint(int hintBits, bool b);
  // The hint bits.
  int GetHints() const { return this->hints; }
  // Sets the current instance stream (null: none).
  void SetInstanceStream(zInstanceStream* stream);
  // The current instance stream, or null.
  zInstanceStream* GetInstanceStream() const;
  // The mesh whose vertices are bound, or null.
  zMesh2* GetVertexMesh() const { return this->refVertexBuffer.getunsafe(); }
  // The mesh whose indices are bound, or null.
  zMesh2* GetIndexMesh() const { return this->refIndexBuffer.getunsafe(); }
  // The current mesh array, or null.
  zMeshArray* GetMeshArray() const { return this->refMeshArray.getunsafe(); }
  // The current shader, or null (read by every draw).
  zShader2* GetShader() const { return this->refShader.getunsafe(); }
  // The current font, or null.
  zFont2* GetFont() const;
  // The render target at `index` (asserts 0 <= index < MaxRenderTargets), or null.
  zTexture2* GetRenderTarget(int index) const;
  // The current camera.
  zCamera2& GetCamera() { return this->camera; }
  // The lights of the current scene.
  const zArray<zLight>& GetLightArray() const { return this->lightArray; }
  // The user clip planes.
  const zArray<vector4>& GetClipPlanes() const { return this->clipPlanes; }
  // True between OpenDisplay and CloseDisplay.
  bool IsDisplayOpen() const { return this->displayOpen; }
  // True between BeginFrame and EndFrame.
  bool InBeginFrame() const { return this->inBeginFrame; }
  // True between a successful BeginScene and EndScene.
  bool InBeginScene() const { return this->inBeginScene; }
  // True between BeginLines and EndLines.
  bool InBeginLines() const { return this->inBeginLines; }
  // True between BeginShapes and EndShapes.
  bool InBeginShapes() const { return this->inBeginShapes; }
  // True between EnterDialogBoxMode and LeaveDialogBoxMode.
  bool InDialogBoxMode() const { return this->inDialogBoxMode; }
  // True when the cursor must be re-applied by the device.
  bool IsCursorDirty() const { return this->cursorDirty; }
  // The scissor rectangle.
  const rectangle& GetScissorRect() const { return this->scissorRect; }
  // Stores the gamma (AdjustGamma applies it).
  void SetGamma(float g) { this->gamma = g; }
  // The gamma.
  float GetGamma() const { return this->gamma; }
  // Stores the brightness (AdjustGamma applies it).
  void SetBrightness(float b) { this->brightness = b; }
  // The brightness.
  float GetBrightness() const { return this->brightness; }
  // Stores the contrast (AdjustGamma applies it).
  void SetContrast(float c) { this->contrast = c; }
  // The contrast.
  float GetContrast() const { return this->contrast; }
  // Forces a feature set (InvalidFeatureSet: none) and logs it.
  void SetFeatureSetOverride(FeatureSet f);
  // The forced feature set, InvalidFeatureSet when none.
  FeatureSet GetFeatureSetOverride() const { return this->featureSetOverride; }
  // "dx7", "dx8", "dx8sb", "dx9", "dx9flt", else "invalid".
  static const char* FeatureSetToString(FeatureSet f);
  // The feature set of an exact (case-sensitive) name, else InvalidFeatureSet (asserts a string).
  static FeatureSet StringToFeatureSet(const char* str);
  // Sets how lights are treated (set per render-path phase).
  void SetLightingType(LightingType t) { this->lightingType = t; }
  // How lights are treated.
  LightingType GetLightingType() const { return this->lightingType; }
  // The adapter, set once by the device.
  DeviceIdentifier GetDeviceIdentifier() const { return this->deviceIdentifier; }
  // Factor on font heights.
  float GetFontScale() const { return this->fontScale; }
  // Minimum font height in pixels.
  int GetFontMinHeight() const { return this->fontMinHeight; }
  // Word-wraps inText for the width of the relative rectangle with the current font into outText.
  void BreakLines(const zString& inText, const rectangle& rect, zString& outText);
  // Adds an overlay drawn at every PresentScene, after those added before (once per overlay).
  void AddOverlay(Overlay* overlay);
  // Removes an overlay (nothing when it was not added).
  void RemoveOverlay(Overlay* overlay);
  // The number of overlays.
  int GetNumOverlays() const { return this->overlays.Size(); }

  static zGfxServer2* Singleton;

 protected:
  // Draws the overlays in a scene of their own (called by PresentScene before the frame is shown).
  void DrawOverlays();

  bool displayOpen;
  bool inBeginFrame;
  bool inBeginScene;
  bool inBeginLines;
  bool inBeginShapes;
  zAutoRef<zResourceServer> refResource;
  zCamera2 camera;
  Viewport viewport;
  zFwdRef<zTexture2> refRenderTargets[MaxRenderTargets];
  zFwdRef<zMesh2> refVertexBuffer;
  zFwdRef<zMesh2> refIndexBuffer;
  zFwdRef<zMeshArray> refMeshArray;
  zFwdRef<zFont2> refFont;
  // What the transform and shader calls of every shape read, in one cache line: the current shader,
  // the hint bits and which products and inverses (read far less often than Model and Light change)
  // are out of date and made when next read.
  alignas(64) zFwdRef<zShader2> refShader;
  int hints = 0;
  bool invModelDirty = false;       // InvModel
  bool modelViewDirty = false;      // ModelView
  bool invModelViewDirty = false;   // InvModelView
  bool modelLightDirty = false;     // ModelLight
  bool invModelLightDirty = false;  // InvModelLight
  zFwdRef<zInstanceStream> refInstanceStream;
  zMouseCursor mouseCursor;
  int vertexRangeFirst;
  int vertexRangeNum;
  int indexRangeFirst;
  int indexRangeNum;
  FeatureSet featureSetOverride;
  // Brings an inverse or product made on read up to date and returns it.
  const matrix44& MakeTransform(TransformType type) const;
  // Sets Model (once per shape): the inverses and products made on read go stale, ModelViewProjection is made.
  void SetModelTransform(const matrix44& m);

  // One cache line per matrix: a shape's Model, ViewProjection and ModelViewProjection are three lines.
  alignas(64) matrix44 transform[NumTransformTypes];
  int transformTopOfStack[NumTransformTypes];
  matrix44 transformStack[NumTransformTypes][MaxTransformStackDepth];
  bool cursorDirty;
  bool inDialogBoxMode;
  zArray<zLight> lightArray;
  float gamma;
  float brightness;
  float contrast;
  float fontScale;
  int fontMinHeight;
  DeviceIdentifier deviceIdentifier;
  LightingType lightingType;
  rectangle scissorRect;
  zArray<vector4> clipPlanes;
  zProfiler profGUIBreakLines;
  zProfiler profGUIGetTextExtent;
  zProfiler profGUIDrawText;
  CursorVisibility cursorVisibility;
  zArray<Overlay*> overlays;
};

// Class-init of "zgfxserver2" (proper name "zGfxServer2", superclass "zroot").
bool zgfxserver2_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zgfxserver2".
void* zgfxserver2_new();
// Builds the command table of "zgfxserver2".
void zgfxserver2_initcmds(zClass* cl);
