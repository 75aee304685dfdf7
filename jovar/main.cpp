// jovar: the application. See jovarmain.h for the options (jovar -help).
#include "jovarmain.h"
#include "kernel/zfdlimit.h"

int main(int argc, char** argv) {
  // A lobby's connections and the program's files share the descriptor limit: take all the system allows.
  z_raise_descriptor_limit();
  return jovar_main(jovar_join_args(argc, argv).c_str());
}
