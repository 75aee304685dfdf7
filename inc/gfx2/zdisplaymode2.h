// The value that describes the window or screen the graphics server opens:
// title, icon, window type, position, size, vertical sync and dialog-box mode.
//
// The program fills one from its command line and hands it to the graphics
// server, whose window and device code read it:
//
//     zDisplayMode2 mode("Jovar", zDisplayMode2::Windowed, 0, 0, 800, 600, true, false, "Icon");
//     gfx->SetDisplayMode(mode);
//
// Width and height must be greater than 0: a zero size is a fatal assertion,
// so callers check sizes that come from outside before they get here.
#pragma once

#include "kernel/ztypes.h"
#include "util/zstring.h"

class zDisplayMode2 {
 public:
  // The kinds of window.
  enum Type : int {
    Windowed = 0,
    Fullscreen = 1,
    AlwaysOnTop = 2,
    ChildWindow = 3,
  };

  // "Zolvan2 Viewer", no icon, windowed at 0,0, 640 x 480, vertical sync on, dialog-box mode off.
  zDisplayMode2();
  // Stores everything, then asserts a non-zero width and height.
  zDisplayMode2(const char* windowTitle, Type type, unsigned short x, unsigned short y, unsigned short w,
                unsigned short h, bool verticalSync, bool dialogBoxMode, const char* iconName);
  // Copies every field.
  zDisplayMode2(const zDisplayMode2& rhs) = default;
  // Copies every field.
  zDisplayMode2& operator=(const zDisplayMode2& rhs) = default;

  // Asserts a non-zero width and height, then stores everything.
  void Set(const char* windowTitle, Type type, unsigned short x, unsigned short y, unsigned short w,
           unsigned short h, bool verticalSync, bool dialogBoxMode, const char* iconName);
  // Sets the window title (null gives an empty title).
  void SetWindowTitle(const char* title);
  // The window title.
  const char* GetWindowTitle() const;
  // Sets the icon resource name (null gives none).
  void SetIcon(const char* iconName);
  // The icon resource name, null when there is none.
  const char* GetIcon() const;
  // Sets the window type.
  void SetType(Type t);
  // The window type.
  Type GetType() const;
  // The window's x position.
  unsigned short GetXPos() const;
  // The window's y position.
  unsigned short GetYPos() const;
  // Sets the width (asserts w > 0).
  void SetWidth(unsigned short w);
  // The width (asserts it is above 0).
  unsigned short GetWidth() const;
  // Sets the height (asserts h > 0).
  void SetHeight(unsigned short h);
  // The height (asserts it is above 0).
  unsigned short GetHeight() const;
  // Sets whether the device may enter the dialog-box mode.
  void SetDialogBoxMode(bool b);
  // Whether the device may enter the dialog-box mode.
  bool GetDialogBoxMode() const;
  // Whether presenting waits for the vertical blank.
  bool GetVerticalSync() const;

  // "windowed", "alwaysontop", "childwindow" give their types; every other text gives Fullscreen.
  static Type StringToType(const char* str);
  // The name of a type; every value that is no other type gives "fullscreen".
  static const char* TypeToString(Type t);

 private:
  zString windowTitle;
  zString iconName;
  Type type;
  unsigned short xPos;
  unsigned short yPos;
  unsigned short width;
  unsigned short height;
  [[maybe_unused]] int reserved;  // 1 from both constructors; nothing changes it
  bool verticalSync;
  bool dialogBoxMode;
};
