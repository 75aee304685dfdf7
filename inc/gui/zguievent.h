/*
  zGuiEvent: one GUI event (no script class). It names the widget it
  concerns (a zRef, empty once the widget dies) and its type. Whoever posts
  it builds it on the stack and hands it to zGuiServer::PutEvent, which
  passes its address to every registered listener's OnEvent:

      zGuiEvent event(this, zGuiEvent::Action);
      zGuiServer::Instance()->PutEvent(event);

  Listeners receive every event of every widget and filter by widget and
  type themselves.
*/
#pragma once

#include "kernel/zref.h"

class zGuiWidget;

class zGuiEvent {
 public:
  // The event types; StringToType knows them by the names in the comments.
  enum Type : int {
    InvalidType = 0,
    ButtonDown = 1,            // "ButtonDown"
    ButtonUp = 2,              // "ButtonUp"
    RButtonDown = 3,           // "RButtonDown"
    RButtonUp = 4,             // "RButtonUp"
    DoubleClick = 5,           // "DoubleClick"
    Char = 6,                  // "Char"
    KeyDown = 7,               // "KeyDown"
    KeyUp = 8,                 // "KeyUp"
    Show = 9,                  // "Show"
    Action = 10,               // "Action"
    Enabled = 11,              // "Enabled"
    Disabled = 12,             // "Disabled"
    SliderChanged = 13,        // "SliderChanged"
    SelectionChanged = 14,     // "SelectionChanged"
    SelectionDblClicked = 15,  // "SelectionDblClicked"
    DialogCancel = 16,         // "DialogCancel"
    DialogOk = 17,             // "DialogOk"
    WheelUp = 18,              // "WheelUp"
    WheelDown = 19,            // "WheelDown"
    MenuEntrySelected = 20,    // "MenuEntrySelected"
    DragBoxStarted = 21,       // "DragBoxStarted"
    DragBoxFinished = 22,      // "DragBoxFinished"
    DragBoxCancelled = 23,     // "DragBoxCancelled"
    DragBoxUpdated = 24,       // "DragBoxUpdated"
    NumTypes = 25,
  };

  // An event of `type` about `widget` (which may be null).
  zGuiEvent(zGuiWidget* widget, int type);
  zGuiEvent(const zGuiEvent&) = delete;
  zGuiEvent& operator=(const zGuiEvent&) = delete;

  // The widget, or null when it died (or there was none).
  zGuiWidget* GetWidget() const;
  // The event type.
  int GetType() const { return this->type; }
  // The type of an exact, case-sensitive name; 0 for any other text (and for null).
  static int StringToType(const char* str);
  // The name of a type, or null for a type outside 1..24.
  static const char* TypeToString(int type);

 private:
  zRef<zGuiWidget> refWidget;
  int type;
};
