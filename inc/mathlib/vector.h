/*
    All vector types at once: vector2, vector3, vector4 and float4.
*/
#pragma once

#include "mathlib/float4.h"
#include "mathlib/vector2.h"
#include "mathlib/vector3.h"
#include "mathlib/vector4.h"
