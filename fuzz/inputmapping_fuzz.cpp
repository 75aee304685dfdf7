// Input mapping strings as the program's input script declares them
// ("keyb0:space.down" mapped to a state name or to "script:<command>"), in a
// fresh kernel of the program's classes and servers; then frames of window
// input (keys and mouse buttons injected into the window's event queue,
// pumped by the graphics server's window handler) run the mappings, set the
// states and run the script commands that fired, restricted as
// fuzz/common/scriptenv.h says. The target runs in the sandbox.
//
// Input: mapping lines "<event text><TAB><state text>" up to the first NUL
// byte, then one byte per window event: bit 7 releases (else presses), bit 6
// picks mouse button (bits 0-1) at a position, else the key of bits 0-5 in
// the table below; every fourth event ends a frame a fifth of a second long.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fuzzenv.h"
#include "common/scriptenv.h"
#include "common/testenv.h"
#include "gfx2/zd3d9server.h"
#include "input/zinputserver.h"
#include "kernel/zkernelserver.h"
#include "platform/zpwindow_fake.h"

namespace {

const int Keys[] = {zpKey_Space, zpKey_Escape, zpKey_Return, 'A',       'C',        'D',       'S',
                    'W',         zpKey_F1,     zpKey_F1 + 1, zpKey_F1 + 11, zpKey_Tab, zpKey_Shift, zpKey_Up,
                    zpKey_Down,  zpKey_Left,   zpKey_Right,  zpKey_Prior,  zpKey_Next, '1',        'Z'};

void Frame(zD3D9Server* gfx, zInputServer* input, double& now) {
  gfx->Trigger();
  now += 0.2;
  input->Trigger(now);
  input->FlushEvents();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zfuzz::ScriptKernel kernel;
  zKernelServer* ks = kernel.Kernel();
  zInputServer* input = static_cast<zInputServer*>(ks->Lookup("/sys/servers/input"));
  zD3D9Server* gfx = static_cast<zD3D9Server*>(ks->Lookup("/sys/servers/gfx"));
  zpFakeWindow* window = static_cast<zpFakeWindow*>(gfx->GetWindowHandler().GetWindowBackend());

  size_t at = 0;
  input->BeginMap();
  while (at < size && data[at] != 0) {
    size_t end = at;
    while (end < size && data[end] != 0 && data[end] != '\n') end++;
    const std::string line(reinterpret_cast<const char*>(data) + at, end - at);
    const size_t tab = line.find('\t');
    const std::string event = line.substr(0, tab);
    const std::string state = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    input->Map(event.c_str(), state.c_str());
    at = end < size && data[end] == '\n' ? end + 1 : end;
  }
  input->EndMap();
  at++;

  double now = 1.0;
  int queued = 0;
  for (; at < size; at++) {
    const uint8_t b = data[at];
    const bool release = (b & 0x80) != 0;
    if (b & 0x40) {
      const zpWindowEventType type = release ? zpEvent_ButtonUp : zpEvent_ButtonDown;
      window->Inject(zpFakeWindow::Mouse(type, 8 * (b & 7), 6 * ((b >> 3) & 7), b & 3));
    } else {
      const int key = Keys[(b & 0x3f) % (sizeof(Keys) / sizeof(Keys[0]))];
      window->Inject(zpFakeWindow::Key(release ? zpEvent_KeyUp : zpEvent_KeyDown, key));
    }
    if (++queued % 4 == 0) Frame(gfx, input, now);
  }
  Frame(gfx, input, now);
  Frame(gfx, input, now);
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  // The program's own bindings: the "map" lines of its input script.
  const std::string script = ztest::ReadFile(zfuzz::SourceDir() + "/data/scripts/stdinput.tcl");
  std::string bindings;
  size_t pos = 0;
  while (pos < script.size()) {
    size_t end = script.find('\n', pos);
    if (end == std::string::npos) end = script.size();
    const std::string line = script.substr(pos, end - pos);
    pos = end + 1;
    const std::string verb = "$input.map ";
    if (line.compare(0, verb.size(), verb) != 0) continue;
    const size_t eventEnd = line.find(' ', verb.size());
    if (eventEnd == std::string::npos) continue;
    std::string state = line.substr(line.find_first_not_of(' ', eventEnd));
    if (state.size() >= 2 && state.front() == '"' && state.back() == '"') state = state.substr(1, state.size() - 2);
    bindings += line.substr(verb.size(), eventEnd - verb.size()) + "\t" + state + "\n";
  }
  if (bindings.empty()) {
    fprintf(stderr, "inputmapping seeds: no map lines in stdinput.tcl\n");
    exit(1);
  }
  const std::string presses("\x07\x87\x00\x80\x40\xc0\x41\xc1\x0c\x8c\x0c\x8c\x02\x82\x02\x82\x0a\x8a", 18);
  zfuzz::WriteSeed(dir, "stdinput", bindings + std::string(1, '\0') + presses);
  zfuzz::WriteSeed(dir, "modifiers",
                   "keyb0:space.down\tjump\nkeyb0:space.up\tland\nkeyb0:shift.long\tguard\n"
                   "keyb0:return.double\tdouble\nmouse0:btn1.pressed\tscript:puts fired\n" +
                       std::string(1, '\0') + presses);
  zfuzz::WriteSeed(dir, "odd", "keyb0\tx\n:space.down\ty\nkeyb0:nokey.down\tz\nmouse0:btn9.up\tq\n"
                               "keyb0:space.sideways\tr\nkeyb0:space.down\t\n\tonly state\n" +
                                   std::string(1, '\0') + std::string("\x00\x80", 2));
}
