/*
  zInputMapping: one declared mapping from an input (an event pattern read
  from a channel text such as "keyb0:space") and a modifier ("down",
  "pressed", ...) to a target: a named input state or a script command.

  The input server creates mappings in zInputServer::Map and runs them once
  per frame in its mapping pass:

      m->BeginFrame(now);              // every mapping first
      m->CollectEvents(inputServer);   // then every mapping
      m->Evaluate();                   // then every mapping
      if (m->HasFired()) ...           // state bits AND modifier mask

  State bits track a press over frames: held, went down, went up, became
  long, held long, double. Frame marks carry what the events of the frame
  said (press seen, release seen) and whether the mapping was declared again
  since the last begin map (stale).
*/
#pragma once

#include "input/zinputevent.h"
#include "util/zhashnode.h"

class zInputServer;
class zInputState;

class zInputMapping : public zHashNode {
 public:
  // State bits.
  enum {
    Held = 1,        // the input is down
    WentDown = 2,    // went down this frame
    WentUp = 4,      // went up this frame
    BecameLong = 8,  // became a long press this frame
    HeldLong = 16,   // held longer than the long-press time
    Double = 32,     // this press followed the previous one within the double-click time
  };
  // Frame marks.
  enum {
    Stale = 1,        // not declared again since the last begin map
    ReleaseSeen = 2,  // a release reached the mapping this frame
    PressSeen = 4,    // a press reached the mapping this frame
  };

  // A mapping named `key` owning `pattern`, with the server's long-press and
  // double-click times of the moment and the modifier mask.
  zInputMapping(zInputServer* server, const char* key, zInputEvent* pattern, double longPressedTime,
                double doubleClickTime, int modMask);
  // Deletes the pattern, frees the command and releases the state.
  ~zInputMapping();

  // The modifier mask of a modifier word, -1 for a word that is none of the six.
  static int ModifierMask(const char* modifier);

  // Targets a state (nullptr: none); a different old state is released, a held mapping gets a release seen.
  void SetState(zInputState* state);
  // The targeted state, or null.
  zInputState* GetState() const { return this->state; }
  // Targets a script command (a copy is kept; an old state is released).
  void SetCommand(const char* cmd);
  // The script command, or null.
  const char* GetCommand() const { return this->command; }
  // The event pattern.
  const zInputEvent* GetPattern() const { return this->pattern; }

  // Start of the mapping pass: clears the frame's bits and the state, detects a long press.
  void BeginFrame(double time);
  // Reads the frame's matching events (handled ones skipped) into the seen marks and the axis value.
  void CollectEvents(zInputServer* server);
  // Turns the seen marks into state bits; the frame is then evaluated.
  void Evaluate();
  // True when the state bits meet the modifier mask (asserts an evaluated frame).
  bool HasFired() const;
  // Gives a held mapping a release seen and resets the axis value (focus changes).
  void ReleaseOnFocus();
  // Clears state bits and frame marks except the stale mark (input reset).
  void Reset();

  // The state bits.
  int GetStateBits() const { return this->stateBits; }
  // The modifier mask.
  int GetModMask() const { return this->modMask; }
  // The axis value of the last matching axis or mouse event.
  float GetAxisValue() const { return this->axisValue; }
  // Marks the mapping stale or declared.
  void SetStale(bool b) { this->frameMarks = b ? (this->frameMarks | Stale) : (this->frameMarks & ~Stale); }
  // True when not declared again since the last begin map.
  bool IsStale() const { return (this->frameMarks & Stale) != 0; }
  // The long-press time copied at creation.
  double GetLongPressedTime() const { return this->longPressedTime; }
  // The double-click time copied at creation.
  double GetDoubleClickTime() const { return this->doubleClickTime; }

  zInputMapping(const zInputMapping&) = delete;
  zInputMapping& operator=(const zInputMapping&) = delete;

 private:
  zInputServer* inputServer;
  zInputEvent* pattern;
  zInputState* state;
  char* command;
  double downTime;
  double curTime;
  double longPressedTime;
  double doubleClickTime;
  float axisValue;
  bool stateValid;
  bool pressedBefore;
  int stateBits;
  int modMask;
  int frameMarks;
};
