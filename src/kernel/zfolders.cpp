// Folder lookups from the environment, the XDG user-dirs file, the password
// database and /proc.
#include "kernel/zfolders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Drops trailing '/' characters, keeping a lone "/".
std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// stat follows symlinks, so a link to a folder counts as a folder.
bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates a folder and its missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& path) {
  // Creates each prefix ending at a '/' in turn, with owner-only mode 0700. Example:
  // "/home/u/Docs" tries "/home", "/home/u" and then "/home/u/Docs". The search starts at pos + 1,
  // so a leading '/' never yields an empty prefix. The final stat alone decides the result.
  if (path.empty()) return false;
  if (IsDirectory(path)) return true;
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty() || IsDirectory(partial)) continue;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return IsDirectory(path);
}

// The documents folder named in user-dirs.dirs, with "$HOME" expanded; empty when none.
std::string DocumentsFromUserDirs(const std::string& home) {
  // XDG_CONFIG_HOME is used only when it is absolute; otherwise the default ~/.config applies.
  std::string configDir;
  const char* xdgConfig = std::getenv("XDG_CONFIG_HOME");
  if (xdgConfig && xdgConfig[0] == '/') {
    configDir = xdgConfig;
  } else if (!home.empty()) {
    configDir = home + "/.config";
  } else {
    return std::string();
  }
  std::ifstream in(configDir + "/user-dirs.dirs");
  if (!in) return std::string();
  const std::string key = "XDG_DOCUMENTS_DIR=";
  std::string line;
  // The first non-comment line with the key decides, even when its value is then rejected.
  while (std::getline(in, line)) {
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    if (line.compare(first, key.size(), key) != 0) continue;
    std::string value = line.substr(first + key.size());
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t')) value.pop_back();
    // Example: XDG_DOCUMENTS_DIR="$HOME/Documents" with home "/home/u" gives "/home/u/Documents".
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.compare(0, 5, "$HOME") == 0) {
      if (home.empty()) return std::string();
      value = home + value.substr(5);
    }
    if (value.empty() || value[0] != '/') return std::string();  // only absolute or $HOME-relative paths count
    return StripTrailingSlashes(value);
  }
  return std::string();
}

}  // namespace

std::string z_executable_path() {
  std::vector<char> buf(PATH_MAX + 1);
  // readlink does not add a terminator, so the returned length n bounds the string.
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return std::string();
  return std::string(buf.data(), static_cast<size_t>(n));
}

std::string z_home_dir() {
  const char* home = std::getenv("HOME");
  if (home && home[0] != 0) return StripTrailingSlashes(home);
  // No HOME: ask the password database.
  long bufSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may return -1 when there is no limit, so a fixed buffer size is used instead.
  if (bufSize <= 0) bufSize = 16384;
  std::vector<char> buf(static_cast<size_t>(bufSize));
  struct passwd pw;
  struct passwd* result = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir &&
      result->pw_dir[0] != 0) {
    return StripTrailingSlashes(result->pw_dir);
  }
  return std::string();
}

std::string z_documents_dir() {
  std::string home = z_home_dir();
  std::string docs;
  const char* env = std::getenv("XDG_DOCUMENTS_DIR");
  // An absolute XDG_DOCUMENTS_DIR in the environment overrides the user-dirs file.
  if (env && env[0] == '/') {
    docs = StripTrailingSlashes(env);
  } else {
    docs = DocumentsFromUserDirs(home);
  }
  // A documents folder that cannot be created falls back to home, which itself may be empty.
  if (!docs.empty() && MakeFolders(docs)) return docs;
  return home;
}

std::string z_temp_dir() {
  const char* tmp = std::getenv("TMPDIR");
  // TMPDIR is returned without checking that the folder exists.
  if (tmp && tmp[0] != 0) return StripTrailingSlashes(tmp);
  return "/tmp";
}
