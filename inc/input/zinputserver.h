/*
  zInputServer: the one place where the input of a frame is collected and
  interpreted (script class "zinputserver", superclass "zroot"; singleton).

  During a frame the producers link zInputEvent records into the server's
  event list (the window handler: keyboard keyb0 and window mouse mouse0,
  and focus changes through ObtainFocus / LoseFocus; input devices: joysticks
  and relative mice). Once per frame the application calls Trigger with the
  current time: the server logs the events when asked, lets the console take
  the keys it wants, runs the input mappings, sets the named input states,
  runs the script commands that fired (at most 16 a frame) and remembers the
  last window mouse position. Readers then poll the states and walk the
  events (the GUI), and the frame ends with FlushEvents.

      zInputServer* is = (zInputServer*)ks->New("zinputserver", "/sys/servers/input");
      is->BeginMap();
      is->Map("keyb0:esc.down", "Quit");
      is->Map("keyb0:f12.down", "script:/sys/servers/gfx.savescreenshot shot.jpg");
      is->EndMap();
      ...                                   // every frame:
      is->Trigger(timeServer->GetTime());
      if (is->GetButton("Quit")) ...
      is->FlushEvents();

  Mappings are declared between BeginMap and EndMap (scripts: beginmap, map,
  endmap); a redeclaration keeps the mappings named again, with their state,
  and deletes the others with the states only they targeted.

  The server publishes the window devices under /sys/share/input/devs
  (keyb0 with one channel per key name, mouse0 with btn0..btn2) and one
  placeholder object per state under /sys/share/input/states. A channel is a
  zEnv whose text describes the event it stands for, as
  "devid=65536 type=1 key=12"; scripts name inputs as "<device>:<channel>",
  optionally followed by ".<modifier>".

  The window handler reaches the server through zWindowInputSink (the
  server at /sys/servers/input, cross-cast from zRoot): PutWindowEvent links
  one event, OnWindowFocus calls ObtainFocus or LoseFocus. The raw pumped
  events (PutWindowRawEvent) are for device back ends that read relative
  mice and joysticks from them; the base server ignores them.

  The C++ interface asserts its preconditions (BeginMap twice, Map outside
  BeginMap/EndMap); the script commands check them first and only log, so
  no script reaches those assertions.
*/
#pragma once

#include "gfx2/zwindowinput.h"
#include "input/zinputevent.h"
#include "input/zinputmapping.h"
#include "input/zinputstate.h"
#include "kernel/zautoref.h"
#include "kernel/zref.h"
#include "kernel/zroot.h"
#include "kernel/zscriptserver.h"
#include "mathlib/vector2.h"
#include "util/zhashlist.h"
#include "util/zlist.h"

class zInputServer : public zRoot, public zWindowInputSink {
 public:
  // Most script commands queued in one frame; further fired commands are dropped.
  static const int MaxScriptCmds = 16;
  // Size of the buffer a channel text is read into (texts must be shorter).
  static const int ChannelTextSize = 128;
  // Size of the buffer an event text of a mapping is read into (the first 31 characters count).
  static const int EventTextSize = 32;
  // Size of the buffer a mapping key "<event text>_<state text>" is formed in (keys must be shorter).
  static const int MappingKeySize = 512;

  // Empty lists, default times, the singleton check, the input objects and the window devices.
  zInputServer();
  // Asserts an empty script queue, flushes events, releases the input objects, deletes mappings and states.
  ~zInputServer() override;
  // The singleton, or null when none exists.
  static zInputServer* Instance() { return Singleton; }

  // Prepares the server once the display window exists; nothing here (device back ends override it).
  virtual void Open();
  // Interprets the frame's events at `time` seconds: console, mappings, states, script commands, mouse.
  virtual void Trigger(double time);

  // --- the window handler's side ---
  // Links one event of the application window (keyb0, mouse0); true.
  bool PutWindowEvent(const zWindowInputEvent& e) override;
  // The window gained (ObtainFocus) or lost (LoseFocus) the keyboard focus.
  void OnWindowFocus(bool obtained) override;
  // A raw pumped event; ignored here (device back ends read relative mice and joysticks from it).
  void PutWindowRawEvent(const zpWindowEvent& e) override;

  // --- event list ---
  // A new event with every field 0, not linked.
  zInputEvent* NewEvent();
  // Appends an unlinked event to the frame's list (asserts "!e->IsLinked()").
  void LinkEvent(zInputEvent* e);
  // Removes a linked event from the list (asserts "e->IsLinked()").
  void UnlinkEvent(zInputEvent* e);
  // Unlinks the event when linked and deletes it.
  void ReleaseEvent(zInputEvent* e);
  // Removes and deletes every event of the list.
  void FlushEvents();
  // The first event of the frame, or null.
  zInputEvent* FirstEvent() const;
  // The event after `e`, or null.
  zInputEvent* NextEvent(const zInputEvent* e) const;
  // True when the two events stand for the same input.
  static bool MatchEvent(const zInputEvent* a, const zInputEvent* b);
  // The first event of the list that matches the pattern, or null.
  zInputEvent* FirstMatchingEvent(const zInputEvent* pattern) const;
  // The first event after `after` that matches the pattern, or null.
  zInputEvent* NextMatchingEvent(const zInputEvent* pattern, const zInputEvent* after) const;
  // Fills a pattern from "<device>:<channel>"; false when the text or the channel is bad.
  bool GetChannelEvent(const char* text, zInputEvent* e);
  // The integer after `word` in a channel string ("devid=65536 type=1 key=4"), 0 when missing.
  static int GetChannelValue(const char* channelString, const char* word);

  // --- synthetic input (scripts and tests drive the program through the window's path) ---
  // Puts a key press (down) or release of a keyb0 channel ("keyb0:f1") as the window would; false for no key channel.
  bool PutKey(const char* channel, bool down);
  // Puts one character event per byte of the text (codes 32..255; others are skipped); the number put.
  int PutText(const char* text);
  // Puts a window mouse event (MouseMove, ButtonDown or ButtonUp of zWindowInputEvent) at a relative position.
  bool PutMouse(int type, int button, float relX, float relY);
  // The same three, one step further out: onto the application window's own event queue (the graphics
  // server's window, zpWindow::PostEvent), so the window's pump and its translation of keys and pixel
  // positions run too; the events arrive with the window's next Trigger. PostMouse's relative position is
  // one in the picture: it is posted at the window pixel that shows it, also in a resized window. False
  // without an open window (and as the Put versions for a bad channel).
  bool PostKey(const char* channel, bool down);
  int PostText(const char* text);
  bool PostMouse(int type, int button, float relX, float relY);
  // Mouse motion of dx, dy pixels (what relative mice read), the cursor reported at the window's centre moved
  // by that much; and wheel notches (positive away from the user). Onto the window's queue as the three above.
  bool PostMotion(int dx, int dy);
  bool PostWheel(int notches);

  // --- mappings and states ---
  // Begins a mapping declaration: every mapping becomes stale (asserts not in begin map).
  void BeginMap();
  // Maps an event text ("keyb0:space.down") to a state name or "script:<command>"; false when the event text is bad.
  bool Map(const char* eventText, const char* stateText);
  // Ends the declaration: deletes the mappings not declared again (asserts in begin map).
  void EndMap();
  // True between BeginMap and EndMap.
  bool IsInBeginMap() const { return this->inBeginMap; }
  // The pressed flag of the named state, false when there is none (virtual for test doubles).
  virtual bool GetButton(const char* stateName);
  // The slider value of the named state, 0 when there is none (virtual for test doubles).
  virtual float GetSlider(const char* stateName);
  // The mapping of that key ("<event text>_<state text>"), or null.
  zInputMapping* FindMapping(const char* key) const;
  // The state of that name, or null.
  zInputState* FindState(const char* name) const;
  // The first mapping in declaration order, or null (walk on with GetSucc).
  zInputMapping* FirstMapping() const { return static_cast<zInputMapping*>(this->mappings.GetHead()); }
  // Drops one mapping's hold on a state; the state is deleted when none is left.
  void ReleaseState(zInputState* state);
  // The window gained the focus: held mappings are released at the next pass.
  void ObtainFocus();
  // The window lost the focus: held mappings are released at the next pass.
  void LoseFocus();
  // Flushes the events and clears every mapping's bits and every state.
  void ResetInput();

  // --- settings ---
  // Turns event logging on (logs "already logging" when it is on).
  void StartLogging();
  // Turns event logging off (logs "not logging!" when it is off).
  void StopLogging();
  // True while events are logged.
  bool IsLogging() const { return this->logging; }
  // Sets the long-press time in seconds for mappings made afterwards.
  void SetLongPressedTime(double t) { this->longPressedTime = t; }
  // The long-press time in seconds.
  double GetLongPressedTime() const { return this->longPressedTime; }
  // Sets the double-click time in seconds for mappings made afterwards.
  void SetDoubleClickTime(double t) { this->doubleClickTime = t; }
  // The double-click time in seconds.
  double GetDoubleClickTime() const { return this->doubleClickTime; }
  // Sets the relative mouse factor (logged).
  void SetMouseFactor(float f);
  // The relative mouse factor.
  float GetMouseFactor() const { return this->mouseFactor; }
  // Sets whether relative mouse y is inverted (logged).
  void SetMouseInvert(bool b);
  // True when relative mouse y is inverted.
  bool GetMouseInvert() const { return this->invertMouse; }
  // The relative position of the frame's last window mouse move.
  const vector2& GetMousePos() const { return this->mousePos; }
  // The time handed to the last Trigger.
  double GetTime() const { return this->curTime; }
  // The number of script commands waiting in the queue (0 between frames).
  int GetNumQueuedCmds() const { return this->actScript; }

  static zInputServer* Singleton;

 protected:
  // Publishes keyb0 and mouse0 with their channels under /sys/share/input/devs.
  void ExportWindowDevices();
  // Logs every event of the list, one line each.
  void LogEvents();
  // Lets the console consume the frame's events (marks them handled).
  void ConsoleHandleEvents();
  // Runs the mapping pass over every mapping at the current time.
  void MappingPass();
  // Applies fired mappings to the states and queues their commands.
  void OutputMappings();
  // Runs and frees the queued commands in order; false when a command deleted the server.
  bool RunScriptQueue();
  // Takes the relative position of the last window mouse move.
  void UpdateMousePos();
  // The state of that name, created (with its placeholder object) when missing; null when the name is unusable.
  zInputState* FindOrCreateState(const char* name);

  double curTime;
  zAutoRef<zScriptServer> refScriptServer;
  zAutoRef<zRoot> refConsole;
  zRef<zRoot> refStatesRoot;
  zRef<zRoot> refInputRoot;
  zList events;
  bool logging;
  bool inBeginMap;
  zHashList mappings;
  zHashList states;
  int actScript;
  char* scriptQueue[MaxScriptCmds];
  double longPressedTime;
  double doubleClickTime;
  float mouseFactor;
  bool invertMouse;
  vector2 mousePos;
};

// Class-init of "zinputserver": names the class, links "zroot", builds its commands.
bool zinputserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zinputserver".
void* zinputserver_new();
