// The application's log handler on this platform: a log file under the XDG
// state folder, the console line buffer, and standard error for messages.
#include "kernel/zwin32loghandler.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel/zkernelserver.h"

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
      if (stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    }
    pos = next + 1;
  }
  return true;
}

}  // namespace

zWin32LogHandler::zWin32LogHandler(const char* appName, const char* vendorPath)
    : appName(appName ? appName : ""),
      vendorPath(vendorPath ? vendorPath : "Quillmark/Zolvan2"),
      logFile(nullptr) {}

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

bool zWin32LogHandler::Open() {
  z_assert(0 == this->logFile);
  if (!zDefaultLogHandler::Open()) return false;

  // <state folder>/<vendorPath>/<appName>.log, forward slashes throughout.
  FILE* fp = nullptr;
  std::string folder = StateFolder();
  this->logPath.Delete();
  if (!folder.empty()) {
    for (char& c : folder) {
      if (c == '\\') c = '/';
    }
    folder += "/";
    folder += this->vendorPath.Get();
    if (MakeFolderChain(folder)) {
      std::string path = folder + "/" + this->appName.Get() + ".log";
      this->logPath = path.c_str();
      // Private to the user; an existing log is truncated, a symbolic link
      // in its place is refused.
      int fd = open(this->logPath.Get(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd >= 0) {
        fchmod(fd, 0600);
        fp = fdopen(fd, "w");
        if (!fp) close(fd);
      }
    }
  }
  this->logFile = new LogFile;
  this->logFile->fp = fp;
  return true;
}

void zWin32LogHandler::Close() {
  z_assert(0 != this->logFile);
  std::lock_guard<std::recursive_mutex> lock(this->outputMutex);
  if (this->logFile->fp) fclose(this->logFile->fp);
  delete this->logFile;
  this->logFile = nullptr;
  zDefaultLogHandler::Close();
}

void zWin32LogHandler::PutLogFile(const char* msg, va_list args) {
  std::lock_guard<std::recursive_mutex> lock(this->outputMutex);
  if (!this->logFile || !this->logFile->fp) return;
  char buf[1024];
  vsnprintf(buf, sizeof(buf), msg, args);
  buf[sizeof(buf) - 1] = 0;
  fputs(buf, this->logFile->fp);
  // Every line reaches the disk at once, so a crash leaves a complete log.
  fflush(this->logFile->fp);
}

void zWin32LogHandler::ShowBox(const char* kind, const char* msg, va_list args) {
  char buf[2048];
  vsnprintf(buf, sizeof(buf), msg, args);
  buf[sizeof(buf) - 1] = 0;
  size_t len = strlen(buf);
  fprintf(stderr, "%s %s: %s%s", this->appName.Get(), kind, buf, (len > 0 && buf[len - 1] == '\n') ? "" : "\n");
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
  vfprintf(stderr, msg, copy);
  fflush(stderr);
  va_end(copy);
}

void zWin32LogHandler::TakeDown() {
  std::lock_guard<std::recursive_mutex> lock(this->outputMutex);
  if (this->logFile) {
    if (this->logFile->fp) fclose(this->logFile->fp);
    delete this->logFile;
    this->logFile = nullptr;
  }
  this->isOpen = false;
}

const char* zWin32LogHandler::GetAppName() const { return this->appName.Get(); }

const char* zWin32LogHandler::GetVendorPath() const { return this->vendorPath.Get(); }

const char* zWin32LogHandler::GetLogFilePath() const { return this->logPath.Get(); }

bool zWin32LogHandler::IsLogFileOpen() const { return this->logFile && this->logFile->fp; }
