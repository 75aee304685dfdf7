// zFontDesc: the font description value type.
#include "gfx2/zfontdesc.h"

#include "kernel/ztypes.h"

// A font description value: it defaults to height 10, normal weight, anti-aliased, not italic or
// underlined, with the Arial face, and maps weight constants to a 100–800 numeric scale.
zFontDesc::zFontDesc()
    : height(10), weight(Normal), italic(false), underline(false), antiAliased(true), typeFace("Arial") {}

void zFontDesc::SetTypeFace(const char* n) {
  z_assert(n);
  this->typeFace = n;
}

int zFontDesc::WeightToGdi(int w) {
  switch (w) {
    case Thin: return 100;
    case Light: return 300;
    case Normal: return 400;
    case Bold: return 700;
    case ExtraBold: return 800;
    // Any value other than the five weights gives 0.
    default: return 0;
  }
}
