/*
  zCmdLineArgs: splits one command line into at most 63 tokens and reads
  options from them.

  Entry 0 is always "invalid" (the line holds no program name). Tokens are
  separated by blanks and tabs; a token in double quotes keeps its blanks.
  The value of an option is the token right behind it, whatever it is.

      zCmdLineArgs args("-w 800 -startup \"my scripts/s.tcl\"");
      int w = args.GetIntArg("-w", 640);                   // 800
      const char* s = args.GetStringArg("-startup", "x");  // my scripts/s.tcl
*/
#pragma once

#include "util/zstring.h"

class zCmdLineArgs {
 public:
  // Most entries, "invalid" included.
  static const int MaxArgs = 64;

  // Splits a copy of the line (null is an empty line).
  explicit zCmdLineArgs(const char* commandLine);
  // Frees the copy.
  ~zCmdLineArgs();
  zCmdLineArgs(const zCmdLineArgs&) = delete;
  zCmdLineArgs& operator=(const zCmdLineArgs&) = delete;

  // Index of the first entry equal to `name`; 0 when there is none.
  int FindArg(const char* name) const;
  // True when `name` is one of the entries.
  bool HasArg(const char* name) const;
  // The entry behind `name`, or `defaultValue` when `name` is absent or last.
  const char* GetStringArg(const char* name, const char* defaultValue) const;
  // atoi of the entry behind `name` (clamped to the int range), or `defaultValue` when `name` is absent or last.
  int GetIntArg(const char* name, int defaultValue) const;

  int argc;
  const char** argv;

 private:
  char* line;
  int count;
  const char* entries[MaxArgs];
};
