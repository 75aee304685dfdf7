// The display mode value.
#include "gfx2/zdisplaymode2.h"

#include <cstring>

// Defaults: a 640 by 480 windowed display at 0,0 with vertical sync on and dialog box mode off.
zDisplayMode2::zDisplayMode2()
    : windowTitle("Zolvan2 Viewer"),
      type(Windowed),
      xPos(0),
      yPos(0),
      width(640),
      height(480),
      reserved(1),
      verticalSync(true),
      dialogBoxMode(false) {}

// Null title and icon names are stored as empty strings; width and height must be nonzero, which
// the size getters assert again on every read.
zDisplayMode2::zDisplayMode2(const char* windowTitle, Type type, unsigned short x, unsigned short y,
                             unsigned short w, unsigned short h, bool verticalSync, bool dialogBoxMode,
                             const char* iconName)
    : windowTitle(windowTitle ? windowTitle : ""),
      iconName(iconName ? iconName : ""),
      type(type),
      xPos(x),
      yPos(y),
      width(w),
      height(h),
      reserved(1),
      verticalSync(verticalSync),
      dialogBoxMode(dialogBoxMode) {
  z_assert(w > 0);
  z_assert(h > 0);
}

// Replaces every field the constructor takes, with the same null and size rules.
void zDisplayMode2::Set(const char* windowTitle, Type type, unsigned short x, unsigned short y,
                        unsigned short w, unsigned short h, bool verticalSync, bool dialogBoxMode,
                        const char* iconName) {
  z_assert(w > 0);
  z_assert(h > 0);
  this->windowTitle = windowTitle ? windowTitle : "";
  this->iconName = iconName ? iconName : "";
  this->type = type;
  this->xPos = x;
  this->yPos = y;
  this->width = w;
  this->height = h;
  this->verticalSync = verticalSync;
  this->dialogBoxMode = dialogBoxMode;
}

void zDisplayMode2::SetWindowTitle(const char* title) { this->windowTitle = title ? title : ""; }

const char* zDisplayMode2::GetWindowTitle() const { return this->windowTitle.Get(); }

void zDisplayMode2::SetIcon(const char* name) { this->iconName = name ? name : ""; }

// An empty icon name is reported as null, so callers can tell that no icon was set.
const char* zDisplayMode2::GetIcon() const { return this->iconName.IsEmpty() ? nullptr : this->iconName.Get(); }

void zDisplayMode2::SetType(Type t) { this->type = t; }

zDisplayMode2::Type zDisplayMode2::GetType() const { return this->type; }

unsigned short zDisplayMode2::GetXPos() const { return this->xPos; }

unsigned short zDisplayMode2::GetYPos() const { return this->yPos; }

void zDisplayMode2::SetWidth(unsigned short w) {
  z_assert(w > 0);
  this->width = w;
}

unsigned short zDisplayMode2::GetWidth() const {
  z_assert(this->width > 0);
  return this->width;
}

void zDisplayMode2::SetHeight(unsigned short h) {
  z_assert(h > 0);
  this->height = h;
}

unsigned short zDisplayMode2::GetHeight() const {
  z_assert(this->height > 0);
  return this->height;
}

void zDisplayMode2::SetDialogBoxMode(bool b) { this->dialogBoxMode = b; }

bool zDisplayMode2::GetDialogBoxMode() const { return this->dialogBoxMode; }

bool zDisplayMode2::GetVerticalSync() const { return this->verticalSync; }

// Matching is case-sensitive, and any unrecognised text maps to Fullscreen, so "Windowed" with a
// capital W gives Fullscreen.
zDisplayMode2::Type zDisplayMode2::StringToType(const char* str) {
  z_assert(str);
  if (0 == strcmp(str, "windowed")) return Windowed;
  if (0 == strcmp(str, "alwaysontop")) return AlwaysOnTop;
  if (0 == strcmp(str, "childwindow")) return ChildWindow;
  return Fullscreen;
}

// Each of the three named types prints as the string StringToType maps back to it; every other
// value, Fullscreen included, prints as "fullscreen".
const char* zDisplayMode2::TypeToString(Type t) {
  switch (t) {
    case Windowed:
      return "windowed";
    case AlwaysOnTop:
      return "alwaysontop";
    case ChildWindow:
      return "childwindow";
    default:
      return "fullscreen";
  }
}
