/*
  The application's start-up: the options of the command line, the help
  text, the class packages and the run of the application object.

      int main(int argc, char** argv) { return jovar_main(jovar_join_args(argc, argv).c_str()); }

  jovar_main returns 0 after a run, 5 after printing the help text, and 1
  when an option's value is refused (a width or height outside 1..65535, an
  unknown feature set name) without starting anything, or when an error of
  its input ends the run (a missing or broken script, effect, render path or
  skin image, a window that cannot be opened; see z_input_error).

  SIGTERM, SIGINT and SIGHUP end a run as the quit key does (JovarApp::Run
  ends at its next frame, Close saves and logs as after a quit) and the
  program returns 0; from the start of the kernel to the end of the
  process they are caught (a second one, or a burst of them during the
  teardown, changes nothing: a desktop may send SIGTERM and SIGHUP
  together), before that the system's default acts.

  A refused width or height names the value as it was typed and the number
  read from it (the value is read as a whole number the way "-w", "-h",
  "-x" and "-y" always are, so "-h abc" is 0):
      jovar: h > 0 (-h abc, read as 0)
      jovar: w <= 65535 (-w 100000)

  Without XDG_RUNTIME_DIR (a bare root shell, a container), a private
  runtime folder is made for the run and removed however the run ends: its
  end, an error of its input (status 1), a fatal error, exit() or a signal
  that ends it (platform/zpruntimedir.h), so the window system's libraries
  find one and say nothing on standard error.

  The environment variable JOVAR_BROADCAST, a dotted address, sets where the
  session announcements of the network objects go; an address in 127.0.0.0/8
  makes a LAN of the machine's loopback (the machine's own address is then
  127.0.0.1 as well), for tests and several programs on one machine.

  The environment variable JOVAR_LOG_MAX_BYTES sets the size cap of the log
  file in bytes (default 8 MB, at least 4096; kernel/zwin32loghandler.h):
  at the cap the log moves to "jovar.log.1" and a new one starts.
*/
#pragma once

#include <string>

#include "gfx2/zdisplaymode2.h"
#include "gfx2/zgfxserver2.h"
#include "kernel/zkernelserver.h"

class zCmdLineArgs;

// The options of one command line, with their defaults.
struct JovarOptions {
  std::string scriptServer = "ztclserver";
  std::string sceneServer = "zsceneserver";
  std::string startup = "home:bin/startup.tcl";
  std::string view;
  bool hasView = false;
  std::string stage = "home:bin/stdlight.tcl";
  std::string input = "home:bin/stdinput.tcl";
  bool fullscreen = false;
  bool alwaysOnTop = false;
  bool help = false;
  int x = 0;
  int y = 0;
  int w = 640;
  int h = 480;
  // The values as typed (empty for an option not given).
  std::string wText;
  std::string hText;
  std::string projDir;
  bool hasProjDir = false;
  std::string featureSet;
  bool hasFeatureSet = false;
};

// Reads the options of the table from a split command line.
JovarOptions jovar_read_options(const zCmdLineArgs& args);
// What a refusal of option `name` says of its value: "-h abc, read as 0", or "-h -5" where the
// typed text is the number's own.
std::string jovar_typed_value(const char* name, const std::string& typed, int value);
// The window title: "<view> - Jovar" with -view, else "Jovar".
std::string jovar_window_title(const JovarOptions& opt);
// The largest width and height the options accept (the display mode's sizes are 16-bit).
extern const int MaxWindowSize;
// The display mode of the options (the width and height must be 1..MaxWindowSize).
zDisplayMode2 jovar_display_mode(const JovarOptions& opt);
// Prints the help text to standard output.
void jovar_print_help();
// Adds the class packages in start-up order.
void jovar_add_packages(zKernelServer* ks);
// Applies the LAN broadcast setting (JOVAR_BROADCAST, see above); null or empty changes nothing.
void jovar_apply_lan_setting(const char* broadcast);
// The log file cap of JOVAR_LOG_MAX_BYTES (see above) in bytes; 0 for none given.
// A value that is no positive whole number is refused with a line on standard error.
long long jovar_log_cap_setting(const char* value);
// The whole program on one command line; see above for the result. `testPackage`, when given, is added after the
// program's own class packages (the tests' program with a probe class of their own uses it).
int jovar_main(const char* commandLine, zPackageFunc testPackage = nullptr);
// Joins program arguments into one command line, quoting those with blanks (and empty ones).
std::string jovar_join_args(int argc, char** argv);
