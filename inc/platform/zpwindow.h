/*
  zpWindow: the platform's application window, behind one small interface.

  The window handler of the graphics server (gfx2/zwin32windowhandler.h)
  drives a zpWindow: it opens the one application window, styles, places,
  minimizes and restores it, switches fullscreen and always-on-top, sets the
  title, the cursor and the gamma ramp, and once per frame pumps the queued
  window and device events into a list of neutral events (zpWindowEvent).
  The pump never blocks: it drains what is queued and returns.

  Two backends implement it:
    - zpSdlWindow (platform/zpwindow_sdl.h): SDL2. Without a display SDL's
      offscreen driver is used and everything still runs (no cursor, no
      gamma ramp offscreen).
    - zpFakeWindow (platform/zpwindow_fake.h): records every call and hands
      out the events a test injected; no window system is touched.

      zpWindow* w = zpNewSdlWindow();
      w->Open("Jovar", 640, 480, zpWindow::StyleWindowed);   // hidden until Restore
      w->Restore();
      w->Place(0, 0, 640, 480, false);
      std::vector<zpWindowEvent> events;
      w->Pump(events);                                         // never waits
      void* ctx = w->CreateGLContext();                        // for the graphics device
      ...
      w->DeleteGLContext(ctx);
      w->Close();
      delete w;

  Keys are reported as virtual-key codes (zpKey below), the numbering the
  window handler's key table is written in; the backends translate their
  native key symbols into it. Mouse buttons are numbered 0 left, 1 right,
  2 middle, 3 and 4 the extra buttons.
*/
#pragma once

#include <vector>

// Virtual-key codes carried by key events. Letters are 'A'..'Z' (0x41..0x5A),
// the digit keys '0'..'9' (0x30..0x39).
enum zpKey : int {
  zpKey_None = 0x00,
  zpKey_LButton = 0x01,
  zpKey_RButton = 0x02,
  zpKey_MButton = 0x04,
  zpKey_Back = 0x08,
  zpKey_Tab = 0x09,
  zpKey_Clear = 0x0C,
  zpKey_Return = 0x0D,
  zpKey_Shift = 0x10,
  zpKey_Control = 0x11,
  zpKey_Menu = 0x12,  // Alt
  zpKey_Pause = 0x13,
  zpKey_Capital = 0x14,
  zpKey_Escape = 0x1B,
  zpKey_Space = 0x20,
  zpKey_Prior = 0x21,
  zpKey_Next = 0x22,
  zpKey_End = 0x23,
  zpKey_Home = 0x24,
  zpKey_Left = 0x25,
  zpKey_Up = 0x26,
  zpKey_Right = 0x27,
  zpKey_Down = 0x28,
  zpKey_Select = 0x29,
  zpKey_Print = 0x2A,
  zpKey_Execute = 0x2B,
  zpKey_Snapshot = 0x2C,
  zpKey_Insert = 0x2D,
  zpKey_Delete = 0x2E,
  zpKey_Help = 0x2F,
  zpKey_0 = 0x30,
  zpKey_1 = 0x31,
  zpKey_9 = 0x39,
  zpKey_A = 0x41,
  zpKey_Z = 0x5A,
  zpKey_LWin = 0x5B,
  zpKey_RWin = 0x5C,
  zpKey_Apps = 0x5D,
  zpKey_Numpad0 = 0x60,
  zpKey_Numpad9 = 0x69,
  zpKey_Multiply = 0x6A,
  zpKey_Add = 0x6B,
  zpKey_Separator = 0x6C,
  zpKey_Subtract = 0x6D,
  zpKey_Decimal = 0x6E,
  zpKey_Divide = 0x6F,
  zpKey_F1 = 0x70,
  zpKey_F24 = 0x87,
  zpKey_NumLock = 0x90,
  zpKey_Scroll = 0x91,
  zpKey_Semicolon = 0xBA,
  zpKey_Equals = 0xBB,
  zpKey_Comma = 0xBC,
  zpKey_Minus = 0xBD,
  zpKey_Period = 0xBE,
  zpKey_Slash = 0xBF,
  zpKey_Grave = 0xC0,
  zpKey_LeftBracket = 0xDB,
  zpKey_Backslash = 0xDC,
  zpKey_RightBracket = 0xDD,
  zpKey_Apostrophe = 0xDE,
};

// Modifier bits of zpWindowEvent::mods.
enum zpMod : int {
  zpMod_Shift = 1,
  zpMod_Ctrl = 2,
  zpMod_Alt = 4,
  zpMod_Gui = 8,
  zpMod_NumLock = 16,
};

// What a pumped event reports.
enum zpWindowEventType : int {
  zpEvent_None = 0,
  zpEvent_KeyDown,          // key, mods, repeat
  zpEvent_KeyUp,            // key, mods
  zpEvent_Char,             // code: a character (Unicode code point) the keyboard typed, 32 and above
  zpEvent_MouseMove,        // x, y: cursor in client pixels; dx, dy: motion since the last move
  zpEvent_ButtonDown,       // button, x, y
  zpEvent_ButtonUp,         // button, x, y
  zpEvent_DoubleClick,      // button, x, y (the SDL backend reports double clicks as two ButtonDowns)
  zpEvent_Wheel,            // dy: notches away from the user (negative towards), dx: notches to the right
  zpEvent_FocusGained,      // the window got the keyboard focus
  zpEvent_FocusLost,        // the window lost the keyboard focus
  zpEvent_Minimized,        // the window was minimized
  zpEvent_Restored,         // the window was restored or maximized from being minimized
  zpEvent_Resized,          // x, y: the new client size
  zpEvent_Exposed,          // the window needs repainting
  zpEvent_MouseEnter,       // the cursor entered the window
  zpEvent_Close,            // the user asked to close the window
  zpEvent_JoyAxis,          // device, index (axis), value (-32768..32767)
  zpEvent_JoyButtonDown,    // device, index (button)
  zpEvent_JoyButtonUp,      // device, index (button)
  zpEvent_JoyHat,           // device, index (hat), value (zpHat bits)
  zpEvent_JoyAdded,         // device: the joystick's device index
  zpEvent_JoyRemoved,       // device: the removed joystick's instance id
};

// Hat position bits of a zpEvent_JoyHat value (0 is centred).
enum zpHat : int {
  zpHat_Up = 1,
  zpHat_Right = 2,
  zpHat_Down = 4,
  zpHat_Left = 8,
};

// One event of the pump; fields a type does not use are 0.
struct zpWindowEvent {
  zpWindowEventType type = zpEvent_None;
  int key = 0;          // virtual-key code (zpKey)
  int mods = 0;         // zpMod bits
  bool repeat = false;  // key auto-repeat
  int code = 0;         // character code
  int x = 0;            // client position, or new client width
  int y = 0;            // client position, or new client height
  int dx = 0;           // relative motion or wheel notches
  int dy = 0;
  int button = 0;       // mouse button 0..4
  int device = 0;       // joystick
  int index = 0;        // joystick axis, button or hat
  int value = 0;        // joystick axis or hat value
};

// The window's type of frame.
class zpWindow {
 public:
  enum Style : int {
    StyleWindowed = 0,    // a decorated top-level window that the user can resize and maximize
    StyleFullscreen = 1,  // undecorated, covering a screen, of a fixed size
    StyleChild = 2,       // undecorated, placed inside its parent's area, of a fixed size
  };
  enum CursorMode : int {
    CursorSystem = 0,  // the system's arrow, shown
    CursorHidden = 1,  // no cursor over the window
    CursorCustom = 2,  // the colour cursor given by SetCustomCursor (the arrow while there is none)
  };

  // Nothing open.
  zpWindow() = default;
  zpWindow(const zpWindow&) = delete;
  zpWindow& operator=(const zpWindow&) = delete;
  // A backend closes its window when it is deleted.
  virtual ~zpWindow() = default;

  // Opens the window hidden, with that title, client size and style; false when it cannot.
  virtual bool Open(const char* title, int w, int h, Style style) = 0;
  // Destroys the window (and a custom cursor); nothing when it is not open.
  virtual void Close() = 0;
  // True between a successful Open and Close.
  virtual bool IsOpen() const = 0;
  // A non-zero id of the open window (0 when closed); parents are named by such ids.
  virtual unsigned int GetId() const = 0;

  // Sets the title text.
  virtual void SetTitle(const char* title) = 0;
  // Sets the window's frame style; a fullscreen window takes it when it leaves fullscreen (Place, PlaceInParent,
  // SetFullscreen false).
  virtual void SetStyle(Style style) = 0;
  // Shows the window and restores it from being minimized or hidden.
  virtual void Restore() = 0;
  // Minimizes the window.
  virtual void Minimize() = 0;
  // Leaves fullscreen and places the window: position, client size, on top of all others or not.
  virtual void Place(int x, int y, int w, int h, bool topMost) = 0;
  // Places the window at x, y inside the parent's area with that client size.
  virtual void PlaceInParent(unsigned int parentId, int x, int y, int w, int h) = 0;
  // Switches to fullscreen at that size (true) or back to a window (false).
  virtual void SetFullscreen(bool on, int w, int h) = 0;
  // True while the window is fullscreen.
  virtual bool IsFullscreen() const = 0;
  // The client size of the parent window with that id; false when there is no such window.
  virtual bool GetParentClientSize(unsigned int parentId, int& w, int& h) = 0;
  // The window's current client size (0, 0 when closed).
  virtual void GetClientSize(int& w, int& h) = 0;
  // Gives the window the keyboard focus.
  virtual void Focus() = 0;
  // Captures the mouse (motion outside the window still arrives) or releases it.
  virtual void CaptureMouse(bool capture) = 0;

  // Appends every queued event to `events` and returns at once; nothing while closed.
  virtual void Pump(std::vector<zpWindowEvent>& events) = 0;
  // Puts a key (KeyDown, KeyUp with a zpKey), typed character (Char), mouse move, button (ButtonDown,
  // ButtonUp) or wheel event on the window's own event queue, as if the window system had sent it: a later
  // Pump hands it out after what was queued before, through the backend's own translation. Scripts and
  // tests drive the program through it. False while closed and for other event types.
  virtual bool PostEvent(const zpWindowEvent& e) = 0;

  // Chooses the cursor shown over the window.
  virtual void SetCursorMode(CursorMode mode) = 0;
  // Makes a colour cursor of w x h RGBA pixels (rows top to bottom) with that hotspot; false when it cannot.
  virtual bool SetCustomCursor(const unsigned char* rgba, int w, int h, int hotX, int hotY) = 0;
  // Moves the cursor to client position x, y. A desktop's pointer is moved only while the window has the keyboard
  // focus: with another program focused it is the user's.
  virtual void WarpCursor(int x, int y) = 0;
  // The cursor's client position; false when it cannot be had.
  virtual bool GetCursorPos(int& x, int& y) = 0;

  // Sets the display's gamma ramp, 256 entries per channel; false when the platform has none (offscreen).
  virtual bool SetGammaRamp(const unsigned short* red, const unsigned short* green, const unsigned short* blue) = 0;

  // Context settings used by CreateGLContext (the SDL backend applies them when it opens the window).
  struct GLConfig {
    int major = 3;
    int minor = 3;
    bool core = true;
    int depthBits = 24;
    int stencilBits = 8;
    bool doubleBuffer = true;
  };
  // Sets the context settings; they take effect at the next Open.
  virtual void SetGLConfig(const GLConfig& config) = 0;
  // Creates an OpenGL context on the window and makes it current; null when it cannot.
  virtual void* CreateGLContext() = 0;
  // Destroys a context made by CreateGLContext (null is ignored).
  virtual void DeleteGLContext(void* context) = 0;
  // Makes the context current on the window; false when it fails.
  virtual bool MakeGLCurrent(void* context) = 0;
  // Presents the window's back buffer.
  virtual void SwapGLBuffers() = 0;
  // Sets the swap interval (0 immediate, 1 vertical sync); false when it is refused.
  virtual bool SetSwapInterval(int interval) = 0;
  // The address of an OpenGL function, or null.
  virtual void* GetGLProcAddress(const char* name) = 0;
  // The size of the window's drawable in pixels.
  virtual void GetDrawableSize(int& w, int& h) = 0;
  // The native window object (SDL_Window* for the SDL backend), or null.
  virtual void* GetNativeHandle() = 0;
};

// A new SDL2 backend (not open).
zpWindow* zpNewSdlWindow();
