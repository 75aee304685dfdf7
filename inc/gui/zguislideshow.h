/*
  Pictures: slide shows and texture views.

  zGuiSlideShow (script class "zguislideshow", superclass "zguiwidget")
  cross-fades between skin brushes. When shown it creates two zGuiSlide
  labels at the kernel's current object ("currentslide" and "nextslide";
  a name already taken there gets a number appended) and releases them when
  hidden. Each frame after the interval it fades the next picture in by
  0.01 alpha per frame, so one fade takes 101 frames. Pictures come in the
  order added; each fade leaves the picture it brought in shown. In loop
  mode the show wraps to the first picture, otherwise it stays on the last.

      $show.addpicture "logo_a"
      $show.addpicture "logo_b"
      $show.setinterval 4
      $show.show

  zGuiSlide (script class "zguislide", superclass "zguilabel") is a label
  whose SetColor tints the skin entry of its default brush.

  zGuiTextureView (script class "zguitextureview", superclass "zguiwidget")
  draws its default brush and, when one is set, a texture over its
  rectangle with a colour and a uv window (position and size). A texture
  that is not loaded (a render target not made yet, a texture created empty
  and never filled) is not drawn: the brush shows alone. With "keep aspect"
  on, the texture is drawn into the largest rectangle of its own width to
  height ratio (in pixels, of the uv window) centred in the view, so a
  texture that is not square is not squashed.
*/
#pragma once

#include "gui/zguilabel.h"
#include "gui/zguiwidget.h"
#include "kernel/zautoref.h"
#include "kernel/zref.h"
#include "kernel/ztimeserver.h"
#include "mathlib/vector4.h"
#include "util/zarray.h"
#include "gfx2/ztexture2.h"
#include "util/zstring.h"

class zGuiSlide : public zGuiLabel {
 public:
  zGuiSlide();
  ~zGuiSlide() override;
  // Sets the colour of the skin entry of the default brush; nothing without a brush name.
  void SetColor(const vector4& c);
};

class zGuiSlideShow : public zGuiWidget {
 public:
  // No pictures, interval 2 s, loop mode; the clocks start now.
  zGuiSlideShow();
  // Drops the references (the kernel releases the slides).
  ~zGuiSlideShow() override;
  // Hands the two slides their colours; draws nothing itself; false when hidden or without pictures.
  bool Render() override;
  // Creates and shows the two slides, sized to the first picture (asserts pictures).
  void OnShow() override;
  // Releases the slides still alive.
  void OnHide() override;
  // One step of the show: first picture, fades, picture changes.
  void OnFrame() override;

  // Sets the time a picture stays after its fade (asserts seconds >= 0).
  void SetInterval(double seconds);
  // The interval in seconds.
  double GetInterval() const { return this->interval; }
  // Loop mode: wrap to the first picture after the last.
  void SetLoopMode(bool b) { this->loopMode = b; }
  // The loop mode.
  bool GetLoopMode() const { return this->loopMode; }
  // Appends a brush name.
  void AddPicture(const char* brushName);
  // Empties the pictures; the show starts from the first picture added next.
  void RemoveAllPictures();
  // The number of pictures.
  int GetNumPictures() const { return this->pictures.Size(); }
  // The slide showing the current picture (null when not shown).
  zGuiSlide* GetCurrentSlide() const { return this->refSlides[0].getunsafe(); }
  // The slide the next picture fades in on (null when not shown).
  zGuiSlide* GetNextSlide() const { return this->refSlides[1].getunsafe(); }
  // The colour of the current slide.
  const vector4& GetCurrentColor() const { return this->curColor; }
  // The colour of the next slide.
  const vector4& GetNextColor() const { return this->nextColor; }

 private:
  // The picture index that follows `i`: wraps in loop mode, else stays on the last.
  int NextIndex(int i) const;
  // A child name at the current object that is still free: `base`, else `base` plus a number.
  static zString FreeName(const char* base);

  zRef<zGuiSlide> refSlides[2];
  zArray<zString> pictures;
  double interval;
  double slideStartTime;
  double lastFrameTime;
  bool firstFramePending;
  bool loopMode;
  bool fadeDone;
  int prevIndex;
  int curIndex;
  vector4 curColor;
  vector4 nextColor;
  zAutoRef<zTimeServer> refTimeServer;
};

class zGuiTextureView : public zGuiWidget {
 public:
  // No texture, white, uv (0, 0) size (1, 1).
  zGuiTextureView();
  // Nothing beyond the members.
  ~zGuiTextureView() override;
  // The default brush, then the texture (at global colour white); false when hidden.
  bool Render() override;
  // Sets the texture drawn (null: none); a texture that goes away is no longer drawn.
  void SetTexture(zTexture2* tex);
  // The texture or null.
  zTexture2* GetTexture() const { return this->refTexture.getunsafe(); }
  // Sets the colour the texture is drawn with.
  void SetColor(const vector4& c) { this->color = c; }
  // Sets the uv window's top-left corner.
  void SetUvPos(const vector2& p) { this->uvPos = p; }
  // Sets the uv window's size.
  void SetUvSize(const vector2& s) { this->uvSize = s; }
  // Keeps the texture's width to height ratio (true) or stretches it over the view (false, the default).
  void SetKeepAspect(bool b) { this->keepAspect = b; }
  bool GetKeepAspect() const { return this->keepAspect; }
  // The screen rectangle the texture is drawn into: the view's, or with keep aspect the centred part of it.
  rectangle GetTextureRect();

 private:
  zRef<zTexture2> refTexture;
  vector4 color;
  vector2 uvPos;
  vector2 uvSize;
  bool keepAspect;
};

// Class-init of "zguislide".
bool zguislide_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguislide".
void* zguislide_new();
// Class-init of "zguislideshow".
bool zguislideshow_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguislideshow".
void* zguislideshow_new();
// Class-init of "zguitextureview".
bool zguitextureview_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguitextureview".
void* zguitextureview_new();
