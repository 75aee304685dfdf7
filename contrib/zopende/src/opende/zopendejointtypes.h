// Helpers shared by the joint types' sources.
#pragma once

#include "kernel/zcmd.h"
#include "kernel/zpersistserver.h"
#include "opende/zopendelayer.h"

namespace zopende {

// True for a direction ODE can normalise; logs "<who>: a zero or non-finite axis, refused" otherwise.
inline bool CheckAxis(const vector3& a, const char* who) {
  if (zOpendeLayer::IsValidAxis(a)) return true;
  z_printf("%s: a zero or non-finite axis, refused\n", who);
  return false;
}

// True when `a` and `b` are parallel (or one of them is zero): ODE cannot build a two-axis frame from them.
inline bool Parallel(const vector3& a, const vector3& b) { return zOpendeLayer::AreParallel(a, b); }

// `from` made perpendicular to `axis` and normalised (`from` must not be parallel to it).
inline vector3 Perpendicular(const vector3& axis, const vector3& from) {
  const float la = axis.x * axis.x + axis.y * axis.y + axis.z * axis.z;
  const float k = (from.x * axis.x + from.y * axis.y + from.z * axis.z) / la;
  vector3 p(from.x - k * axis.x, from.y - k * axis.y, from.z - k * axis.z);
  p.Normalize();
  return p;
}

// Puts a command with one vector input.
inline void SaveV3(zPersistServer* ps, zObject* obj, zFourCC id, const vector3& v) {
  zCmd* cmd = ps->GetCmd(obj, id);
  cmd->In()->SetF(v.x);
  cmd->In()->SetF(v.y);
  cmd->In()->SetF(v.z);
  ps->PutCmd(cmd);
}

}  // namespace zopende

#define CHECK_JOINT() z_assert(this->id && "zOpendeJoint::id not valid!")
