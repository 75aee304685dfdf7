// zLight: light type names.
#include "gfx2/zlight.h"

#include <cstring>

#include "kernel/ztypes.h"

bool zLight::TryStringToType(const char* str, LightType& t) {
  // A null string fails without writing to t.
  if (!str) return false;
  if (0 == strcmp(str, "Point")) t = Point;
  else if (0 == strcmp(str, "Directional")) t = Directional;
  else if (0 == strcmp(str, "Spot")) t = Spot;
  else return false;
  return true;
}

zLight::LightType zLight::StringToType(const char* str) {
  // If z_input_error returns, the result falls back to Point.
  LightType t = Point;
  if (!TryStringToType(str, t)) z_input_error("zLight::StringToType(): invalid light type string '%s'!", str ? str : "");
  return t;
}

const char* zLight::TypeToString(LightType t) {
  switch (t) {
    case Point:
      return "Point";
    case Directional:
      return "Directional";
    case Spot:
      return "Spot";
  }
  // This is reached only for a value that matches none of the three enumerators.
  z_error("zLight::TypeToString(): invalid light type value '%d'!", (int)t);
}
