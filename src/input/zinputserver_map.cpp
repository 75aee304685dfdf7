// zInputServer: declaring mappings, the input states and focus changes.
#include <cstdio>
#include <cstring>

#include "input/zinputserver.h"
#include "kernel/zkernelserver.h"
#include "util/zstrfuncs.h"

namespace {

const char* const StatesPrefix = "/sys/share/input/states/";
const char* const ScriptPrefix = "script:";
// This is the length of ScriptPrefix, and the two must change together.
const size_t ScriptPrefixLen = 7;

// True when a state name can name one placeholder object below the states root.
bool UsableStateName(const char* name) {
  // Refuses empty names, "." and "..", and any name containing '/', so each name maps to exactly
  // one child of the states root. The prefix is 24 characters, so a name may use MaxPathLength
  // minus 24.
  if (!name[0] || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
  if (strchr(name, '/')) return false;
  return strlen(StatesPrefix) + strlen(name) <= (size_t)zKernelServer::MaxPathLength;
}

}  // namespace

// Opens a redeclaration. Every mapping is marked stale, Map clears the mark of each mapping
// declared again, and EndMap deletes the rest. Calls may not nest.
void zInputServer::BeginMap() {
  if (!(!this->inBeginMap)) z_assert_failed("!this->in_begin_map", __FILE__, __LINE__);
  this->inBeginMap = true;
  for (zInputMapping* m = this->FirstMapping(); m; m = static_cast<zInputMapping*>(m->GetSucc())) {
    m->SetStale(true);
  }
}

bool zInputServer::Map(const char* eventText, const char* stateText) {
  if (!(this->inBeginMap)) z_assert_failed("this->in_begin_map", __FILE__, __LINE__);
  if (!(eventText)) z_assert_failed("ie_str", __FILE__, __LINE__);
  if (!(stateText)) z_assert_failed("is_str", __FILE__, __LINE__);

  // 1. The key "<event text>_<state text>"; an over-long one is refused.
  const size_t keyLen = strlen(eventText) + 1 + strlen(stateText);
  if (keyLen >= (size_t)MappingKeySize) {
    z_printf("zInputServer::Map(): mapping key of %d characters refused (at most %d): '%.40s...'\n", (int)keyLen,
             MappingKeySize - 1, eventText);
    return false;
  }
  char key[MappingKeySize];
  const size_t eventLen = strlen(eventText);
  memcpy(key, eventText, eventLen);
  key[eventLen] = '_';
  // Copies 1+strlen(stateText) bytes. Example: "mouse0:btn0" and "fire" give "mouse0:btn0_fire",
  // which is 11+1+4=16 characters.
  memcpy(key + eventLen + 1, stateText, keyLen - eventLen);  // with the terminator

  // Any stateText starting with "script:" makes a command mapping, and the state-name check does
  // not apply to it.
  const bool isScript = 0 == strncmp(stateText, ScriptPrefix, ScriptPrefixLen);
  if (!isScript && !UsableStateName(stateText)) {
    z_printf("zInputServer::Map(%s,%s): invalid state name '%s'!\n", eventText, stateText, stateText);
    return false;
  }

  // 2. A mapping of that key is reused with its state bits and times.
  zInputMapping* mapping = this->FindMapping(key);
  if (!mapping) {
    // 3. Only the first 31 characters of the event text count.
    char buf[EventTextSize];
    if (strlen(eventText) >= sizeof(buf)) {
      z_printf("zInputServer::Map(%s,%s): event text longer than %d characters, cut\n", eventText, stateText,
               EventTextSize - 1);
    }
    z_strncpy(buf, eventText, sizeof(buf));
    char* eventPart = buf;
    // Example: "a&mouse0:btn0.<word>" leaves eventPart as "mouse0:btn0" and the modifier as the
    // word after the dot.
    if (char* amp = strchr(buf, '&')) {
      // What stands before '&' is ignored, a '.' in it included.
      *amp = 0;
      eventPart = amp + 1;
    }
    const char* modifier = nullptr;
    if (char* dot = strchr(eventPart, '.')) {
      *dot = 0;
      modifier = dot + 1;
    }

    // 4. The event pattern from the channel.
    zInputEvent* pattern = this->NewEvent();
    // On success the new mapping receives the pattern; on failure it is freed here and no mapping
    // is created.
    if (!this->GetChannelEvent(eventPart, pattern)) {
      this->ReleaseEvent(pattern);
      return false;
    }

    // 5. The modifier; an unknown word gives a mapping that never fires.
    int mask = 0;
    if (modifier) {
      mask = zInputMapping::ModifierMask(modifier);
      if (mask < 0) {
        z_printf("zInputServer::Map(%s,%s): invalid modifier '%s'!\n", eventText, stateText, modifier);
        mask = 0;
      }
    }
    // The mapping receives the current long-press and double-click times by value, so later
    // changes to them leave existing mappings unchanged.
    mapping = new zInputMapping(this, key, pattern, this->longPressedTime, this->doubleClickTime, mask);
    this->mappings.AddTail(mapping);
  }

  // 6. The target.
  if (isScript) {
    mapping->SetCommand(stateText + ScriptPrefixLen);
  } else {
    zInputState* state = this->FindOrCreateState(stateText);
    if (!state) {
      // A mapping created just above has no target yet, so it is removed again. An older mapping
      // keeps its previous target.
      if (!mapping->GetState() && !mapping->GetCommand()) {
        mapping->Remove();
        delete mapping;
      }
      return false;
    }
    mapping->SetState(state);
  }

  // 7. Declared again.
  mapping->SetStale(false);
  return true;
}

void zInputServer::EndMap() {
  if (!(this->inBeginMap)) z_assert_failed("this->in_begin_map", __FILE__, __LINE__);
  this->inBeginMap = false;
  zInputMapping* m = this->FirstMapping();
  while (m) {
    // The successor is read first, because deleting m ends its links.
    zInputMapping* next = static_cast<zInputMapping*>(m->GetSucc());
    if (m->IsStale()) {
      m->Remove();
      delete m;
    }
    m = next;
  }
  // Each state still in use must be the one registered under its name; a mismatch is reported
  // through z_error.
  for (m = this->FirstMapping(); m; m = static_cast<zInputMapping*>(m->GetSucc())) {
    zInputState* s = m->GetState();
    if (s && this->FindState(s->GetName()) != s) z_error("zInputServer::EndMap(): ALERT! ALERT! ALERT!\n");
  }
}

zInputMapping* zInputServer::FindMapping(const char* key) const {
  if (!key) return nullptr;
  return static_cast<zInputMapping*>(this->mappings.Find(key));
}

zInputState* zInputServer::FindState(const char* name) const {
  if (!name) return nullptr;
  return static_cast<zInputState*>(this->states.Find(name));
}

zInputState* zInputServer::FindOrCreateState(const char* name) {
  zInputState* s = this->FindState(name);
  if (s) return s;
  if (!UsableStateName(name)) return nullptr;
  char path[zKernelServer::MaxPathLength + 1];
  snprintf(path, sizeof(path), "%s%s", StatesPrefix, name);
  // The placeholder makes the name visible in the object tree; it stays when the state goes.
  if (!zKernelServer::ks->NewNoFail("zroot", path)) {
    z_printf("zInputServer: cannot create input state '%s'\n", name);
    return nullptr;
  }
  s = new zInputState(name);
  this->states.AddTail(s);
  return s;
}

void zInputServer::ReleaseState(zInputState* state) {
  z_assert(state);
  // The state is deleted only when RemRef returns true.
  if (state->RemRef()) {
    state->Remove();
    delete state;
  }
}

// An unknown name reads as not pressed, and GetSlider reads it as 0.
bool zInputServer::GetButton(const char* stateName) {
  zInputState* s = this->FindState(stateName);
  return s ? s->GetPressed() : false;
}

float zInputServer::GetSlider(const char* stateName) {
  zInputState* s = this->FindState(stateName);
  return s ? s->GetValue() : 0.0f;
}

// Gaining and losing focus do the same thing: every mapping runs ReleaseOnFocus.
void zInputServer::ObtainFocus() {
  for (zInputMapping* m = this->FirstMapping(); m; m = static_cast<zInputMapping*>(m->GetSucc())) {
    m->ReleaseOnFocus();
  }
}

void zInputServer::LoseFocus() {
  for (zInputMapping* m = this->FirstMapping(); m; m = static_cast<zInputMapping*>(m->GetSucc())) {
    m->ReleaseOnFocus();
  }
}

// Drops queued events, resets every mapping and sets every state to not pressed and 0. The
// mappings and states themselves remain.
void zInputServer::ResetInput() {
  this->FlushEvents();
  for (zInputMapping* m = this->FirstMapping(); m; m = static_cast<zInputMapping*>(m->GetSucc())) {
    m->Reset();
  }
  for (zHashNode* n = this->states.GetHead(); n; n = n->GetSucc()) {
    zInputState* s = static_cast<zInputState*>(n);
    s->SetPressed(false);
    s->SetValue(0.0f);
  }
}
