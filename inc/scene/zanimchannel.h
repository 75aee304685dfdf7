/*
  Reading an animator's channel from a render context.

  The channel variable is looked up among the context's variables; a missing
  variable or one of another type yields nothing, and the animator skips the
  frame instead of reading it.

      float t;
      if (!zAnimChannelFloat(rc, this->GetChannelHandle(), t)) return;
*/
#pragma once

#include "scene/zrendercontext.h"
#include "variable/zvariable.h"

// The float value of the channel; false when the handle is invalid or the variable missing or no float.
inline bool zAnimChannelFloat(zRenderContext* rc, zVariable::Handle h, float& t) {
  if (!rc || zVariable::InvalidHandle == h) return false;
  const zVariable* v = rc->GetVariable(h);
  if (!v || zVariable::Float != v->GetType()) return false;
  t = v->GetFloat();
  return true;
}

// The int value of the channel; false when the handle is invalid or the variable missing or no int.
inline bool zAnimChannelInt(zRenderContext* rc, zVariable::Handle h, int& i) {
  if (!rc || zVariable::InvalidHandle == h) return false;
  const zVariable* v = rc->GetVariable(h);
  if (!v || zVariable::Int != v->GetType()) return false;
  i = v->GetInt();
  return true;
}
