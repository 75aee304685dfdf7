// Font files as a script adds them to the GUI ("addcustomfont": a file and
// the family it holds): the graphics server's font resource registers the
// file with fontconfig, finds the face by its family and makes it with
// FreeType, and text drawn with it is laid out and rasterised into the glyph
// atlas in a frame on the recording device. The family is the one fontconfig
// reads from the file (a file that holds none is named "FuzzFace", and a
// system face stands in).
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fontfile.h"
#include "common/fuzzenv.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/zfont2.h"
#include "gfx2/zfontdesc.h"
#include "mathlib/rectangle.h"
#include "mathlib/vector4.h"

namespace {

// The first family name fontconfig reads from the file, or "FuzzFace".
std::string FamilyOf(const std::string& path) {
  std::string family = "FuzzFace";
  int count = 0;
  FcPattern* pat = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
  if (pat) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(pat, FC_FAMILY, 0, &name) == FcResultMatch && name && name[0]) {
      family = reinterpret_cast<const char*>(name);
    }
    FcPatternDestroy(pat);
  }
  return family;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zD3D9Server* gfx = zfuzz::Graphics();
  const std::string path = zfuzz::WriteInput(data, size, "input.ttf");
  zFontDesc desc;
  desc.SetTypeFace(FamilyOf(path).c_str());
  desc.SetHeight(14);
  desc.SetFilename(path.c_str());
  desc.SetAntiAliased(true);
  zFont2* font = gfx->NewFont("fuzzfont", desc);
  if (font->Load()) {
    gfx->SetFont(font);
    if (gfx->BeginFrame()) {
      if (gfx->BeginScene()) {
        const rectangle rect(vector2(0.0f, 0.0f), vector2(1.0f, 1.0f));
        gfx->DrawText("ABBA abc 0123 \xc3\xa9\xe2\x82\xac\tx\ny", vector4(1.0f, 1.0f, 1.0f, 1.0f), rect,
                      zGfxServer2::Left | zGfxServer2::Top | zGfxServer2::WordBreak | zGfxServer2::ExpandTabs);
        gfx->EndScene();
      }
      gfx->PresentScene();
      gfx->EndFrame();
    }
    gfx->SetFont(nullptr);
  }
  font->Release();
  zfuzz::EndGraphicsInput();
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  zfuzz::WriteSeed(dir, "small.ttf", ztest::SmallTrueType("Fuzz Sans"));
  // A bitmap font in the BDF text form: two glyphs of 8 x 8 pixels.
  zfuzz::WriteSeed(dir, "small.bdf",
                   "STARTFONT 2.1\nFONT -fuzz-Fuzz Fixed-Medium-R-Normal--8-80-75-75-C-80-ISO10646-1\n"
                   "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 3\nFAMILY_NAME \"Fuzz Fixed\"\n"
                   "FONT_ASCENT 7\nFONT_DESCENT 1\nENDPROPERTIES\nCHARS 2\n"
                   "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n"
                   "18\n24\n42\n42\n7E\n42\n42\n00\nENDCHAR\n"
                   "STARTCHAR B\nENCODING 66\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n"
                   "7C\n42\n42\n7C\n42\n42\n7C\n00\nENDCHAR\nENDFONT\n");
}
