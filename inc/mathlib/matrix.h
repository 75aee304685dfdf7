/*
    Both matrix types at once: matrix33 and matrix44.
*/
#pragma once

#include "mathlib/matrix33.h"
#include "mathlib/matrix44.h"
