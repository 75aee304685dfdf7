// The sky component's state table: definitions, insertion and the blending
// of the states around a game time, with the override over them.
#include <cmath>

#include "entity/jskycomponent.h"
#include "kernel/ztypes.h"

// Rotations start as all-zero quaternions, which BlendStates treats as an absent sun or moon.
// SetDefaults writes the identity instead, so a state begun with BeginState has both bodies
// present unless a rotation is set to zero.
jSkyState::jSkyState()
    : time(0.0f),
      sunRot(0, 0, 0, 0),
      moonRot(0, 0, 0, 0),
      cloudiness(0.0f),
      flareFalloff1(0.0f),
      flareFalloff2(0.0f),
      horizonFalloff(0.0f),
      starVisibility(0.0f),
      next(nullptr) {}

void jSkyState::SetDefaults() {
  this->sunRot = quaternion(0, 0, 0, 1);
  this->moonRot = quaternion(0, 0, 0, 1);
  for (int v = FlareColor1; v <= CloudColor; v++) this->Color(v) = vector4(0, 0, 0, 0);
  for (int v = Cloudiness; v <= StarVisibility; v++) this->Float(v) = 0.0f;
}

void jSkyState::CopyValues(const jSkyState& from) {
  this->sunRot = from.sunRot;
  this->moonRot = from.moonRot;
  for (int v = FlareColor1; v <= CloudColor; v++) this->Color(v) = from.Color(v);
  for (int v = Cloudiness; v <= StarVisibility; v++) this->Float(v) = from.Float(v);
}

// Maps a value number to its colour field by its offset from FlareColor1. The value must lie in
// FlareColor1..CloudColor, in the order of this array, because no range check is made.
vector4& jSkyState::Color(int value) {
  vector4* const colors[] = {&flareColor1, &flareColor2, &skyColor1,    &skyColor2,
                             &lightAmbient, &lightDiffuse, &lightSpecular, &cloudColor};
  return *colors[value - FlareColor1];
}

const vector4& jSkyState::Color(int value) const { return const_cast<jSkyState*>(this)->Color(value); }

float& jSkyState::Float(int value) {
  float* const floats[] = {&cloudiness, &flareFalloff1, &flareFalloff2, &horizonFalloff, &starVisibility};
  return *floats[value - Cloudiness];
}

float jSkyState::Float(int value) const { return const_cast<jSkyState*>(this)->Float(value); }

namespace {

// The rotation blend of the state table: spherical, from a to b.
quaternion SlerpRot(const quaternion& a, const quaternion& b, float f) {
  quaternion q;
  q.Slerp(a, b, f);
  return q;
}

vector4 Lerp(const vector4& a, const vector4& b, float f) { return a + (b - a) * f; }

// The first state with time >= t (following) and the one before it (preceding);
// without a following state the preceding one is the last.
void FindNeighbours(jSkyState* first, float t, jSkyState*& preceding, jSkyState*& following) {
  preceding = nullptr;
  following = nullptr;
  // Assumes the list is sorted by ascending time, which EndState keeps. For t at or before the
  // first state's time, preceding stays null; for an empty list both stay null.
  for (jSkyState* s = first; s; s = s->next) {
    if (s->time >= t) {
      following = s;
      return;
    }
    preceding = s;
  }
}

}  // namespace

// Returns the record being defined together with its set-flags. BeginState and BeginOverride
// refuse while either definition is active, so at most one of the two branches can apply.
jSkyState* jSkyComponent::EditRecord(bool*& flags) {
  if (this->definingState) {
    flags = this->editSet;
    return &this->editState;
  }
  if (this->definingOverride) {
    flags = this->overrideSet;
    return &this->overrideState;
  }
  flags = nullptr;
  return nullptr;
}

// Starts a state at game time t with defaults and all flags clear. EndState treats as given only
// the values set by SetRot, SetColor and SetFloat before it is called.
bool jSkyComponent::BeginState(float t) {
  if (this->definingState || this->definingOverride) return false;
  if (!std::isfinite(t)) {
    z_printf("jSkyComponent::BeginState() - Error: time %f is not a number of game hours, refused\n", (double)t);
    return false;
  }
  this->definingState = true;
  this->editState.time = t;
  this->editState.SetDefaults();
  for (bool& b : this->editSet) b = false;
  return true;
}

bool jSkyComponent::BeginOverride(float x) {
  if (this->definingState || this->definingOverride) return false;
  // A transition of zero or less would make the rate infinite or negative.
  if (!(x > 0.0f) || !std::isfinite(x)) {
    z_printf("jSkyComponent::BeginOverride() - Error: transition time %f must be above 0 game hours, refused\n", (double)x);
    return false;
  }
  this->definingOverride = true;
  // overrideRate is the share of the blend that ApplyOverride moves per unit of its d. A
  // transition of 2 gives 0.5, so the override is fully in once d totals 2.
  this->overrideRate = 1.0f / x;
  this->overrideState.SetDefaults();
  for (bool& b : this->overrideSet) b = false;
  return true;
}

// Writes into whichever record EditRecord returns and flags the value; without an active Begin
// call it returns false. The value number indexes both the field lookup and the flag array.
bool jSkyComponent::SetRot(int value, const quaternion& q) {
  bool* flags;
  jSkyState* s = this->EditRecord(flags);
  if (!s) return false;
  s->Rot(value) = q;
  flags[value] = true;
  return true;
}

bool jSkyComponent::SetColor(int value, const vector4& c) {
  bool* flags;
  jSkyState* s = this->EditRecord(flags);
  if (!s) return false;
  s->Color(value) = c;
  flags[value] = true;
  return true;
}

bool jSkyComponent::SetFloat(int value, float f) {
  bool* flags;
  jSkyState* s = this->EditRecord(flags);
  if (!s) return false;
  s->Float(value) = f;
  flags[value] = true;
  return true;
}

// Ending an override only closes its definition: its values and flags stay for ApplyOverride.
// Ending a state merges it into the list kept ordered by time.
bool jSkyComponent::EndState() {
  if (!this->definingState && !this->definingOverride) {
    z_printf("jSkyComponent::EndState() - Error: A state must have been begun before it can be ended and defined.  Call failed.\n");
    return false;
  }
  if (this->definingOverride) {
    this->definingOverride = false;
    return true;
  }
  const float t = this->editState.time;
  jSkyState* preceding;
  jSkyState* following;
  FindNeighbours(this->states, t, preceding, following);
  if (following && following->time == t) {
    // Redefining a time: only the given values change.
    for (int v = 0; v < jSkyState::NumValues; v++) {
      if (!this->editSet[v]) continue;
      if (v <= jSkyState::MoonRot) {
        following->Rot(v) = this->editState.Rot(v);
      } else if (v <= jSkyState::CloudColor) {
        following->Color(v) = this->editState.Color(v);
      } else {
        following->Float(v) = this->editState.Float(v);
      }
    }
  } else {
    // A new state keeps its given values, and the rest start as defaults. Between two neighbours
    // those defaults are replaced below by the blend at t; at either end of the list they stay.
    jSkyState* s = new jSkyState;
    s->time = t;
    s->CopyValues(this->editState);
    if (preceding && following) {
      // Values not given come from the neighbours at the new time.
      const float f = (t - preceding->time) / (following->time - preceding->time);
      for (int v = 0; v < jSkyState::NumValues; v++) {
        if (this->editSet[v]) continue;
        if (v <= jSkyState::MoonRot) {
          s->Rot(v) = SlerpRot(preceding->Rot(v), following->Rot(v), f);
        } else if (v <= jSkyState::CloudColor) {
          s->Color(v) = Lerp(preceding->Color(v), following->Color(v), f);
        } else {
          s->Float(v) = preceding->Float(v) + (following->Float(v) - preceding->Float(v)) * f;
        }
      }
    }
    // Linking in just before following keeps the times ascending; with no preceding state the new
    // one becomes the head.
    s->next = following;
    if (preceding) {
      preceding->next = s;
    } else {
      this->states = s;
    }
  }
  this->definingState = false;
  return true;
}

// Writes the blend at t into currentState. Before the first or after the last defined time, it
// copies the nearest end state.
void jSkyComponent::BlendStates(float t) {
  jSkyState* preceding;
  jSkyState* following;
  FindNeighbours(this->states, t, preceding, following);
  jSkyState& cur = this->currentState;
  if (preceding && following) {
    // States at 6 and 18 with t 9 give f = 0.25.
    const float f = (t - preceding->time) / (following->time - preceding->time);
    const quaternion none(0, 0, 0, 0);
    for (int v = jSkyState::SunRot; v <= jSkyState::MoonRot; v++) {
      // An absent sun (or moon) on either side stays absent for the whole interval.
      if (preceding->Rot(v) == none || following->Rot(v) == none) {
        cur.Rot(v) = none;
      } else {
        cur.Rot(v) = SlerpRot(preceding->Rot(v), following->Rot(v), f);
      }
    }
    for (int v = jSkyState::FlareColor1; v <= jSkyState::CloudColor; v++) {
      cur.Color(v) = Lerp(preceding->Color(v), following->Color(v), f);
    }
    for (int v = jSkyState::Cloudiness; v <= jSkyState::StarVisibility; v++) {
      cur.Float(v) = preceding->Float(v) + (following->Float(v) - preceding->Float(v)) * f;
    }
  } else if (preceding || following) {
    cur.CopyValues(preceding ? *preceding : *following);
  } else {
    // With no states at all, currentState keeps whatever it last held.
    z_printf("jSkyComponent::Process(AI) - '%s' - Error: What the hell, we ran out of sky states?  FIX THIS!  Sky no worky this way!\n",
             this->GetFullName().Get());
  }
}

// Moves overrideFactor toward 1 while the override is enabled and back toward 0 otherwise, at
// overrideRate per unit of d, clamped to 0..1. It then pulls each value flagged in overrideSet
// toward the override by that factor. With rate 0.5 and d 0.5 per call, the factor goes 0.25, 0.5,
// 0.75, 1.
void jSkyComponent::ApplyOverride(float d) {
  if (this->overrideEnabled) {
    this->overrideFactor += d * this->overrideRate;
    if (this->overrideFactor > 1.0f) this->overrideFactor = 1.0f;
  } else if (this->overrideFactor != 0.0f) {
    this->overrideFactor -= d * this->overrideRate;
    if (this->overrideFactor < 0.0f) this->overrideFactor = 0.0f;
  }
  const float k = this->overrideFactor;
  if (k == 0.0f) return;
  jSkyState& cur = this->currentState;
  const jSkyState& o = this->overrideState;
  for (int v = 0; v < jSkyState::NumValues; v++) {
    if (!this->overrideSet[v]) continue;
    if (v <= jSkyState::MoonRot) {
      cur.Rot(v) = SlerpRot(cur.Rot(v), o.Rot(v), k);
    } else if (v <= jSkyState::CloudColor) {
      cur.Color(v) = cur.Color(v) * (1.0f - k) + o.Color(v) * k;
    } else {
      cur.Float(v) = o.Float(v) * k + (1.0f - k) * cur.Float(v);
    }
  }
}
