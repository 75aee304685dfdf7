// zInputServer: construction, the event list, channels and the per-frame trigger.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "input/zconserver.h"
#include "input/zinputserver.h"
#include "kernel/zenv.h"
#include "kernel/zkernelserver.h"
#include "util/zstrfuncs.h"

Z_IMPLEMENT_CLASS(zInputServer, zinputserver, "zroot")

zInputServer* zInputServer::Singleton = nullptr;

namespace {

// Paths of the objects the server publishes.
const char* const InputRootPath = "/sys/share/input";
const char* const StatesRootPath = "/sys/share/input/states";
const char* const kInputDevsPath = "/sys/share/input/devs";

// Sets the text of the zEnv at `path`, creating it; an object of another kind there is left alone.
void PublishText(const char* path, const char* text) {
  zRoot* obj = zKernelServer::ks->NewNoFail("zenv", path);
  if (!obj || !obj->IsA("zenv")) {
    z_printf("zInputServer: cannot publish '%s'\n", path);
    return;
  }
  zEnv* env = static_cast<zEnv*>(obj);
  // Only a zEnv that is empty (Void) or already holds text is overwritten, so a value of another
  // type stored at the path survives republishing.
  if (env->GetType() != zArg::Void && env->GetType() != zArg::String) {
    z_printf("zInputServer: '%s' holds no text, left alone\n", path);
    return;
  }
  env->SetS(text);
}

}  // namespace

zInputServer::zInputServer()
    : curTime(0.0),
      refScriptServer("/sys/servers/script"),
      refConsole("/sys/servers/console"),
      logging(false),
      inBeginMap(false),
      mappings(16),
      states(16),
      actScript(0),
      longPressedTime(1.0),
      doubleClickTime(0.5),
      mouseFactor(1.0f),
      invertMouse(false),
      mousePos(0.0f, 0.0f) {
  // Only one server may exist at a time: a second construction stops here before Singleton is
  // overwritten.
  if (!(0 == Singleton)) z_assert_failed("0 == Singleton", __FILE__, __LINE__);
  Singleton = this;
  zKernelServer* ks = zKernelServer::ks;
  z_assert(ks);
  // The two references keep these roots for the destructor, which releases them. FindOrCreateState
  // puts its placeholders below StatesRootPath.
  this->refStatesRoot = ks->New("zroot", StatesRootPath);
  this->refInputRoot = ks->New("zroot", InputRootPath);
  this->ExportWindowDevices();
  // Empty slots are null, and actScript counts the slots in use at the front of the queue.
  for (char*& slot : this->scriptQueue) slot = nullptr;
}

zInputServer::~zInputServer() {
  // This holds when the server is destroyed between frames or from inside a queued command,
  // because RunScriptQueue resets actScript before it runs any command.
  if (!(this->actScript == 0)) z_assert_failed("this->act_script == 0", __FILE__, __LINE__);
  this->FlushEvents();
  // The states root lives below the input root: release it first.
  if (this->refStatesRoot.isvalid()) this->refStatesRoot->Release();
  if (this->refInputRoot.isvalid()) this->refInputRoot->Release();
  while (zHashNode* n = this->mappings.RemHead()) delete static_cast<zInputMapping*>(n);
  while (zHashNode* n = this->states.RemHead()) delete static_cast<zInputState*>(n);
  if (!(0 != Singleton)) z_assert_failed("0 != Singleton", __FILE__, __LINE__);
  // Clearing Singleton lets another server be constructed afterwards.
  Singleton = nullptr;
}

// Publishes the keyboard and the mouse below kInputDevsPath. Each channel is a zEnv whose text
// lists devid, type and key or btn as word=number pairs, which is the format GetChannelEvent and
// GetChannelValue read back. For example, button 1 becomes channels/btn1, holding the mouse device
// id, the button-down type and btn=1.
void zInputServer::ExportWindowDevices() {
  char path[256];
  char value[64];
  // keyb0: one key channel per key name.
  PublishText("/sys/share/input/devs/keyb0/inst_name", "Keyboard 0");
  PublishText("/sys/share/input/devs/keyb0/prod_name", "Default Keyboard");
  // The key table ends at the first entry whose name is null.
  for (const zInputKeyName* k = zInputKeyTable; k->name; k++) {
    snprintf(path, sizeof(path), "/sys/share/input/devs/keyb0/channels/%s", k->name);
    // Every key channel carries the key-down type. MatchEvent treats down and up alike, so one
    // channel serves both edges.
    snprintf(value, sizeof(value), "devid=%d type=%d key=%d", (int)Z_INPUT_DEV_KEYB, (int)Z_INPUT_KEY_DOWN, k->key);
    PublishText(path, value);
  }
  // mouse0: buttons 0..2.
  PublishText("/sys/share/input/devs/mouse0/inst_name", "Mouse 0");
  PublishText("/sys/share/input/devs/mouse0/prod_name", "Default Mouse");
  for (int b = 0; b < 3; b++) {
    snprintf(path, sizeof(path), "/sys/share/input/devs/mouse0/channels/btn%d", b);
    snprintf(value, sizeof(value), "devid=%d type=%d btn=%d", (int)Z_INPUT_DEV_MOUSE, (int)Z_INPUT_BUTTON_DOWN, b);
    PublishText(path, value);
  }
}

// Open does nothing in this class.
void zInputServer::Open() {}

// --- the window handler's side ---

bool zInputServer::PutWindowEvent(const zWindowInputEvent& we) {
  // The event lives on the event list until FlushEvents, ReleaseEvent or the destructor frees it.
  // This method always reports success.
  zInputEvent* e = this->NewEvent();
  e->SetType(we.type);
  e->SetDeviceId(we.deviceId);
  e->SetAxis(we.axis);
  e->SetAbsPos(we.absX, we.absY);
  e->SetRelPos(we.relX, we.relY);
  this->LinkEvent(e);
  return true;
}

// Both directions end up in ReleaseOnFocus on every mapping.
void zInputServer::OnWindowFocus(bool obtained) {
  if (obtained) {
    this->ObtainFocus();
  } else {
    this->LoseFocus();
  }
}

// Empty here on purpose: the DirectInput server (input/zdi8server.h) overrides
// it and hands the raw events to the platform's input devices (relative mice,
// wheel, joysticks), which read what they need.
void zInputServer::PutWindowRawEvent(const zpWindowEvent& e) {}

// --- event list ---

zInputEvent* zInputServer::NewEvent() { return new zInputEvent; }

// An event may sit in the list only once; linking an event that is already linked stops on the
// assertion.
void zInputServer::LinkEvent(zInputEvent* e) {
  z_assert(e);
  if (!(!e->IsLinked())) z_assert_failed("!e->IsLinked()", __FILE__, __LINE__);
  this->events.AddTail(e);
}

// Unlinking leaves the event allocated, and the caller then owns it.
void zInputServer::UnlinkEvent(zInputEvent* e) {
  z_assert(e);
  if (!(e->IsLinked())) z_assert_failed("e->IsLinked()", __FILE__, __LINE__);
  e->Remove();
}

// Unlike UnlinkEvent, this accepts both linked and unlinked events and frees them. That fits
// patterns that never get linked, as in Map.
void zInputServer::ReleaseEvent(zInputEvent* e) {
  z_assert(e);
  if (e->IsLinked()) e->Remove();
  delete e;
}

// Called by the destructor and by ResetInput; the list is empty afterwards.
void zInputServer::FlushEvents() {
  while (zNode* n = this->events.RemHead()) delete static_cast<zInputEvent*>(n);
}

zInputEvent* zInputServer::FirstEvent() const { return static_cast<zInputEvent*>(this->events.GetHead()); }

zInputEvent* zInputServer::NextEvent(const zInputEvent* e) const {
  z_assert(e);
  return static_cast<zInputEvent*>(e->GetSucc());
}

// Tells whether event b is an instance of pattern a: the device ids must match, and then a's type
// decides. Down and up count as one, so a key or button mapping sees both edges. Mouse moves match
// whatever their axis, and an unknown type in a matches nothing. For example, a key-down pattern
// for key 30 matches a key-up of key 30 on the same device, but not a char event of 30.
bool zInputServer::MatchEvent(const zInputEvent* a, const zInputEvent* b) {
  z_assert(a && b);
  if (a->GetDeviceId() != b->GetDeviceId()) return false;
  const int bt = b->GetType();
  switch (a->GetType()) {
    case Z_INPUT_KEY_DOWN:
    case Z_INPUT_KEY_UP:
      return (bt == Z_INPUT_KEY_DOWN || bt == Z_INPUT_KEY_UP) && a->GetAxis() == b->GetAxis();
    case Z_INPUT_KEY_CHAR:
      return bt == Z_INPUT_KEY_CHAR && a->GetAxis() == b->GetAxis();
    case Z_INPUT_MOUSE_MOVE:
      return bt == Z_INPUT_MOUSE_MOVE;
    case Z_INPUT_AXIS_MOVE:
      return bt == Z_INPUT_AXIS_MOVE && a->GetAxis() == b->GetAxis();
    case Z_INPUT_BUTTON_DOWN:
    case Z_INPUT_BUTTON_UP:
      return (bt == Z_INPUT_BUTTON_DOWN || bt == Z_INPUT_BUTTON_UP) && a->GetAxis() == b->GetAxis();
    default:
      return false;
  }
}

zInputEvent* zInputServer::FirstMatchingEvent(const zInputEvent* pattern) const {
  for (zInputEvent* e = this->FirstEvent(); e; e = this->NextEvent(e)) {
    if (MatchEvent(pattern, e)) return e;
  }
  return nullptr;
}

// Continues after a found event, so a caller can walk every match in list order.
zInputEvent* zInputServer::NextMatchingEvent(const zInputEvent* pattern, const zInputEvent* after) const {
  for (zInputEvent* e = this->NextEvent(after); e; e = this->NextEvent(e)) {
    if (MatchEvent(pattern, e)) return e;
  }
  return nullptr;
}

// Fills e from a text of the form "<device>:<channel>". For example, "mouse0:btn1" reads the zEnv
// at /sys/share/input/devs/mouse0/channels/btn1. It returns false on null text, text that is too
// long, a missing colon, bad names or a missing channel.
bool zInputServer::GetChannelEvent(const char* text, zInputEvent* e) {
  z_assert(e);
  if (!text) return false;
  const size_t len = strlen(text);
  // Over-long text is refused rather than cut, so a truncated text can never name a different
  // channel.
  if (len >= (size_t)ChannelTextSize) {
    z_printf("zInputServer: input event text of %d characters refused (at most %d): '%.40s...'\n", (int)len,
             ChannelTextSize - 1, text);
    return false;
  }
  char buf[ChannelTextSize];
  z_strncpy(buf, text, sizeof(buf));
  // Only the first colon splits the text; any further colon stays part of the channel name.
  char* colon = strchr(buf, ':');
  if (!colon) {
    z_printf("':' expected in input event '%s'\n", text);
    return false;
  }
  *colon = 0;
  const char* devName = buf;
  const char* chnName = colon + 1;
  // Names are single path elements: "." and ".." name no device or channel.
  auto isPlainName = [](const char* s) { return s[0] && strcmp(s, ".") != 0 && strcmp(s, "..") != 0; };
  if (!isPlainName(devName) || !isPlainName(chnName)) return false;
  // Any level may be missing, and a null at any step falls through to the single check below.
  zRoot* devs = zKernelServer::ks->Lookup(kInputDevsPath);
  zRoot* dev = devs ? devs->Find(devName) : nullptr;
  zRoot* chnDir = dev ? dev->Find("channels") : nullptr;
  zRoot* chn = chnDir ? chnDir->Find(chnName) : nullptr;
  if (!chn) return false;
  // A channel is a zEnv holding its text; anything else under that name is no channel.
  if (!chn->IsA("zenv") || static_cast<zEnv*>(chn)->GetType() != zArg::String ||
      !static_cast<zEnv*>(chn)->GetS()) {
    z_printf("zInputServer: '%s' is no input channel\n", text);
    return false;
  }
  const char* chnString = static_cast<zEnv*>(chn)->GetS();
  // Words missing from the channel text read as 0.
  e->SetDeviceId(GetChannelValue(chnString, "devid"));
  e->SetType(GetChannelValue(chnString, "type"));
  // Only key, axis and button types carry an axis number; for other types, e's axis is left as it
  // was.
  switch (e->GetType()) {
    case Z_INPUT_KEY_DOWN:
    case Z_INPUT_KEY_UP:
      e->SetAxis(GetChannelValue(chnString, "key"));
      break;
    case Z_INPUT_AXIS_MOVE:
      e->SetAxis(GetChannelValue(chnString, "axis"));
      break;
    case Z_INPUT_BUTTON_DOWN:
    case Z_INPUT_BUTTON_UP:
      e->SetAxis(GetChannelValue(chnString, "btn"));
      break;
    default:
      break;
  }
  return true;
}

// Returns the number after word in a text of tokens separated by spaces or '=', or 0 when the word
// or its number is missing. Example: "devid=2 type=5 btn=1" with word "btn" splits into
// devid,2,type,5,btn,1 and gives 1.
int zInputServer::GetChannelValue(const char* channelString, const char* word) {
  z_assert(channelString && word);
  char buf[ChannelTextSize];
  // Over-long channel text is cut, not refused, so words beyond the cut read as missing and give
  // 0.
  if (strlen(channelString) >= sizeof(buf)) {
    z_printf("zInputServer: channel text longer than %d characters, cut: '%.40s...'\n", ChannelTextSize - 1,
             channelString);
  }
  z_strncpy(buf, channelString, sizeof(buf));
  const char* seps = " =";
  char* save = nullptr;
  // The tokens come from the local copy, and save holds the position, so channelString itself is
  // never modified.
  for (char* tok = strtok_r(buf, seps, &save); tok; tok = strtok_r(nullptr, seps, &save)) {
    if (0 == strcmp(tok, word)) {
      char* num = strtok_r(nullptr, seps, &save);
      if (!num) return 0;
      // A decimal integer, clamped to the int range.
      errno = 0;
      // Text that is not a number gives 0, and trailing characters after the digits are ignored.
      long v = strtol(num, nullptr, 10);
      if (v > INT_MAX) v = INT_MAX;
      if (v < INT_MIN) v = INT_MIN;
      return (int)v;
    }
  }
  return 0;
}

// --- trigger ---

void zInputServer::Trigger(double time) {
  // Each frame runs in this order: log, let the console take its events, evaluate the mappings,
  // push results to states and the script queue, run the scripts, then update the mouse position.
  // The time is stored first because MappingPass hands it to every mapping.
  this->curTime = time;
  if (this->logging) this->LogEvents();
  this->ConsoleHandleEvents();
  this->MappingPass();
  this->OutputMappings();
  // If a queued command deleted the server, none of its members may be touched any more, so the
  // frame ends here.
  if (!this->RunScriptQueue()) return;
  this->UpdateMousePos();
}

void zInputServer::LogEvents() {
  for (zInputEvent* e = this->FirstEvent(); e; e = this->NextEvent(e)) {
    const char* dev = zInputDeviceKindName(e->GetDeviceId());
    // The masked low bits of the device id are printed right after the device kind name.
    const int num = e->GetDeviceId() & Z_INPUT_DEV_NUMBER_MASK;
    const char* type = zInputEventTypeName(e->GetType());
    switch (e->GetType()) {
      case Z_INPUT_KEY_DOWN:
      case Z_INPUT_KEY_UP:
      case Z_INPUT_KEY_CHAR:
        z_printf("dev=%s%d type=%s key=%d\n", dev, num, type, e->GetAxis());
        break;
      case Z_INPUT_MOUSE_MOVE:
        z_printf("dev=%s%d type=%s abs=[%d,%d] rel=[%f,%f]\n", dev, num, type, e->GetAbsX(), e->GetAbsY(),
                 (double)e->GetRelX(), (double)e->GetRelY());
        break;
      case Z_INPUT_AXIS_MOVE:
        z_printf("dev=%s%d type=%s axis=%d val=%f\n", dev, num, type, e->GetAxis(), (double)e->GetAxisValue());
        break;
      case Z_INPUT_BUTTON_DOWN:
      case Z_INPUT_BUTTON_UP:
        z_printf("dev=%s%d type=%s btn=%d xy=[%d,%d]\n", dev, num, type, e->GetAxis(), e->GetAbsX(), e->GetAbsY());
        break;
      default:
        z_printf("unknown event!\n");
        break;
    }
  }
}

void zInputServer::ConsoleHandleEvents() {
  // Without a console object at the path, no event is marked handled.
  if (!this->refConsole.isvalid()) return;
  // The console ("zconserver" at /sys/servers/console) marks every event it
  // consumed as handled; handled events then feed no mapping. Another kind
  // of object at that path is left alone.
  zConServer* console = dynamic_cast<zConServer*>(this->refConsole.get());
  if (console) console->HandleEvents();
}

// Three separate passes over all mappings: every mapping starts its frame with the current time,
// then every one scans the event list, then every one evaluates what it collected.
void zInputServer::MappingPass() {
  for (zInputMapping* m = this->FirstMapping(); m; m = static_cast<zInputMapping*>(m->GetSucc())) {
    m->BeginFrame(this->curTime);
  }
  for (zInputMapping* m = this->FirstMapping(); m; m = static_cast<zInputMapping*>(m->GetSucc())) {
    m->CollectEvents(this);
  }
  for (zInputMapping* m = this->FirstMapping(); m; m = static_cast<zInputMapping*>(m->GetSucc())) {
    m->Evaluate();
  }
}

void zInputServer::OutputMappings() {
  // Must run after MappingPass and before RunScriptQueue, which left the queue empty at the end of
  // the previous frame.
  if (!(this->actScript == 0)) z_assert_failed("this->act_script == 0", __FILE__, __LINE__);
  for (zInputMapping* m = this->FirstMapping(); m; m = static_cast<zInputMapping*>(m->GetSucc())) {
    // A command mapping queues a copy of its command each frame it fires; RunScriptQueue frees
    // that copy.
    if (m->GetCommand() && m->HasFired()) {
      // Beyond the queue's capacity fired commands are dropped.
      if (this->actScript < MaxScriptCmds) {
        char* copy = z_strdup(m->GetCommand());
        z_assert(copy);
        this->scriptQueue[this->actScript++] = copy;
      }
    }
    if (zInputState* s = m->GetState()) {
      // A firing mapping marks its state pressed and adds 1. Every mapping then adds its axis
      // value, so several mappings onto one state add up; two fired mappings contribute 2 plus
      // their axis values.
      if (m->HasFired()) {
        s->SetPressed(true);
        s->AddValue(1.0f);
      }
      s->AddValue(m->GetAxisValue());
    }
  }
}

// Returns false when a command deleted the server, and Trigger then stops.
bool zInputServer::RunScriptQueue() {
  // The queue is taken over first: a command may redeclare mappings or even
  // delete this server, which must then find the queue empty.
  char* cmds[MaxScriptCmds];
  const int num = this->actScript;
  for (int i = 0; i < num; i++) {
    cmds[i] = this->scriptQueue[i];
    this->scriptQueue[i] = nullptr;
  }
  this->actScript = 0;
  // self lets the loop notice that a command deleted the server, and the loop stops at that point.
  zRef<zRoot> self(this);
  int i = 0;
  for (; i < num && self.isvalid(); i++) {
    if (this->refScriptServer.isvalid()) {
      zString result;
      // The result is discarded, and each command string is freed after its run whatever the
      // outcome.
      this->refScriptServer->Run(cmds[i], result);
    } else {
      z_printf("zInputServer: no script server, command '%s' not run\n", cmds[i]);
    }
    free(cmds[i]);
  }
  if (!self.isvalid()) {
    // A command deleted the server: the rest of the queue is dropped.
    for (; i < num; i++) free(cmds[i]);
    return false;
  }
  return true;
}

// The last mouse-move of Z_INPUT_DEV_MOUSE in the list wins. When there is none, mousePos keeps
// its previous value.
void zInputServer::UpdateMousePos() {
  for (zInputEvent* e = this->FirstEvent(); e; e = this->NextEvent(e)) {
    if (e->GetDeviceId() == Z_INPUT_DEV_MOUSE && e->GetType() == Z_INPUT_MOUSE_MOVE) {
      this->mousePos.Set(e->GetRelX(), e->GetRelY());
    }
  }
}

// --- settings ---

void zInputServer::StartLogging() {
  // Starting or stopping twice only prints a note; Trigger reads the flag each frame.
  if (this->logging) {
    z_printf("already logging\n");
    return;
  }
  this->logging = true;
}

void zInputServer::StopLogging() {
  if (!this->logging) {
    z_printf("not logging!\n");
    return;
  }
  this->logging = false;
}

void zInputServer::SetMouseFactor(float f) {
  z_printf("zInputServer::SetMouseFactor(%f)\n", (double)f);
  this->mouseFactor = f;
}

void zInputServer::SetMouseInvert(bool b) {
  z_printf("zInputServer::SetInvertMouse(%s)\n", b ? "true" : "false");
  this->invertMouse = b;
}
