/*
  zRpRenderTarget: a named offscreen texture of the render path. Its size
  is either explicit (width and height both at least 1) or the display size
  times relSize, truncated. The texture is made by the graphics server's
  NewRenderTarget under the entry's name, so passes and other users find it
  by that name.

      zRpRenderTarget rt;
      rt.SetName("downsample");
      rt.SetFormat(zTexture2::A8R8G8B8);
      rt.SetRelSize(0.25f);
      renderPath.AddRenderTarget(rt);    // creates the texture

  A copy shares the texture and holds its own reference to it.
*/
#pragma once

#include "gfx2/ztexture2.h"
#include "kernel/zref.h"
#include "util/zstring.h"

class zRpRenderTarget {
 public:
  // No name, X8R8G8B8, relSize 1, no explicit size, no texture.
  zRpRenderTarget();
  // Shares the source's texture (one more reference).
  zRpRenderTarget(const zRpRenderTarget& rhs);
  // Releases the texture.
  ~zRpRenderTarget();
  // Copies the fields and shares the source's texture.
  zRpRenderTarget& operator=(const zRpRenderTarget& rhs);

  // Sets the name (also the texture resource's name).
  void SetName(const char* n) { this->name = n; }
  // The name.
  const zString& GetName() const { return this->name; }
  // Sets the pixel format.
  void SetFormat(zTexture2::Format f) { this->format = f; }
  // The pixel format.
  zTexture2::Format GetFormat() const { return this->format; }
  // Sets the size relative to the display.
  void SetRelSize(float s) { this->relSize = s; }
  // The size relative to the display.
  float GetRelSize() const { return this->relSize; }
  // Sets the explicit width (used only together with a height of at least 1).
  void SetWidth(int w) { this->width = w; }
  // The explicit width.
  int GetWidth() const { return this->width; }
  // Sets the explicit height.
  void SetHeight(int h) { this->height = h; }
  // The explicit height.
  int GetHeight() const { return this->height; }
  // The size the texture gets: explicit when both are at least 1, else display size x relSize.
  void ComputeSize(int& w, int& h) const;
  // Creates the texture when there is none; false (logged) when the graphics server gives none.
  bool Validate();
  // The texture, or null.
  zTexture2* GetTexture() const { return this->refTexture.getunsafe(); }

 private:
  // Drops the texture reference.
  void ReleaseTexture();

  zString name;
  zTexture2::Format format;
  float relSize;
  int width;
  int height;
  zRef<zTexture2> refTexture;
};
