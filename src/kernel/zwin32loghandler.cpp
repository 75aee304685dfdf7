// The application's log handler on this platform: a log file under the XDG
// state folder, shared by appending and kept below a size cap, the console
// line buffer, and standard error for messages.
#include "kernel/zwin32loghandler.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel/zfdio.h"
#include "kernel/zkernelserver.h"
#include "kernel/zlogtext.h"

namespace {

// Creates every folder of an absolute path that does not exist yet (mode
// 0700); true when the whole chain exists as folders afterwards.
bool MakeFolderChain(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  std::string part;
  size_t pos = 1;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    part = path.substr(0, next);
    if (next > pos) {
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
      struct stat st;
      if (stat(part.c_str(), &st) != 0) return false;
      if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
      }
    }
    pos = next + 1;
  }
  return true;
}

}  // namespace

zWin32LogHandler::zWin32LogHandler(const char* appName, const char* vendorPath)
    : appName(appName ? appName : ""),
      vendorPath(vendorPath ? vendorPath : "Quillmark/Zolvan2"),
      logFile(nullptr),
      maxFileSize(DefaultMaxFileSize),
      atLineStart(true),
      warned(false) {}

zWin32LogHandler::~zWin32LogHandler() {
  // A handler destroyed while it is still the kernel's current one hands the
  // kernel back its default handler first, so nothing writes to a dead one.
  zKernelServer* ks = zKernelServer::Instance();
  if (ks && ks->GetLogHandler() == this) ks->SetLogHandler(nullptr);
  if (this->isOpen) this->Close();
}

std::string zWin32LogHandler::StateFolder() {
  const char* state = getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return state;
  const char* home = getenv("HOME");
  std::string homeDir;
  if (home && home[0] == '/') {
    homeDir = home;
  } else {
    struct passwd* pw = getpwuid(getuid());
    if (pw && pw->pw_dir && pw->pw_dir[0] == '/') homeDir = pw->pw_dir;
  }
  if (homeDir.empty()) return std::string();
  return homeDir + "/.local/state";
}

int zWin32LogHandler::OpenLogPath() const {
  // Private to the user; appended to, so other processes' lines stay; a
  // symbolic link in its place is refused.
  const int fd = open(this->logPath.Get(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) fchmod(fd, 0600);
  return fd;
}

void zWin32LogHandler::WarnNoLogFile(const char* why) {
  if (this->warned) return;
  this->warned = true;
  fprintf(stderr, "%s: no log file: %s; the log is kept only for the console\n", this->appName.Get(), why);
  fflush(stderr);
}

bool zWin32LogHandler::Open() {
  z_assert(0 == this->logFile);
  if (!zDefaultLogHandler::Open()) return false;

  // <state folder>/<vendorPath>/<appName>.log, forward slashes throughout.
  int fd = -1;
  std::string folder = StateFolder();
  this->logPath.Delete();
  if (folder.empty()) {
    this->WarnNoLogFile("neither XDG_STATE_HOME nor HOME names a folder");
  } else {
    for (char& c : folder) {
      if (c == '\\') c = '/';
    }
    folder += "/";
    folder += this->vendorPath.Get();
    std::string path = folder + "/" + this->appName.Get() + ".log";
    this->logPath = path.c_str();
    if (!MakeFolderChain(folder)) {
      this->WarnNoLogFile(("cannot create the folder '" + folder + "': " + strerror(errno)).c_str());
    } else {
      fd = this->OpenLogPath();
      if (fd < 0) this->WarnNoLogFile(("cannot open '" + path + "': " + strerror(errno)).c_str());
    }
  }
  this->logFile = new LogFile;
  this->logFile->fd = fd;
  char prefix[32];
  snprintf(prefix, sizeof(prefix), "[%ld] ", long(getpid()));
  this->linePrefix = prefix;
  this->atLineStart = true;
  if (fd >= 0) {
    // The first line of this run: where it starts in a file other runs share.
    char when[64] = "";
    const time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local)) strftime(when, sizeof(when), "%Y-%m-%d %H:%M:%S", &local);
    const std::string opened = std::string(this->appName.Get()) + " log opened " + when + "\n";
    std::lock_guard<std::recursive_mutex> lock(this->outputMutex);
    this->WriteLogText(opened.data(), opened.size());
  }
  return true;
}

void zWin32LogHandler::Close() {
  z_assert(0 != this->logFile);
  std::lock_guard<std::recursive_mutex> lock(this->outputMutex);
  if (this->logFile->fd >= 0) close(this->logFile->fd);
  delete this->logFile;
  this->logFile = nullptr;
  zDefaultLogHandler::Close();
}

void zWin32LogHandler::SetMaxFileSize(int64_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(this->outputMutex);
  this->maxFileSize = bytes < MinMaxFileSize ? MinMaxFileSize : bytes;
}

int64_t zWin32LogHandler::GetMaxFileSize() const { return this->maxFileSize; }

bool zWin32LogHandler::RotateIfFull(size_t incoming) {
  int& fd = this->logFile->fd;
  struct stat mine;
  if (fstat(fd, &mine) != 0) return true;
  if (mine.st_size == 0 || mine.st_size + int64_t(incoming) <= this->maxFileSize) return true;
  // Another process may be rotating the same file: the lock on the full file
  // makes one of them move it; the others find the path holding a new file
  // and follow it.
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  struct stat atPath;
  if (stat(this->logPath.Get(), &atPath) == 0 && atPath.st_dev == mine.st_dev && atPath.st_ino == mine.st_ino) {
    const std::string older = std::string(this->logPath.Get()) + ".1";
    if (rename(this->logPath.Get(), older.c_str()) != 0) {
      // Cannot be moved: go on in the full file rather than lose lines.
      const int err = errno;
      flock(fd, LOCK_UN);
      this->WarnNoLogFile(("cannot move the full log file aside: " + std::string(strerror(err))).c_str());
      return true;
    }
  }
  const int next = this->OpenLogPath();
  const int err = errno;
  flock(fd, LOCK_UN);
  close(fd);
  fd = next;
  if (fd < 0) {
    this->WarnNoLogFile(("cannot open '" + std::string(this->logPath.Get()) + "': " + strerror(err)).c_str());
    return false;
  }
  return true;
}

void zWin32LogHandler::WriteLogText(const char* text, size_t len) {
  if (!this->logFile || this->logFile->fd < 0 || len == 0) return;
  // Bytes from outside (a garbage file's words) are shown escaped, never raw.
  std::string escaped;
  if (!z_log_text_is_plain(text, len)) {
    escaped = z_escape_log_text(text, len);
    text = escaped.data();
    len = escaped.size();
  }
  std::string out;
  out.reserve(len + this->linePrefix.size() * 2);
  for (size_t i = 0; i < len; i++) {
    if (this->atLineStart) out += this->linePrefix;
    out += text[i];
    this->atLineStart = text[i] == '\n';
  }
  if (!this->RotateIfFull(out.size())) return;
  // One write per message: lines of other processes never land inside it.
  if (z_write_fd(this->logFile->fd, out.data(), out.size()) != out.size()) {
    this->WarnNoLogFile(("cannot write '" + std::string(this->logPath.Get()) + "': " + strerror(errno)).c_str());
  }
}

void zWin32LogHandler::PutLogFile(const char* msg, va_list args) {
  std::lock_guard<std::recursive_mutex> lock(this->outputMutex);
  if (!this->logFile || this->logFile->fd < 0) return;
  // At most 1023 characters of a message, and room for the newline that ends a cut one.
  constexpr int MaxChars = 1023;
  char buf[MaxChars + 2];
  int n = vsnprintf(buf, MaxChars + 1, msg, args);
  if (n < 0) return;
  if (n > MaxChars) {
    // The cut still ends its line, so that the next message starts a line of its own (with its process mark).
    n = MaxChars;
    if (buf[n - 1] != '\n') buf[n++] = '\n';
  }
  // Every line reaches the file at once, so a crash leaves a complete log.
  this->WriteLogText(buf, size_t(n));
}

void zWin32LogHandler::ShowBox(const char* kind, const char* msg, va_list args) {
  char buf[2048];
  vsnprintf(buf, sizeof(buf), msg, args);
  buf[sizeof(buf) - 1] = 0;
  const std::string text = z_escape_log_text(buf, strlen(buf));
  const bool ended = !text.empty() && text.back() == '\n';
  fprintf(stderr, "%s %s: %s%s", this->appName.Get(), kind, text.c_str(), ended ? "" : "\n");
  fflush(stderr);
}

void zWin32LogHandler::Print(const char* msg, va_list args) {
  va_list copy;
  va_copy(copy, args);
  this->PutLogFile(msg, args);
  this->PutLineBuffer(msg, copy);
  va_end(copy);
}

void zWin32LogHandler::Message(const char* msg, va_list args) {
  va_list copy;
  va_copy(copy, args);
  this->Print(msg, args);
  this->ShowBox("message", msg, copy);
  va_end(copy);
}

void zWin32LogHandler::Error(const char* msg, va_list args) {
  va_list copy;
  va_copy(copy, args);
  this->Print(msg, args);
  this->ShowBox("error", msg, copy);
  va_end(copy);
  this->TakeDown();
}

void zWin32LogHandler::OutputDebug(const char* msg, va_list args) {
  va_list copy;
  va_copy(copy, args);
  this->Print(msg, args);
  const std::string text = zFormatStringV(msg, copy);
  va_end(copy);
  fputs(z_escape_log_text(text.data(), text.size()).c_str(), stderr);
  fflush(stderr);
}

void zWin32LogHandler::TakeDown() {
  std::lock_guard<std::recursive_mutex> lock(this->outputMutex);
  if (this->logFile) {
    if (this->logFile->fd >= 0) close(this->logFile->fd);
    delete this->logFile;
    this->logFile = nullptr;
  }
  this->isOpen = false;
}

const char* zWin32LogHandler::GetAppName() const { return this->appName.Get(); }

const char* zWin32LogHandler::GetVendorPath() const { return this->vendorPath.Get(); }

const char* zWin32LogHandler::GetLogFilePath() const { return this->logPath.Get(); }

bool zWin32LogHandler::IsLogFileOpen() const { return this->logFile && this->logFile->fd >= 0; }
