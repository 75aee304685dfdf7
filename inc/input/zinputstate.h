/*
  zInputState: a named input state that code polls once per frame.

  Mappings (zInputMapping) target states by name; the input server's trigger
  clears every targeted state, then sets `pressed` and adds to the slider
  value of each state whose mapping fired this frame. A state lives while at
  least one mapping targets it (the reference count below); the input server
  deletes it when the last one lets go.

      if (inputServer->GetButton("Quit")) ...
      float f = inputServer->GetSlider("MoveForward");   // 0..1
*/
#pragma once

#include "util/zhashnode.h"

class zInputState : public zHashNode {
 public:
  // A state of that name: count 0, not pressed, value 0.
  explicit zInputState(const char* name);

  // One more mapping targets the state.
  void AddRef() { this->refCount++; }
  // One mapping less (asserts a positive count); true when none is left.
  bool RemRef();
  // The number of mappings targeting the state.
  int GetRefCount() const { return this->refCount; }

  // Sets the pressed flag.
  void SetPressed(bool b) { this->pressed = b; }
  // True when a mapping on the state fired this frame.
  bool GetPressed() const { return this->pressed; }
  // Sets the slider value as it is.
  void SetValue(float v) { this->value = v; }
  // Adds to the slider value and clamps it to 0..1.
  void AddValue(float v);
  // The slider value, 0..1.
  float GetValue() const { return this->value; }

 private:
  int refCount;
  bool pressed;
  float value;
};
