// jovar: the application. See jovarmain.h for the options (jovar -help).
#include "jovarmain.h"

int main(int argc, char** argv) { return jovar_main(jovar_join_args(argc, argv).c_str()); }
