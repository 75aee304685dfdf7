// zGuiEvent: the GUI event and its type names.
#include "gui/zguievent.h"

#include <cstring>

#include "gui/zguiwidget.h"

namespace {

// Index 0 is the invalid type and has no name. The rest must follow the event type numbering,
// since both lookups index this table directly.
const char* const kTypeNames[zGuiEvent::NumTypes] = {
    nullptr,          "ButtonDown",       "ButtonUp",          "RButtonDown",         "RButtonUp",
    "DoubleClick",    "Char",             "KeyDown",           "KeyUp",               "Show",
    "Action",         "Enabled",          "Disabled",          "SliderChanged",       "SelectionChanged",
    "SelectionDblClicked", "DialogCancel", "DialogOk",         "WheelUp",             "WheelDown",
    "MenuEntrySelected", "DragBoxStarted", "DragBoxFinished",  "DragBoxCancelled",    "DragBoxUpdated",
};

}  // namespace

zGuiEvent::zGuiEvent(zGuiWidget* widget, int t) : type(t) { this->refWidget.set(widget); }

zGuiWidget* zGuiEvent::GetWidget() const { return this->refWidget.getunsafe(); }

int zGuiEvent::StringToType(const char* str) {
  // The match is exact and case-sensitive, from index 1. A null or unknown name gives InvalidType,
  // for example "buttonup".
  if (!str) return InvalidType;
  for (int i = 1; i < NumTypes; i++) {
    if (0 == std::strcmp(str, kTypeNames[i])) return i;
  }
  return InvalidType;
}

const char* zGuiEvent::TypeToString(int t) {
  // Returns null for 0, for negatives and for anything at or past NumTypes.
  if (t < 1 || t >= NumTypes) return nullptr;
  return kTypeNames[t];
}
