/*
    The whole math library at once: scalar helpers, vectors, quaternion,
    matrices, boxes, spheres, rectangles, lines and the vector3 envelope
    curve. Include single headers where only one type is needed.
*/
#pragma once

#include "mathlib/bbox3.h"
#include "mathlib/float4.h"
#include "mathlib/line.h"
#include "mathlib/matrix33.h"
#include "mathlib/matrix44.h"
#include "mathlib/quaternion.h"
#include "mathlib/rectangle.h"
#include "mathlib/sphere.h"
#include "mathlib/vector2.h"
#include "mathlib/vector3.h"
#include "mathlib/vector3envelopecurve.h"
#include "mathlib/vector4.h"
#include "mathlib/zmath.h"
