// Argument helpers shared by the scriptable ODE objects' command tables.
#pragma once

#include "kernel/zarg.h"
#include "kernel/zcmd.h"
#include "mathlib/matrix33.h"
#include "mathlib/quaternion.h"
#include "mathlib/vector.h"

namespace zopende {

// Three float inputs as a vector.
inline vector3 InV3(zCmd* cmd) {
  const float x = cmd->In()->GetF();
  const float y = cmd->In()->GetF();
  const float z = cmd->In()->GetF();
  return vector3(x, y, z);
}

// Nine float inputs as a matrix, row by row.
inline matrix33 InM33(zCmd* cmd) {
  matrix33 m;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) m.m[i][j] = cmd->In()->GetF();
  return m;
}

// A vector as three float outputs.
inline void OutV3(zCmd* cmd, const vector3& v) {
  cmd->Out()->SetF(v.x);
  cmd->Out()->SetF(v.y);
  cmd->Out()->SetF(v.z);
}

// A vector as three float inputs of a command being saved.
inline void SetV3(zCmd* cmd, const vector3& v) {
  cmd->In()->SetF(v.x);
  cmd->In()->SetF(v.y);
  cmd->In()->SetF(v.z);
}

}  // namespace zopende
