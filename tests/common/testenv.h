// Per-process test environment: every test executable runs with its own
// temporary HOME and XDG folders, SDL's offscreen video driver, SDL's dummy
// audio driver and OpenAL Soft's null output, so tests never touch the user's
// files or devices.
#pragma once
#include <string>
#include <vector>

namespace ztest {
// The temporary folder that serves as HOME for this test process.
const std::string& TempRoot();
// A fresh, empty folder below TempRoot() (name made unique per call).
std::string MakeTempDir(const char* hint = "t");
// Writes a whole file (binary); returns false on failure.
bool WriteFile(const std::string& path, const std::string& data);
// Reads a whole file (binary); empty when missing.
std::string ReadFile(const std::string& path);
// The names in a folder (not "." or ".."), sorted; empty when it cannot be read.
std::vector<std::string> ListDir(const std::string& dir);
// Path of the project's source tree (for data files that ship with it): the
// one the build was made from (ZOLVAN_SOURCE_DIR in the environment when
// set), never the working folder, so a test program runs from any folder.
std::string SourceDir();
// Path of the build folder the tests belong to (ZOLVAN_BINARY_DIR when set).
std::string BinaryDir();
// How often `needle` occurs in `text` (0 for an empty needle), a log's lines, say.
inline int CountOf(const std::string& text, const std::string& needle) {
  if (needle.empty()) return 0;
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) n++;
  return n;
}
}  // namespace ztest
