// zpPresentArea: the picture's place in its window.
#include "platform/zppresentarea.h"

#include <algorithm>
#include <cmath>

zpPresentArea zpGetPresentArea(int backW, int backH, int winW, int winH) {
  zpPresentArea a;
  // A window size of zero or less falls back to the picture's size, and each side is held to at
  // least 1, so later divisions by w and h never divide by zero.
  a.w = std::max(winW > 0 ? winW : backW, 1);
  a.h = std::max(winH > 0 ? winH : backH, 1);
  return a;
}

zpPicturePoint zpWindowToPicture(const zpPresentArea& area, int backW, int backH, int x, int y) {
  zpPicturePoint p;
  const int w = std::max(area.w, 1);
  const int h = std::max(area.h, 1);
  // The relative coordinates are not clamped: a point left of or above the area gives a negative
  // value, and a point past it gives a value above 1.
  p.relX = float(x - area.x) / float(w);
  p.relY = float(y - area.y) / float(h);
  // Whole numbers in double precision: a window of the picture's own size gives every pixel unchanged.
  p.x = int(std::floor(double(x - area.x) * double(backW) / double(w)));
  p.y = int(std::floor(double(y - area.y) * double(backH) / double(h)));
  return p;
}

void zpPictureToWindow(const zpPresentArea& area, float relX, float relY, int& x, int& y) {
  const int w = std::max(area.w, 1);
  const int h = std::max(area.h, 1);
  const float cx = std::isfinite(relX) ? std::clamp(relX, 0.0f, 1.0f) : 0.0f;
  const float cy = std::isfinite(relY) ? std::clamp(relY, 0.0f, 1.0f) : 0.0f;
  // A relX of exactly 1.0 would land one past the area, so the result is held to the last pixel:
  // with w=800, floor(1.0*800)=800 is kept at 799.
  x = area.x + std::min(int(std::floor(cx * float(w))), w - 1);
  y = area.y + std::min(int(std::floor(cy * float(h))), h - 1);
}
