// zGfxServer2: state, transforms, frame protocol, lights and text wrapping
// shared by every graphics device.
#include <cstring>
#include <vector>

#include "gfx2/zgfxserver2.h"
#include "kernel/zkernelserver.h"
#include "resource/zresource.h"
#include "resource/zresourceserver.h"

// The base graphics server that each device derives from. It is a single instance reached through
// Singleton, and it guards the frame protocol with asserts: BeginFrame, then BeginScene, which
// fails while the display is closed, then EndScene, then EndFrame. It holds one count on each
// render target and keeps per-type transform stacks. It keeps the lights, overlays, cursor and
// gamma values, and it wraps text by measuring it with GetTextExtent. Matrices derived from Model,
// View and Light are computed on demand in MakeTransform, while ViewProjection and
// ModelViewProjection are kept up to date at once. Most drawing, factory and device calls here do
// nothing or return null, false or zero.
Z_IMPLEMENT_CLASS(zGfxServer2, zgfxserver2, "zroot")

zGfxServer2* zGfxServer2::Singleton = nullptr;

namespace {

// The resource behind a font (fonts are resources through their first base).
zResource* GfxAsResource(zReferenced* obj) { return static_cast<zResource*>(obj); }

}  // namespace

zGfxServer2::zGfxServer2()
    : displayOpen(false),
      inBeginFrame(false),
      inBeginScene(false),
      inBeginLines(false),
      inBeginShapes(false),
      refResource("/sys/servers/resource"),
      vertexRangeFirst(0),
      vertexRangeNum(0),
      indexRangeFirst(0),
      indexRangeNum(0),
      featureSetOverride(InvalidFeatureSet),
      cursorDirty(true),
      inDialogBoxMode(false),
      gamma(1.0f),
      brightness(0.5f),
      contrast(0.5f),
      fontScale(1.0f),
      fontMinHeight(12),
      deviceIdentifier(GenericDevice),
      lightingType(Off),
      scissorRect(vector2(0.0f, 0.0f), vector2(1.0f, 1.0f)),
      cursorVisibility(System) {
  // Every transform stack starts empty.
  for (int i = 0; i < NumTransformTypes; i++) this->transformTopOfStack[i] = 0;
  this->profGUIBreakLines.Initialize("profGUI_BreakLines");
  this->profGUIGetTextExtent.Initialize("profGUI_GetTextExtent");
  this->profGUIDrawText.Initialize("profGUI_DrawText");
  // A second live server trips this assert, and the destructor clears Singleton again.
  z_assert(0 == Singleton);
  Singleton = this;
}

zGfxServer2::~zGfxServer2() {
  // The server holds one count on every render target.
  for (int i = 0; i < MaxRenderTargets; i++) {
    zReferenced* rt = this->refRenderTargets[i].getbase();
    if (rt) {
      // The reference is emptied before the count is dropped, so it never names a released target.
      this->refRenderTargets[i].invalidate();
      rt->Release();
    }
  }
  z_assert(0 != Singleton);
  Singleton = nullptr;
}

// ---- resource factory ----

zMesh2* zGfxServer2::NewMesh(const char* rsrcName) { return nullptr; }

zMeshArray* zGfxServer2::NewMeshArray(const char* rsrcName) { return nullptr; }

zTexture2* zGfxServer2::NewTexture(const char* rsrcName) { return nullptr; }

zShader2* zGfxServer2::NewShader(const char* rsrcName) { return nullptr; }

zFont2* zGfxServer2::NewFont(const char* rsrcName, const zFontDesc& fontDesc) { return nullptr; }

zTexture2* zGfxServer2::NewRenderTarget(const char* rsrcName, int width, int height, int format, int usageFlags) {
  return nullptr;
}

zInstanceStream* zGfxServer2::NewInstanceStream(const char* rsrcName) {
  // The only factory here that makes something, through the resource server, as a resource of
  // class "zinstancestream".
  zResource* res = this->refResource->NewResource("zinstancestream", rsrcName, zResource::Other);
  return zFwdRefTarget<zInstanceStream>(res);
}

zOcclusionQuery* zGfxServer2::NewOcclusionQuery() { return nullptr; }

// ---- display ----

void zGfxServer2::SetDisplayMode(const zDisplayMode2& mode) { z_error("zGfxServer2: Pure virtual function called!"); }

const zDisplayMode2& zGfxServer2::GetDisplayMode() const { z_error("zGfxServer2: Pure virtual function called!"); }

void zGfxServer2::SetWindowTitle(const char* title) { z_error("zGfxServer2: Pure virtual function called!"); }

void zGfxServer2::SetCamera(const zCamera2& cam) { this->camera = cam; }

zGfxServer2::FeatureSet zGfxServer2::GetFeatureSet() { return InvalidFeatureSet; }

bool zGfxServer2::AreVertexShadersEmulated() { z_error("zGfxServer2::AreVertexShadersEmulated() called!"); }

void zGfxServer2::SetViewport(const Viewport& vp) { this->viewport = vp; }

const zGfxServer2::Viewport& zGfxServer2::GetViewport() const { return this->viewport; }

bool zGfxServer2::OpenDisplay() {
  z_assert(!this->displayOpen);
  this->displayOpen = true;
  // Opening applies the gamma ramp from the stored gamma, brightness and contrast; closing puts
  // back the identity ramp.
  this->AdjustGamma();
  return true;
}

void zGfxServer2::CloseDisplay() {
  z_assert(this->displayOpen);
  this->displayOpen = false;
  this->RestoreGamma();
}

bool zGfxServer2::Trigger() { return true; }

int zGfxServer2::GetNumStencilBits() const { return 0; }

int zGfxServer2::GetNumDepthBits() const { return 0; }

void zGfxServer2::SetScissorRect(const rectangle& r) { this->scissorRect = r; }

void zGfxServer2::SetClipPlanes(const zArray<vector4>& planes) {
  // Assigning the server its own list would otherwise clear the source before copying.
  if (&planes == &this->clipPlanes) return;
  this->clipPlanes.Clear();
  for (int i = 0; i < planes.Size(); i++) this->clipPlanes.Append(planes[i]);
}

void zGfxServer2::SetRenderTarget(int index, zTexture2* t) {
  z_assert(!this->inBeginScene);
  z_assert((index >= 0) && (index < MaxRenderTargets));
  // Count the new target before the old one goes, so setting the same texture keeps it alive.
  if (t) zFwdRefBase(t)->AddRef();
  zReferenced* old = this->refRenderTargets[index].getbase();
  // The old target is cleared before its count is dropped, and the new one is set last.
  this->refRenderTargets[index].invalidate();
  if (old) old->Release();
  this->refRenderTargets[index].set(t);
}

// ---- frame and scene protocol ----

bool zGfxServer2::BeginFrame() {
  z_assert(!this->inBeginFrame);
  z_assert(!this->inBeginScene);
  this->inBeginFrame = true;
  // The text profilers accumulate per frame.
  this->profGUIBreakLines.ResetAccum();
  this->profGUIGetTextExtent.ResetAccum();
  this->profGUIDrawText.ResetAccum();
  return true;
}

bool zGfxServer2::BeginScene() {
  z_assert(this->inBeginFrame);
  z_assert(!this->inBeginScene);
  // With the display closed no scene begins, and the caller must not call EndScene.
  if (!this->displayOpen) return false;
  // Lights are per scene: each scene starts with none.
  this->ClearLights();
  this->inBeginScene = true;
  return true;
}

void zGfxServer2::EndScene() {
  z_assert(this->inBeginFrame);
  z_assert(this->inBeginScene);
  this->inBeginScene = false;
}

void zGfxServer2::PresentScene() { z_assert(!this->inBeginScene); }

void zGfxServer2::AddOverlay(Overlay* overlay) {
  z_assert(overlay);
  for (int i = 0; i < this->overlays.Size(); i++) {
    // Adding an overlay twice keeps one entry.
    if (this->overlays[i] == overlay) return;
  }
  this->overlays.Append(overlay);
}

void zGfxServer2::RemoveOverlay(Overlay* overlay) {
  for (int i = 0; i < this->overlays.Size(); i++) {
    if (this->overlays[i] == overlay) {
      // Only the first matching entry is removed; an absent overlay is ignored.
      this->overlays.Erase(i);
      return;
    }
  }
}

void zGfxServer2::DrawOverlays() {
  // Overlays are drawn only inside a frame and outside any scene, in a scene of their own.
  if (0 == this->overlays.Size() || !this->inBeginFrame || this->inBeginScene) return;
  if (!this->BeginScene()) return;
  // An overlay may remove itself or another while drawing: walk a copy and skip removed ones.
  const zArray<Overlay*> snapshot = this->overlays;
  for (int i = 0; i < snapshot.Size(); i++) {
    if (this->overlays.Find(snapshot[i])) snapshot[i]->DrawOverlay();
  }
  // An overlay may already have ended the scene, so EndScene is called only if it is still open.
  if (this->inBeginScene) this->EndScene();
}

void zGfxServer2::EndFrame() {
  z_assert(this->inBeginFrame);
  z_assert(!this->inBeginScene);
  this->inBeginFrame = false;
}

void zGfxServer2::Clear(int bufferTypes, float red, float green, float blue, float alpha, float z, int stencil) {}

// ---- lights ----

void zGfxServer2::ClearLights() { this->lightArray.Clear(); }

void zGfxServer2::RemovePointLights() {
  int i = 0;
  while (i < this->lightArray.Size()) {
    if (zLight::Point == this->lightArray[i].GetType()) {
      // The following lights move down: look at the same place again.
      this->RemoveLight(i);
    } else {
      i++;
    }
  }
}

void zGfxServer2::RemoveLight(int index) {
  // Only the lower bound is asserted here.
  z_assert(index >= 0);
  this->lightArray.Erase(index);
}

int zGfxServer2::AddLight(const zLight& light) {
  this->lightArray.Append(light);
  // Returns the count after appending, which is the new light's index plus one.
  return this->lightArray.Size();
}

// ---- current objects ----

void zGfxServer2::SetMesh(zMesh2* vertexMesh, zMesh2* indexMesh) {
  // Once per drawn node: a reference that already names the mesh is not
  // unlinked from the mesh's list and linked in again.
  if (vertexMesh != this->refVertexBuffer.getunsafe()) this->refVertexBuffer.set(vertexMesh);
  if (indexMesh != this->refIndexBuffer.getunsafe()) this->refIndexBuffer.set(indexMesh);
}

void zGfxServer2::SetMeshArray(zMeshArray* meshArray) { this->refMeshArray.set(meshArray); }

void zGfxServer2::SetShader(zShader2* shader) { this->refShader.set(shader); }

void zGfxServer2::SetFont(zFont2* font) { this->refFont.set(font); }

void zGfxServer2::SetInstanceStream(zInstanceStream* stream) { this->refInstanceStream.set(stream); }

zInstanceStream* zGfxServer2::GetInstanceStream() const { return this->refInstanceStream.getunsafe(); }

zFont2* zGfxServer2::GetFont() const { return this->refFont.getunsafe(); }

zTexture2* zGfxServer2::GetRenderTarget(int index) const {
  z_assert((index >= 0) && (index < MaxRenderTargets));
  return this->refRenderTargets[index].getunsafe();
}

void zGfxServer2::SetHint(int hintBits, bool b) {
  if (b) {
    // Several hint bits can be set or cleared in one call.
    this->hints |= hintBits;
  } else {
    this->hints &= ~hintBits;
  }
}

// ---- transforms ----

void zGfxServer2::SetTransform(TransformType type, const matrix44& m) {
  z_assert(type < NumTransformTypes);
  z_assert(type >= 0);
  bool mvDirty = false;
  bool vpDirty = false;
  switch (type) {
    case Model:
      // Model updates go through SetModelTransform, which also refreshes ModelViewProjection.
      this->SetModelTransform(m);
      return;
    case View:
      this->transform[View] = m;
      // The view inverse is made at once, because InvModelView is built from it.
      this->transform[InvView] = m;
      this->transform[InvView].Invert();
      mvDirty = true;
      vpDirty = true;
      break;
    case Projection:
      this->transform[Projection] = m;
      vpDirty = true;
      break;
    case Light:
      this->transform[Light] = m;
      // Only the light products are marked; they are remade when next read.
      this->modelLightDirty = this->invModelLightDirty = true;
      break;
    case Texture0:
    case Texture1:
    case Texture2:
    case Texture3:
    case Shadow:
      this->transform[type] = m;
      break;
    default:
      // Derived types such as ModelView, InvModel or ViewProjection cannot be set.
      z_error("zGfxServer2::SetTransform() Trying to set read-only transform type!");
  }
  // The inverses, ModelView and the light products are read far more rarely
  // than Model and Light change and are made on the next read.
  if (mvDirty) this->modelViewDirty = this->invModelViewDirty = true;
  if (vpDirty) {
    // Row-vector order: a point is multiplied by Model, then View, then Projection.
    this->transform[ViewProjection] = this->transform[View] * this->transform[Projection];
    // The current Model is reused, so ModelViewProjection follows any View or Projection change.
    this->transform[ModelViewProjection] = this->transform[Model] * this->transform[ViewProjection];
  }
}

void zGfxServer2::SetModelTransform(const matrix44& m) {
  this->transform[Model] = m;
  this->invModelDirty = this->modelViewDirty = this->invModelViewDirty = true;
  this->modelLightDirty = this->invModelLightDirty = true;
  // The matrix every shape needs, from the view-projection product in one step.
  this->transform[ModelViewProjection] = this->transform[Model] * this->transform[ViewProjection];
}

const matrix44& zGfxServer2::MakeTransform(TransformType type) const {
  // Filling the caches is not a visible change, so the const method writes through a cast.
  zGfxServer2* self = const_cast<zGfxServer2*>(this);
  // InvModel is made first whenever it or a product built from it is asked for. Example: asking
  // InvModelView after SetModelTransform inverts Model, then multiplies InvView by InvModel.
  const bool needsInvModel = InvModel == type || InvModelView == type || InvModelLight == type;
  if (this->invModelDirty && needsInvModel) {
    matrix44& inv = self->transform[InvModel];
    inv = this->transform[Model];
    // A singular matrix stays as it is.
    if (inv.IsAffine()) {
      // The affine inverse is used when the matrix allows it; otherwise the general inverse is
      // used.
      inv.InvertAffine();
    } else {
      inv.Invert();
    }
    self->invModelDirty = false;
  }
  if (this->modelViewDirty && ModelView == type) {
    self->transform[ModelView] = this->transform[Model] * this->transform[View];
    self->modelViewDirty = false;
  }
  if (this->invModelViewDirty && InvModelView == type) {
    self->transform[InvModelView] = this->transform[InvView] * this->transform[InvModel];
    self->invModelViewDirty = false;
  }
  if (this->modelLightDirty && ModelLight == type) {
    self->transform[ModelLight] = this->transform[Model] * this->transform[Light];
    self->modelLightDirty = false;
  }
  if (this->invModelLightDirty && InvModelLight == type) {
    self->transform[InvModelLight] = this->transform[Light] * this->transform[InvModel];
    self->invModelLightDirty = false;
  }
  // Types with no dirty flag are returned as last set.
  return this->transform[type];
}

void zGfxServer2::PushTransform(TransformType type, const matrix44& m) {
  z_assert(type < NumTransformTypes);
  z_assert(type >= 0);
  // The stack depth is bounded by MaxTransformStackDepth.
  z_assert(this->transformTopOfStack[type] < MaxTransformStackDepth);
  // The current matrix is saved before the new one is set through SetTransform, so derived
  // matrices follow.
  this->transformStack[type][this->transformTopOfStack[type]++] = this->transform[type];
  this->SetTransform(type, m);
}

const matrix44& zGfxServer2::PopTransform(TransformType type) {
  z_assert(type < NumTransformTypes);
  z_assert(type >= 0);
  z_assert(this->transformTopOfStack[type] > 0);
  --this->transformTopOfStack[type];
  // Restoring goes through SetTransform as well, so the inverses and products are marked or
  // remade.
  this->SetTransform(type, this->transformStack[type][this->transformTopOfStack[type]]);
  return this->transform[type];
}

int zGfxServer2::GetTransformStackDepth(TransformType type) const {
  z_assert(type < NumTransformTypes);
  z_assert(type >= 0);
  return this->transformTopOfStack[type];
}

// ---- drawing (device work) ----

void zGfxServer2::DrawIndexed(PrimitiveType primType) {}

void zGfxServer2::Draw(PrimitiveType primType) {}

void zGfxServer2::DrawIndexedNS(PrimitiveType primType) {}

void zGfxServer2::DrawNS(PrimitiveType primType) {}

void zGfxServer2::SetDrawBatching(bool) {}

void zGfxServer2::FlushDrawBatch() {}

void zGfxServer2::DrawText(const char* text, const vector4& color, const rectangle& rect, int flags) {}

vector2 zGfxServer2::GetTextExtent(const char* text) { return vector2(0.0f, 0.0f); }

void zGfxServer2::Text(const char* text, const vector4& color, float x, float y) {}

vector2 zGfxServer2::GetQueuedTextExtent(const char* text) { return vector2(0.0f, 0.0f); }

void zGfxServer2::DrawTextBuffer() {}

// ---- cursor, dialog boxes, gamma ----

void zGfxServer2::SetMouseCursor(const zMouseCursor& cursor) {
  // Handing the server its own cursor must not clear it first.
  if (&cursor != &this->mouseCursor) {
    // The old cursor is cleared before the new one is copied in.
    this->mouseCursor.Clear();
    this->mouseCursor = cursor;
  }
  // The cursor is marked for rebuilding even when it did not change.
  this->cursorDirty = true;
}

const zMouseCursor& zGfxServer2::GetMouseCursor() const { return this->mouseCursor; }

void zGfxServer2::SetCursorVisibility(CursorVisibility type) {
  this->cursorVisibility = type;
  this->cursorDirty = true;
}

zGfxServer2::CursorVisibility zGfxServer2::GetCursorVisibility() const { return this->cursorVisibility; }

void zGfxServer2::EnterDialogBoxMode() {
  // Dialog box mode does not nest.
  z_assert(!this->inDialogBoxMode);
  this->inDialogBoxMode = true;
}

void zGfxServer2::LeaveDialogBoxMode() {
  z_assert(this->inDialogBoxMode);
  this->inDialogBoxMode = false;
}

bool zGfxServer2::SaveScreenshot(const char* fileName) { return false; }

bool zGfxServer2::GetCursorPosition(int& x, int& y) {
  // The base has no cursor: the position is 0, 0 and false is returned.
  x = 0;
  y = 0;
  return false;
}

void zGfxServer2::SetCursorPosition(int x, int y) {}

void zGfxServer2::AdjustGamma() {}

void zGfxServer2::RestoreGamma() {}

void zGfxServer2::SetSkipMsgLoop(bool skip) {}

// ---- shapes and lines ----

void zGfxServer2::BeginShapes() {
  z_assert(!this->inBeginShapes);
  // Shape and line blocks do not nest; DrawShape only asserts that a block is open.
  this->inBeginShapes = true;
}

void zGfxServer2::DrawShape(ShapeType type, const matrix44& model, const vector4& color) {
  z_assert(this->inBeginShapes);
}

void zGfxServer2::DrawShapeNS(ShapeType type, const matrix44& model) {}

void zGfxServer2::DrawShapePrimitives(PrimitiveType type, int numPrimitives, const float* vertices, int vertexWidth,
                                      const matrix44& model, const vector4& color) {}

void zGfxServer2::DrawShapeIndexedPrimitives(PrimitiveType type, int numPrimitives, const float* vertices,
                                             int numVertices, int vertexWidth, const void* indices, int indexType,
                                             const matrix44& model, const vector4& color) {}

void zGfxServer2::EndShapes() {
  z_assert(this->inBeginShapes);
  this->inBeginShapes = false;
}

void zGfxServer2::BeginLines() {
  z_assert(!this->inBeginLines);
  this->inBeginLines = true;
}

void zGfxServer2::DrawLines3d(const vector3* vertexList, int numVertices, const vector4& color) {}

void zGfxServer2::DrawLines2d(const vector2* vertexList, int numVertices, const vector4& color) {}

void zGfxServer2::EndLines() {
  z_assert(this->inBeginLines);
  this->inBeginLines = false;
}

// ---- feature sets ----

void zGfxServer2::SetFeatureSetOverride(FeatureSet f) {
  this->featureSetOverride = f;
  // The override is stored and logged.
  z_printf("zGfxServer2: set feature set override to '%s'\n", FeatureSetToString(f));
}

const char* zGfxServer2::FeatureSetToString(FeatureSet f) {
  switch (f) {
    case dx7:
      return "dx7";
    case dx8:
      return "dx8";
    case dx8sb:
      return "dx8sb";
    case dx9:
      return "dx9";
    case dx9flt:
      return "dx9flt";
    // Any other value, InvalidFeatureSet included, is named "invalid".
    default:
      return "invalid";
  }
}

zGfxServer2::FeatureSet zGfxServer2::StringToFeatureSet(const char* str) {
  z_assert(str);
  // Names must match exactly, case included; an unknown name gives InvalidFeatureSet.
  if (0 == strcmp(str, "dx7")) return dx7;
  if (0 == strcmp(str, "dx8")) return dx8;
  if (0 == strcmp(str, "dx8sb")) return dx8sb;
  if (0 == strcmp(str, "dx9")) return dx9;
  if (0 == strcmp(str, "dx9flt")) return dx9flt;
  return InvalidFeatureSet;
}

// ---- text wrapping ----

void zGfxServer2::BreakLines(const zString& inText, const rectangle& rect, zString& outText) {
  this->profGUIBreakLines.StartAccum();
  z_assert(!inText.IsEmpty());
  // A current, valid font is required, because the text is measured with it.
  this->refFont.get();  // asserts a current font
  if (!GfxAsResource(this->refFont.getbase())->IsValid()) z_assert_failed("this->refFont->IsValid()", __FILE__, __LINE__);
  const int textLength = inText.Length();
  z_assert(textLength > 0);

  // A working copy that can be cut short for measuring.
  std::vector<char> work(inText.Get(), inText.Get() + textLength + 1);
  char* buf = work.data();
  const float width = rect.Width();
  bool done = false;
  // lastBreak is the last space turned into '\n'; lastSpace is the last space after which the text
  // still fitted.
  int lastBreak = 0;
  int lastSpace = -1;
  int pos = 0;
  while (!done) {
    // Find the end of the current word (or of the text).
    while (!done && buf[pos] != ' ') {
      if (pos == textLength) {
        done = true;
      } else {
        pos++;
      }
    }
    // A leading space is stepped over.
    if (0 == pos && ' ' == buf[pos]) {
      pos = 1;
      continue;
    }
    if (pos > 0) {
      // Measure everything up to here, with the breaks made so far.
      const char saved = buf[pos];
      buf[pos] = 0;
      const vector2 extent = this->GetTextExtent(buf);
      // At the end of the text the cut already lies on the terminator, so nothing is put back.
      if (pos < textLength) buf[pos] = saved;
      if (width <= extent.x) {
        // Example: "aa bb cc dd" in a rectangle that fits "aa bb". At the space at 8, "aa bb cc"
        // is too wide, so the space at 5 becomes '\n'. pos stays at that space, "aa bb\ncc" is
        // measured, and it fits.
        if (lastSpace > 0 && lastBreak != lastSpace) {
          // Break at the previous space and measure the same end again.
          lastBreak = lastSpace;
          buf[lastBreak] = '\n';
        } else {
          // The word alone is wider than the rectangle.
          lastBreak = lastSpace = pos;
          if (pos != textLength) buf[pos] = '\n';
          z_printf(
              "zGfxServer2::BreakLines(): found a part in the text that don't fit into one line. Please insert a "
              "new line manual!\n                             Text: '%s'\n",
              buf);
        }
      } else {
        lastSpace = pos;
        pos++;
      }
    }
  }
  // The result is the working text with its spaces turned into breaks.
  outText = buf;
  this->profGUIBreakLines.StopAccum();
}
