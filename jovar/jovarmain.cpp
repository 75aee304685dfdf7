// The application's start-up: options, help, packages, and the run.
#include "jovarmain.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "audio3/zdsoundserver3.h"
#include "entity/jentitypackage.h"
#include "gui/zguipackage.h"
#include "jovarapp.h"
#include "jresource/jresourcepackage.h"
#include "kernel/zipcaddress.h"
#include "kernel/zkernelserver.h"
#include "kernel/zlogtext.h"
#include "kernel/zwin32loghandler.h"
#include "network/znetworkpackage.h"
#include "octree/zoctreepackage.h"
#include "opende/zopendepackage.h"
#include "packages/zd3d9package.h"
#include "packages/zdinput8package.h"
#include "packages/zdshowpackage.h"
#include "packages/zmainpackage.h"
#include "platform/zpruntimedir.h"
#include "platform/zpsoundlibs.h"
#include "zcmdlineargs.h"
#include "zopenal/zopenalserver.h"

// The largest value an unsigned short holds: jovar_main refuses a -w or -h above it before
// jovar_display_mode narrows the sizes to 16 bits, where 65536 would otherwise become 0.
const int MaxWindowSize = 65535;

// Each string option starts from its JovarOptions default and keeps it when the flag is absent or
// is the last token. -view, -projdir and -featureset are read with a null default, so their has*
// flag tells an option that was not given from one given with an empty value.
JovarOptions jovar_read_options(const zCmdLineArgs& args) {
  JovarOptions o;
  o.scriptServer = args.GetStringArg("-scriptserver", o.scriptServer.c_str());
  o.sceneServer = args.GetStringArg("-sceneserver", o.sceneServer.c_str());
  o.startup = args.GetStringArg("-startup", o.startup.c_str());
  const char* view = args.GetStringArg("-view", nullptr);
  o.hasView = view != nullptr;
  if (view) o.view = view;
  o.stage = args.GetStringArg("-stage", o.stage.c_str());
  o.input = args.GetStringArg("-input", o.input.c_str());
  o.fullscreen = args.HasArg("-fullscreen");
  o.alwaysOnTop = args.HasArg("-alwaysontop");
  o.help = args.HasArg("-help");
  // GetIntArg reads the value as a whole number, so "-w abc" gives 0 and "-w 800px" gives 800;
  // jovar_main checks only the width and height.
  o.x = args.GetIntArg("-x", 0);
  o.y = args.GetIntArg("-y", 0);
  o.w = args.GetIntArg("-w", 640);
  o.h = args.GetIntArg("-h", 480);
  // The raw text of -w and -h is kept beside the number so a refusal can show both.
  o.wText = args.GetStringArg("-w", "");
  o.hText = args.GetStringArg("-h", "");
  const char* projDir = args.GetStringArg("-projdir", nullptr);
  o.hasProjDir = projDir != nullptr;
  if (projDir) o.projDir = projDir;
  const char* featureSet = args.GetStringArg("-featureset", nullptr);
  o.hasFeatureSet = featureSet != nullptr;
  if (featureSet) o.featureSet = featureSet;
  return o;
}

// The typed text is passed through z_escape_log_text before it goes into the message. The number
// is added only when the text differs from it. For example, name "w", typed "0800" and value 800
// give "-w 0800, read as 800".
std::string jovar_typed_value(const char* name, const std::string& typed, int value) {
  const std::string number = std::to_string(value);
  std::string out = std::string("-") + name + " " + z_escape_log_text(typed.data(), typed.size());
  if (typed != number) out += ", read as " + number;
  return out;
}

std::string jovar_window_title(const JovarOptions& opt) {
  return opt.hasView ? opt.view + " - Jovar" : std::string("Jovar");
}

// Fullscreen wins when both -fullscreen and -alwaysontop are given; with neither, the window is
// plain windowed.
zDisplayMode2 jovar_display_mode(const JovarOptions& opt) {
  zDisplayMode2::Type type = zDisplayMode2::Windowed;
  if (opt.fullscreen) {
    type = zDisplayMode2::Fullscreen;
  } else if (opt.alwaysOnTop) {
    type = zDisplayMode2::AlwaysOnTop;
  }
  // The casts keep only the low 16 bits, so callers must refuse sizes outside 1..MaxWindowSize
  // first. The asserts catch a size that wrapped to 0, such as 65536.
  const auto w = static_cast<unsigned short>(opt.w);
  const auto h = static_cast<unsigned short>(opt.h);
  z_assert(w > 0);
  z_assert(h > 0);
  return zDisplayMode2(jovar_window_title(opt).c_str(), type, static_cast<unsigned short>(opt.x),
                       static_cast<unsigned short>(opt.y), w, h, false, true, "Icon");
}

void jovar_print_help() {
  static const char* const lines[] = {
      "zviewer - Zolvan2 Object Viewer",
      "Command line args:",
      "------------------",
      "-help                   show this help",
      "-startup                startup script to run, default is: home:bin/startup.tcl",
      "-sceneserver            scene server to use",
      "-scriptserver           script server to use",
      "-input                  input binding script to run, default is: home:bin/stdinput.tcl",
      "-view                   data to load and view with the lighting setup specified (either -stage or the default)",
      "-stage                  light stage to load, default is: home:bin/stdlight.tcl",
      "-fullscreen             if present, then zviewer will go fullscreen",
      "-alwaysontop            present the window will be allways on top",
      "-w                      width of window to open (default: 640)",
      "-h                      height of window to open (default: 480)",
      "-x                      the x position of the window (default: 0)",
      "-y                      y position of the window (default: 0)",
      ("-projdir                the optional project directory (assigns it to the projdir: alias, for use in the "
       "user's scripts)"),
  };
  for (const char* line : lines) std::printf("%s\n", line);
}

void jovar_add_packages(zKernelServer* ks) {
  ks->AddPackage(zkernel_package);
  ks->AddPackage(zmain_package);
  ks->AddPackage(zdinput8_package);
  ks->AddPackage(zd3d9_package);
  ks->AddPackage(zopende_package);
  ks->AddPackage(zoctree_package);
  ks->AddPackage(jentity_package);
  ks->AddPackage(jresource_package);
  ks->AddPackage(zgui_package);
  ks->AddPackage(zdshow_package);
  ks->AddPackage(zdsound_package);
  ks->AddPackage(zopenal_package);
  ks->AddPackage(znetwork_package);
}

namespace {

bool LoopbackAddresses(std::vector<uint32_t>& out) {
  out.assign(1, htonl(INADDR_LOOPBACK));
  return true;
}

// Runs in signal context, so it only hands the number on. RequestQuitBySignal keeps the first
// signal until the frame loop takes it.
void OnQuitSignal(int signal) { JovarApp::RequestQuitBySignal(signal); }

// From here to the end of the process, the signals with which a desktop, a
// terminal or `kill` ask a program to end reach the frame loop instead of
// ending the process at once. They stay caught through the teardown and the
// exit that follows it (the libraries' own clean-up, the sanitizers' reports):
// a signal that came then would otherwise end a program that is already
// ending cleanly.
void CatchQuitSignals() {
  static const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  struct sigaction sa;
  std::memset(&sa, 0, sizeof(sa));
  sa.sa_handler = OnQuitSignal;
  // A system call the signal interrupts goes on; the loop looks at the request once a frame.
  sa.sa_flags = SA_RESTART;
  // While the handler runs, the mask holds back all three signals, so a SIGHUP that arrives during
  // a SIGTERM's handler waits instead of nesting.
  sigemptyset(&sa.sa_mask);
  for (int s : signals) sigaddset(&sa.sa_mask, s);
  // The previous actions are not kept, and nothing ever restores them.
  for (int s : signals) sigaction(s, &sa, nullptr);
}

}  // namespace

void jovar_apply_lan_setting(const char* broadcast) {
  if (!broadcast || !broadcast[0]) return;
  in_addr a;
  if (inet_pton(AF_INET, broadcast, &a) != 1) {
    std::fprintf(stderr, "jovar: JOVAR_BROADCAST '%s' is no dotted address, ignored\n", broadcast);
    return;
  }
  zIpcAddress::SetBroadcastAddress(broadcast);
  // A loopback LAN: the machine's own address is loopback too, so nothing leaves it.
  if ((ntohl(a.s_addr) >> 24) == 127) zIpcAddress::SetLocalAddressSource(LoopbackAddresses);
}

// 0 means no cap given, and the caller then leaves the log handler's own default in place.
long long jovar_log_cap_setting(const char* value) {
  if (!value || !value[0]) return 0;
  char* end = nullptr;
  errno = 0;
  const long long bytes = std::strtoll(value, &end, 10);
  // strtoll skips leading whitespace. The check refuses an out-of-range value (errno), text with
  // no digits, trailing characters as in "8M", and zero or negative numbers. "4096" gives 4096.
  if (errno != 0 || end == value || *end != 0 || bytes <= 0) {
    std::fprintf(stderr, "jovar: JOVAR_LOG_MAX_BYTES '%s' is no positive number of bytes, ignored\n", value);
    return 0;
  }
  return bytes;
}

// The options, the help text and the size and feature-set checks all come before any signal
// handler, runtime folder or kernel exists. So status 5 or 1 returns here with nothing to tear
// down.
int jovar_main(const char* commandLine, zPackageFunc testPackage) {
  zCmdLineArgs args(commandLine);
  const JovarOptions opt = jovar_read_options(args);
  if (opt.help) {
    jovar_print_help();
    return 5;
  }
  // The command line is outside input: refuse bad values before anything
  // starts. The display mode holds 16-bit sizes; a value outside 1..65535
  // would wrap around to another size.
  struct Size {
    const char* name;
    int value;
    const std::string& typed;
  };
  // Each Size holds a reference to an option's text. The initializer list keeps its Size objects
  // alive for the whole loop, and opt outlives them.
  for (const Size& size : {Size{"w", opt.w, opt.wText}, Size{"h", opt.h, opt.hText}}) {
    const std::string what = jovar_typed_value(size.name, size.typed, size.value);
    if (size.value <= 0) {
      std::fprintf(stderr, "jovar: %s > 0 (%s)\n", size.name, what.c_str());
      return 1;
    }
    // A value too large for an int was already clamped by GetIntArg. "-w 99999999999" therefore
    // arrives as INT_MAX and is refused here as too wide.
    if (size.value > MaxWindowSize) {
      std::fprintf(stderr, "jovar: %s <= %d (%s)\n", size.name, MaxWindowSize, what.c_str());
      return 1;
    }
  }
  // InvalidFeatureSet also means "no override". A name that StringToFeatureSet does not know maps
  // to the same value and is refused.
  zGfxServer2::FeatureSet featureSet = zGfxServer2::InvalidFeatureSet;
  if (opt.hasFeatureSet) {
    featureSet = zGfxServer2::StringToFeatureSet(opt.featureSet.c_str());
    if (featureSet == zGfxServer2::InvalidFeatureSet) {
      std::fprintf(stderr, "Invalid feature set string specified: %s\n", opt.featureSet.c_str());
      return 1;
    }
  }
  // The mode is built only after the range checks, because jovar_display_mode asserts that the
  // sizes are nonzero.
  const zDisplayMode2 mode = jovar_display_mode(opt);
  jovar_apply_lan_setting(std::getenv("JOVAR_BROADCAST"));

  // Still one thread: the sound libraries' settings and a runtime folder for a session without one go into
  // the environment now.
  zpQuietSoundLibraries();
  // runtimeDir is declared before the kernel and the application, so it is destroyed after all of
  // them, at the return.
  const zpRuntimeDir runtimeDir("jovar");
  // The quit signals are caught before the kernel is created; until this point, their default
  // action ends the process.
  CatchQuitSignals();
  auto* ks = new zKernelServer;
  auto* logHandler = new zWin32LogHandler("jovar");
  // A cap of 0, given when the variable is unset or refused, leaves the handler's default size in
  // place.
  if (const long long cap = jovar_log_cap_setting(std::getenv("JOVAR_LOG_MAX_BYTES"))) logHandler->SetMaxFileSize(cap);
  ks->SetLogHandler(logHandler);
  jovar_add_packages(ks);
  if (testPackage) ks->AddPackage(testPackage);

  // Every setter runs before Open, which starts the application with these settings.
  auto* app = new JovarApp(ks);
  app->SetDisplayMode(mode);
  if (opt.hasProjDir) app->SetProjDir(opt.projDir.c_str());
  app->SetScriptServerClass(opt.scriptServer.c_str());
  app->SetSceneServerClass(opt.sceneServer.c_str());
  app->SetStartupScript(opt.startup.c_str());
  app->SetInputScript(opt.input.c_str());
  if (featureSet != zGfxServer2::InvalidFeatureSet) app->SetFeatureSetOverride(featureSet);
  // When Open fails, neither Run nor Close runs; the objects are still deleted below.
  if (app->Open()) {
    app->Run();
    app->Close();
  }
  delete app;
  // The handler is detached before it is deleted, so the kernel holds no pointer to freed memory
  // while it is torn down.
  ks->SetLogHandler(nullptr);
  delete logHandler;
  delete ks;
  return 0;
}

// Starts at argv[1], skipping the program name, because zCmdLineArgs puts "invalid" in entry 0.
// For example, {"jovar", "-startup", "my s.tcl", ""} gives: -startup "my s.tcl" "".
std::string jovar_join_args(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; i++) {
    if (i > 1) line += ' ';
    const char* a = argv[i];
    const bool quote = a[0] == 0 || std::strpbrk(a, " \t\r\n") != nullptr;
    if (quote) line += '"';
    line += a;
    if (quote) line += '"';
  }
  return line;
}
