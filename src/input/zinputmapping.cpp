// zInputMapping: one mapping of an input and a modifier to a state or a script command.
#include "input/zinputmapping.h"

#include <cstdlib>
#include <cstring>

#include "input/zinputserver.h"
#include "util/zstrfuncs.h"

// Takes over pattern, which the destructor releases to the server. The mapping starts with no
// state or command and all bits clear.
zInputMapping::zInputMapping(zInputServer* server, const char* key, zInputEvent* pattern,
                             double longPressedTime, double doubleClickTime, int modMask)
    : zHashNode(key),
      inputServer(server),
      pattern(pattern),
      state(nullptr),
      command(nullptr),
      downTime(0.0),
      curTime(0.0),
      longPressedTime(longPressedTime),
      doubleClickTime(doubleClickTime),
      axisValue(0.0f),
      stateValid(false),
      pressedBefore(false),
      stateBits(0),
      modMask(modMask),
      frameMarks(0) {
  z_assert(server);
  z_assert(pattern);
}

zInputMapping::~zInputMapping() {
  if (this->pattern) this->inputServer->ReleaseEvent(this->pattern);
  this->pattern = nullptr;
  // The command comes from z_strdup and is freed with free.
  if (this->command) free(this->command);
  this->command = nullptr;
  if (this->state) this->inputServer->ReleaseState(this->state);
  this->state = nullptr;
}

int zInputMapping::ModifierMask(const char* modifier) {
  static const struct {
    const char* word;
    int mask;
  } table[] = {{"pressed", Held}, {"down", WentDown}, {"up", WentUp},
               {"longdown", BecameLong}, {"long", HeldLong}, {"double", Double}};
  // Maps a modifier word to its bit. "longdown" is BecameLong, set only in the frame a press turns
  // long; "long" is HeldLong, which lasts as long as the press. A null or unknown word gives -1.
  if (!modifier) return -1;
  for (const auto& m : table) {
    if (0 == std::strcmp(m.word, modifier)) return m.mask;
  }
  return -1;
}

void zInputMapping::SetState(zInputState* newState) {
  // A mapping drives either a state or a command: setting a state drops the command, and
  // SetCommand releases the state.
  if (this->command) {
    free(this->command);
    this->command = nullptr;
  }
  // Setting the same state again adds no second reference.
  if (this->state == newState) return;
  if (this->state) {
    // The old state loses the press this mapping was holding.
    if (this->stateBits & Held) this->frameMarks |= ReleaseSeen;
    this->inputServer->ReleaseState(this->state);
    this->state = nullptr;
  }
  this->state = newState;
  if (newState) newState->AddRef();
}

void zInputMapping::SetCommand(const char* cmd) {
  z_assert(cmd);
  // The copy is made before the old text is freed, so cmd may be the current command.
  char* copy = z_strdup(cmd);
  z_assert(copy);
  if (this->command) free(this->command);
  this->command = copy;
  if (this->state) {
    this->inputServer->ReleaseState(this->state);
    this->state = nullptr;
  }
}

void zInputMapping::BeginFrame(double time) {
  this->stateValid = false;
  this->curTime = time;
  if (this->state) {
    this->state->SetPressed(false);
    this->state->SetValue(0.0f);
  }
  // Only Held and HeldLong carry over to the new frame; the one-frame bits are cleared.
  this->stateBits &= (Held | HeldLong);
  // Example: with longPressedTime 0.5, a press at 1.0 and a frame at 1.6, 0.6 > 0.5 sets
  // BecameLong and HeldLong; the next frame keeps only HeldLong.
  if ((this->stateBits & Held) && (this->curTime - this->downTime) > this->longPressedTime) {
    if (!(this->stateBits & HeldLong)) this->stateBits |= BecameLong;
    this->stateBits |= HeldLong;
  }
}

void zInputMapping::CollectEvents(zInputServer* server) {
  for (zInputEvent* e = server->FirstMatchingEvent(this->pattern); e;
       e = server->NextMatchingEvent(this->pattern, e)) {
    // Events already handled are skipped. Presses and releases are only marked here and applied in
    // Evaluate, and the last matching move sets axisValue.
    if (e->IsHandled()) continue;
    switch (e->GetType()) {
      case Z_INPUT_KEY_DOWN:
      case Z_INPUT_BUTTON_DOWN:
        this->frameMarks |= PressSeen;
        break;
      case Z_INPUT_KEY_UP:
      case Z_INPUT_BUTTON_UP:
        this->frameMarks |= ReleaseSeen;
        break;
      case Z_INPUT_MOUSE_MOVE:
      case Z_INPUT_AXIS_MOVE:
        this->axisValue = e->GetAxisValue();
        break;
      default:
        break;
    }
  }
}

void zInputMapping::Evaluate() {
  if ((this->frameMarks & PressSeen) && !(this->stateBits & Held)) {
    this->stateBits |= (Held | WentDown);
    // The very first press of a mapping follows no earlier press.
    if (this->pressedBefore && (this->curTime - this->downTime) < this->doubleClickTime) {
      this->stateBits |= Double;
    }
    this->downTime = this->curTime;
    this->pressedBefore = true;
  }
  // A press and a release in the same frame set both WentDown and WentUp and leave Held clear.
  if (this->frameMarks & ReleaseSeen) {
    this->stateBits &= ~(Held | HeldLong);
    this->stateBits |= WentUp;
  }
  this->frameMarks &= ~(PressSeen | ReleaseSeen);
  this->stateValid = true;
}

bool zInputMapping::HasFired() const {
  // Evaluate must run each frame before this; the mapping fires when any bit of modMask is set.
  if (!this->stateValid) z_assert_failed("this->state_valid", __FILE__, __LINE__);
  return (this->stateBits & this->modMask) != 0;
}

void zInputMapping::ReleaseOnFocus() {
  if (this->stateBits & Held) this->frameMarks |= ReleaseSeen;
  this->axisValue = 0.0f;
}

void zInputMapping::Reset() {
  // Only the Stale mark survives a reset.
  this->stateBits = 0;
  this->frameMarks &= Stale;
}
