// The program's command line: split into entries, read into options, and
// turned into the window's title and display mode where jovar_main would.
#include <cstdint>
#include <string>

#include "common/fuzzenv.h"
#include "gfx2/zgfxserver2.h"
#include "jovarmain.h"
#include "zcmdlineargs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  zCmdLineArgs args(line.c_str());
  const JovarOptions opt = jovar_read_options(args);
  (void)jovar_window_title(opt);
  if (opt.hasFeatureSet) (void)zGfxServer2::StringToFeatureSet(opt.featureSet.c_str());
  // jovar_main refuses a width or height of 0 before asking for the mode.
  if (static_cast<unsigned short>(opt.w) != 0 && static_cast<unsigned short>(opt.h) != 0) {
    (void)jovar_display_mode(opt);
  }
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  zfuzz::WriteSeed(dir, "sizes", "-w 800 -h 600 -x 10 -y 20 -fullscreen");
  zfuzz::WriteSeed(dir, "quoted", "-startup \"my scripts/s.tcl\" -view \"a b\" -stage home:bin/stdlight.tcl");
  zfuzz::WriteSeed(dir, "last", "-help -projdir");
  zfuzz::WriteSeed(dir, "featureset", "-featureset dx9 -alwaysontop -w 0");
}
