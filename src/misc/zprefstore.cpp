// zPrefStore: one preference file per company and application, replaced
// atomically on every change.
#include "misc/zprefstore.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "kernel/zreplacefile.h"
#include "kernel/ztypes.h"

namespace {

// Most damaged lines of one file that are logged one by one.
const int kMaxLoggedDamage = 8;

// Creates a folder and every missing folder above it (mode 0700); true when it exists afterwards.
bool MakeFolders(const std::string& path) {
  // Tries each prefix that ends at a '/' or at the end of the path. For "/h/u/.config/acme" that
  // is "/h", "/h/u", "/h/u/.config", then the full path. Starting at 1 skips the empty prefix
  // before a leading '/'. EEXIST counts as success, so folders that already exist pass.
  for (size_t pos = 1; pos <= path.size(); pos++) {
    if (pos == path.size() || path[pos] == '/') {
      const std::string part = path.substr(0, pos);
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
        z_printf("zPrefStore: cannot create folder '%s': %s\n", part.c_str(), strerror(errno));
        return false;
      }
    }
  }
  struct stat st;
  // mkdir also reports EEXIST when a plain file has that name, so this stat confirms the last
  // component really is a folder.
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    z_printf("zPrefStore: '%s' is not a folder\n", path.c_str());
    return false;
  }
  return true;
}

// Decodes one escaped field from line[pos]; stops after an unescaped '='
// when `stopAtEquals`. Sets `sawEquals` when it stopped there.
std::string Unescape(const std::string& line, size_t& pos, bool stopAtEquals, bool& sawEquals) {
  std::string out;
  sawEquals = false;
  // Reads until the end of the line, or until the first unescaped '=' when asked to stop there.
  // For example, a\=b=c read as a key gives "a=b", with pos left on 'c'. \n and \r turn into
  // newline and carriage return, and any other escaped character stands for itself.
  while (pos < line.size()) {
    const char c = line[pos++];
    if (c == '\\') {
      if (pos >= line.size()) break;  // a lone backslash at the end stands for nothing
      const char e = line[pos++];
      out += (e == 'n') ? '\n' : (e == 'r') ? '\r' : e;
    } else if (c == '=' && stopAtEquals) {
      sawEquals = true;
      return out;
    } else {
      out += c;
    }
  }
  return out;
}

// True when both texts are equal but for the case of ASCII letters (whatever the C locale).
bool EqualIgnoringAsciiCase(const std::string& a, const char* b) {
  // Stops when either text ends. The final test makes a difference in length count as unequal:
  // "Key" against "keys" fails because b[3] is 's'.
  size_t i = 0;
  for (; i < a.size() && b[i]; i++) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = (char)(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = (char)(y - 'A' + 'a');
    if (x != y) return false;
  }
  return i == a.size() && !b[i];
}

// The entry of that key (ASCII case ignored), or null.
const zPrefStore::Entry* FindEntry(const zPrefStore::Entries& entries, const char* key) {
  // Linear search where the first match wins. Parse and Set both overwrite a match instead of
  // adding a second one, so entries built by them hold each case-folded key only once.
  for (const zPrefStore::Entry& e : entries) {
    if (EqualIgnoringAsciiCase(e.first, key)) return &e;
  }
  return nullptr;
}

// Holds an exclusive advisory lock on a folder while it lives.
class FolderLock {
 public:
  // If the folder cannot be opened, fd stays negative and no lock is taken. flock is retried only
  // while a signal interrupts it.
  explicit FolderLock(const std::string& folder) : fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (this->fd >= 0) {
      while (::flock(this->fd, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    if (this->fd >= 0) ::close(this->fd);  // closing releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd;
};

}  // namespace

zPrefStore::zPrefStore() {}

zPrefStore::~zPrefStore() {}

// XDG_CONFIG_HOME is used only when it is absolute. Otherwise HOME is tried, then the passwd home
// folder, each only if it starts with '/'. The result is empty when none qualifies.
// HOME="/home/u/" gives "/home/u/.config" with no doubled slash.
std::string zPrefStore::ConfigHome() {
  const char* xdg = getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = getenv("HOME");
  if (!(home && home[0] == '/')) {
    const struct passwd* pw = getpwuid(getuid());
    home = (pw && pw->pw_dir && pw->pw_dir[0] == '/') ? pw->pw_dir : nullptr;
  }
  if (!home) return std::string();
  std::string path(home);
  if (path.back() != '/') path += '/';
  return path + ".config";
}

// Accepts a single path component: not empty, not "." or "..", at most 255 bytes, and without '/'.
bool zPrefStore::IsValidName(const char* name) {
  if (!name || !name[0]) return false;
  if (0 == strcmp(name, ".") || 0 == strcmp(name, "..")) return false;
  if (strlen(name) > 255) return false;
  return nullptr == strchr(name, '/');
}

bool zPrefStore::Open(const char* company, const char* application) {
  if (!IsValidName(company) || !IsValidName(application)) {
    z_printf("zPrefStore: company '%s' and application '%s' must be plain names (no '/', not '.' or '..')\n",
             company ? company : "", application ? application : "");
    return false;
  }
  const std::string config = ConfigHome();
  if (config.empty()) {
    z_printf("zPrefStore: neither XDG_CONFIG_HOME nor HOME names a folder\n");
    return false;
  }
  std::string folder = config;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  folder += '/';
  folder += company;
  if (!MakeFolders(folder)) return false;
  const std::string file = folder + "/" + application;
  struct stat st;
  // A missing file is accepted, because ReadFile treats ENOENT as an empty store. Only something
  // that exists and is not a regular file is refused.
  if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    z_printf("zPrefStore: '%s' is not a file\n", file.c_str());
    return false;
  }
  this->folderPath = folder;
  this->filePath = file;
  return true;
}

void zPrefStore::Close() {
  this->folderPath.clear();
  this->filePath.clear();
}

bool zPrefStore::Exists(const char* key) const {
  std::string value;
  return this->Get(key, value);
}

// Reads and parses the whole file on every call, without taking the folder lock. Returns false
// when the file cannot be read or the key is absent.
bool zPrefStore::Get(const char* key, std::string& value) const {
  z_assert(this->IsOpen() && key);
  Entries entries;
  if (!ReadFile(this->filePath, entries)) return false;
  const Entry* e = FindEntry(entries, key);
  if (!e) return false;
  value = e->second;
  return true;
}

bool zPrefStore::Set(const char* key, const char* value) {
  z_assert(this->IsOpen() && key && value);
  // The lock covers the read, the change and the write, so Set calls that take this lock do their
  // read-modify-write one after another.
  FolderLock lock(this->folderPath);
  Entries entries;
  if (!ReadFile(this->filePath, entries)) {
    z_printf("zPrefStore: '%s' not changed, it could not be read\n", this->filePath.c_str());
    return false;
  }
  // The const_cast is sound because entries is a local, non-const vector.
  Entry* e = const_cast<Entry*>(FindEntry(entries, key));
  if (e) {
    e->second = value;
  } else {
    // A new key goes to the end, so keys already in the file keep their order when it is written.
    entries.emplace_back(key, value);
  }
  return WriteFile(this->filePath, entries);
}

bool zPrefStore::ReadFile(const std::string& path, Entries& entries) {
  entries.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is success with no entries, which lets the first Set create it.
    if (errno == ENOENT) return true;
    z_printf("zPrefStore: cannot read '%s': %s\n", path.c_str(), strerror(errno));
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxFileSize) {
    z_printf("zPrefStore: '%s' is not a preference file (not a file, or larger than %ld bytes)\n", path.c_str(),
             MaxFileSize);
    ::close(fd);
    return false;
  }
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof(buf));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      z_printf("zPrefStore: cannot read '%s': %s\n", path.c_str(), strerror(errno));
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buf, (size_t)n);
    // The size is checked again while reading, because the file may have grown after fstat.
    if ((long)text.size() > MaxFileSize) {
      z_printf("zPrefStore: '%s' is larger than %ld bytes\n", path.c_str(), MaxFileSize);
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  Parse(text, path, entries);
  return true;
}

// A later line with the same key (ASCII case ignored) overwrites the value but keeps the first
// line's position and spelling. "Color=red" followed by "color=blue" gives one entry, "Color" with
// "blue".
void zPrefStore::Parse(const std::string& text, const std::string& path, Entries& entries) {
  entries.clear();
  int lineNumber = 0;
  int damaged = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    lineNumber++;
    // Drops a trailing CR, so files with CRLF line ends parse the same way.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;

    // A line is damaged if it holds a NUL byte, has no unescaped '=', or has an empty key.
    bool ok = line.find('\0') == std::string::npos;
    size_t pos = 0;
    bool sawEquals = false;
    std::string key;
    if (ok) {
      key = Unescape(line, pos, true, sawEquals);
      ok = sawEquals && !key.empty();
    }
    if (!ok) {
      // Only the first kMaxLoggedDamage damaged lines are logged one by one. If there are more, a
      // total is logged at the end.
      if (damaged < kMaxLoggedDamage) z_printf("zPrefStore: '%s' line %d is damaged, skipped\n", path.c_str(), lineNumber);
      damaged++;
      continue;
    }
    std::string value = Unescape(line, pos, false, sawEquals);
    Entry* e = const_cast<Entry*>(FindEntry(entries, key.c_str()));
    if (e) {
      e->second = value;
    } else {
      entries.emplace_back(key, value);
    }
  }
  if (damaged > kMaxLoggedDamage) z_printf("zPrefStore: '%s' has %d damaged lines in all\n", path.c_str(), damaged);
}

// Keys also escape '=' and a leading '#', so Parse neither splits inside the key nor takes the
// line for a comment. The key "#a=b" is written as \#a\=b. Values need neither, because Parse
// stops only at the first unescaped '='.
std::string zPrefStore::Escape(const std::string& text, bool isKey) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); i++) {
    const char c = text[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (isKey && (c == '=' || (i == 0 && c == '#'))) {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

std::string zPrefStore::Format(const Entries& entries) {
  // The header starts with '#', so Parse skips it when reading the file back.
  std::string text = "# preferences, one key=value per line\n";
  for (const Entry& e : entries) {
    text += Escape(e.first, true);
    text += '=';
    text += Escape(e.second, false);
    text += '\n';
  }
  return text;
}

bool zPrefStore::WriteFile(const std::string& path, const Entries& entries) {
  const std::string text = Format(entries);
  std::string why;
  // Writes the whole text with mode 0600. On failure, why holds the reason that gets logged.
  if (!z_replace_file(path.c_str(), text.data(), text.size(), 0600, &why)) {
    z_printf("zPrefStore: cannot write '%s': %s\n", path.c_str(), why.c_str());
    return false;
  }
  return true;
}
