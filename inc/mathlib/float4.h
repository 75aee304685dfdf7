/*
    float4: four plain floats (x, y, z, w), the value carried by command
    arguments, environment objects and variables of type float4. It is a
    trivial aggregate so it can live inside unions; it is not initialised
    unless the holder sets it. Convert to and from vector4 (vector4.h) for
    arithmetic.
*/
#pragma once

struct float4 {
  float x, y, z, w;
};
