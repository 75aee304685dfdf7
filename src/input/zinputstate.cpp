// zInputState: a named pressed flag and slider value.
#include "input/zinputstate.h"

#include "kernel/ztypes.h"

zInputState::zInputState(const char* name) : zHashNode(name), refCount(0), pressed(false), value(0.0f) {}

// Asserts that a reference is held, then drops one and returns true once none remain.
bool zInputState::RemRef() {
  if (!(this->refCount > 0)) z_assert_failed("this->refCount > 0", __FILE__, __LINE__);
  this->refCount--;
  return this->refCount <= 0;
}

// Accumulates into the value, clamped to 0..1; for example, 0.8 plus 0.5 gives 1.0.
void zInputState::AddValue(float v) {
  this->value += v;
  if (this->value > 1.0f) this->value = 1.0f;
  if (this->value < 0.0f) this->value = 0.0f;
}
