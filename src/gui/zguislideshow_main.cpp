// zGuiSlideShow and zGuiSlide: cross-fading skin brushes.
#include <cmath>

#include "gfx2/ztexture2.h"
#include "gui/zguiresource.h"
#include "gui/zguiserver.h"
#include "gui/zguislideshow.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zGuiSlide, zguislide, "zguilabel")

zGuiSlide::zGuiSlide() {}

zGuiSlide::~zGuiSlide() {}

// Nothing happens when the slide has no brush name. Otherwise the colour is set on the brush's gui
// resource, which is how the slide show fades a slide.
void zGuiSlide::SetColor(const vector4& c) {
  if (!this->defaultBrush.HasName()) return;
  if (zGuiResource* res = this->defaultBrush.GetGuiResource()) res->SetColor(c);
}

Z_IMPLEMENT_CLASS(zGuiSlideShow, zguislideshow, "zguiwidget")

zGuiSlideShow::zGuiSlideShow()
    : pictures(0, 8),
      interval(2.0),
      slideStartTime(0.0),
      lastFrameTime(0.0),
      firstFramePending(true),
      loopMode(true),
      fadeDone(false),
      prevIndex(-1),
      curIndex(0),
      curColor(1.0f, 1.0f, 1.0f, 0.0f),
      nextColor(1.0f, 1.0f, 1.0f, 0.0f),
      refTimeServer("/sys/servers/time") {
  // Without a time server, the timers start at 0.
  zTimeServer* ts = this->refTimeServer.check();
  this->slideStartTime = ts ? ts->GetTime() : 0.0;
  this->lastFrameTime = this->slideStartTime;
}

zGuiSlideShow::~zGuiSlideShow() {}

void zGuiSlideShow::SetInterval(double seconds) {
  z_assert(seconds >= 0);
  this->interval = seconds;
}

// A null brush name is stored as an empty name.
void zGuiSlideShow::AddPicture(const char* brushName) { this->pictures.Append(zString(brushName ? brushName : "")); }

// The indices are reset so that the next fade starts from the first picture.
void zGuiSlideShow::RemoveAllPictures() {
  this->pictures.Clear();
  this->prevIndex = -1;
  this->curIndex = 0;
}

// With 3 pictures, 0 goes to 1 and 1 goes to 2. From 2 the result is 0 in loop mode; otherwise it
// stays at 2, and a show without loop mode stays on its last picture.
int zGuiSlideShow::NextIndex(int i) const {
  const int n = this->pictures.Size();
  if (i + 1 < n) return i + 1;
  return this->loopMode ? 0 : n - 1;
}

// The candidates are base, base1, base2 and so on, until the kernel lookup finds no object of that
// name.
zString zGuiSlideShow::FreeName(const char* base) {
  zKernelServer* ks = zKernelServer::Instance();
  zString name(base);
  for (int i = 1; ks->Lookup(name.Get()); i++) name.Format("%s%d", base, i);
  return name;
}

// At least one picture is required, and the first picture's brush size fixes the size of the
// widget and of both slides. The two slides overlap on the widget's rectangle.
void zGuiSlideShow::OnShow() {
  z_assert(this->pictures.Size() > 0);
  this->firstFramePending = true;
  const vector2 size = zGuiServer::Instance()->ComputeScreenSpaceBrushSize(this->pictures[0].Get());
  this->SetMinSize(size);
  this->SetMaxSize(size);
  zKernelServer* ks = zKernelServer::Instance();
  static const char* const names[2] = {"currentslide", "nextslide"};
  for (int i = 0; i < 2; i++) {
    // Another show at the same current object may hold the name already.
    zGuiSlide* slide = dynamic_cast<zGuiSlide*>(ks->New("zguislide", FreeName(names[i]).Get()));
    z_assert(slide);
    slide->SetMinSize(size);
    slide->SetMaxSize(size);
    slide->SetRect(this->rect);
    slide->OnShow();
    this->refSlides[i].set(slide);
  }
  this->curColor = vector4(1.0f, 1.0f, 1.0f, 1.0f);
  this->nextColor = vector4(1.0f, 1.0f, 1.0f, 0.0f);
}

// References still valid after Release would break the assertions, so each slide is expected to
// clear its own reference when released.
void zGuiSlideShow::OnHide() {
  // Only slides still alive are released (a script may have deleted one).
  if (this->refSlides[0].isvalid()) this->refSlides[0].getunsafe()->Release();
  z_assert(!this->refSlides[0].isvalid());
  if (this->refSlides[1].isvalid()) this->refSlides[1].getunsafe()->Release();
  z_assert(!this->refSlides[1].isvalid());
}

// Nothing is drawn here. The current alphas are only pushed into the two slides' brush colours.
bool zGuiSlideShow::Render() {
  if (!this->IsShown() || this->pictures.Size() == 0) return false;
  if (zGuiSlide* s = this->refSlides[0].getunsafe()) s->SetColor(this->curColor);
  if (zGuiSlide* s = this->refSlides[1].getunsafe()) s->SetColor(this->nextColor);
  return true;
}

namespace {
float SlideClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
}  // namespace

// On the first frame the current slide gets no brush and the next slide gets the current picture.
// Because the current slide then has no brush, that first picture fades in at once instead of
// after the interval.
void zGuiSlideShow::OnFrame() {
  if (this->pictures.Size() == 0) return;
  const double now = this->refTimeServer->GetTime();
  zGuiSlide* cur = this->refSlides[0].getunsafe();
  zGuiSlide* next = this->refSlides[1].getunsafe();
  // The index can be past the end after the picture list has been rebuilt with fewer entries.
  if (this->curIndex >= this->pictures.Size()) this->curIndex = 0;
  if (this->firstFramePending) {
    this->curColor.w = 1.0f;
    this->nextColor.w = 0.0f;
    if (cur) cur->SetDefaultBrush(nullptr);
    if (next) next->SetDefaultBrush(this->pictures[this->curIndex].Get());
    this->firstFramePending = false;
    this->slideStartTime = now;
  }
  // The interval is tested against the previous frame's time. Each frame moves the alphas by 0.01,
  // so a fade takes 100 frames whatever the frame rate.
  if (this->slideStartTime + this->interval < this->lastFrameTime || (cur && !cur->GetDefaultBrush())) {
    this->curColor.w = SlideClamp01(this->curColor.w - 0.01f);
    this->nextColor.w = SlideClamp01(this->nextColor.w + 0.01f);
    if (this->nextColor.w == 1.0f && this->curColor.w == 0.0f) {
      this->slideStartTime = now;
      this->fadeDone = true;
      // The picture just faded in stays; the one after it comes next.
      this->prevIndex = this->curIndex;
      this->curIndex = this->NextIndex(this->curIndex);
    }
  }
  // After a fade, the picture that just faded in moves onto the opaque current slide, and the
  // following picture starts transparent on the next slide. When NextIndex returns the same index,
  // this swap is skipped and the last picture stays.
  if (this->prevIndex != this->curIndex && this->fadeDone && this->prevIndex >= 0) {
    if (cur) cur->SetDefaultBrush(this->pictures[this->prevIndex].Get());
    if (next) next->SetDefaultBrush(this->pictures[this->curIndex].Get());
    this->curColor.w = 1.0f;
    this->nextColor.w = 0.0f;
    this->fadeDone = false;
  }
  this->lastFrameTime = now;
}

Z_IMPLEMENT_CLASS_NOCMDS(zGuiTextureView, zguitextureview, "zguiwidget")

zGuiTextureView::zGuiTextureView()
    : color(1.0f, 1.0f, 1.0f, 1.0f), uvPos(0.0f, 0.0f), uvSize(1.0f, 1.0f), keepAspect(false) {}

zGuiTextureView::~zGuiTextureView() {}

void zGuiTextureView::SetTexture(zTexture2* tex) { this->refTexture.set(tex); }

// The default brush is drawn first. The texture then goes on top with the global colour forced to
// white and restored afterwards, so only this view's own colour tints the texture.
bool zGuiTextureView::Render() {
  if (!this->IsShown()) return false;
  zGuiServer* gui = zGuiServer::Instance();
  const rectangle r = this->GetScreenSpaceRect();
  gui->DrawBrush(r, this->defaultBrush);
  zTexture2* tex = this->refTexture.getunsafe();
  if (tex && tex->IsLoaded()) {
    const vector4 saved = gui->GetGlobalColor();
    gui->SetGlobalColor(vector4(1.0f, 1.0f, 1.0f, 1.0f));
    gui->DrawTexture(this->GetTextureRect(), rectangle(this->uvPos, this->uvSize), this->color, tex);
    gui->SetGlobalColor(saved);
  }
  return true;
}

// Without keepAspect or a texture, the view's full screen rectangle is returned.
rectangle zGuiTextureView::GetTextureRect() {
  const rectangle r = this->GetScreenSpaceRect();
  zTexture2* tex = this->refTexture.getunsafe();
  if (!this->keepAspect || !tex) return r;
  // Ratios in pixels: the view's from the display, the texture's from the part of it shown.
  const vector2& display = zGuiServer::Instance()->GetDisplaySize();
  const float viewW = r.Width() * display.x, viewH = r.Height() * display.y;
  // fabs keeps the extent positive when a UV size is negative.
  const float texW = float(tex->GetWidth()) * std::fabs(this->uvSize.x);
  const float texH = float(tex->GetHeight()) * std::fabs(this->uvSize.y);
  if (!(viewW > 0.0f && viewH > 0.0f && texW > 0.0f && texH > 0.0f)) return r;
  float scaleX = 1.0f, scaleY = 1.0f;
  // Example: a 0.5 x 0.5 view on 800 x 600 is 400 x 300 pixels. A 256 x 256 texture is not wider
  // (76800 < 102400), so scaleX = 300/400 = 0.75 and the texture gets a centred width of 0.375.
  if (texW * viewH > viewW * texH) {
    scaleY = (texH / texW) * (viewW / viewH);  // wider than the view: full width, less height
  } else {
    scaleX = (texW / texH) * (viewH / viewW);  // taller than the view: full height, less width
  }
  const vector2 centre((r.corner0.x + r.corner1.x) * 0.5f, (r.corner0.y + r.corner1.y) * 0.5f);
  const vector2 half(r.Width() * scaleX * 0.5f, r.Height() * scaleY * 0.5f);
  return rectangle(centre - half, centre + half);
}
