// zFile: disk files through POSIX file descriptors.
#include "kernel/zfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel/zfdio.h"
#include "kernel/zfileserver2.h"

namespace {

// The file server that mangles paths and counts the traffic.
zFileServer2* FileServer() {
  zFileServer2* fs = zFileServer2::Instance();
  z_assert2(fs, "zFile needs a file server");
  return fs;
}

// Opens a path read-only for a trial or for reading; refuses directories.
// Opening non-blocking keeps a FIFO from hanging the caller.
int OpenNative(const char* path, int flags, mode_t mode) {
  int fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

}  // namespace

zFile::zFile() : lineNumber(0), isOpen(false), handle(-1), canRead(false), canWrite(false) {}

zFile::~zFile() {
  if (this->IsOpen()) this->Close();
}

bool zFile::Exists(const char* fileName) {
  z_assert(fileName != 0);
  zString mangled = FileServer()->ManglePath(fileName);
  if (mangled.IsEmpty()) return false;
  int fd = OpenNative(mangled.Get(), O_RDONLY, 0);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool zFile::Open(const char* fileName, const char* accessMode) {
  z_assert(!this->IsOpen());
  z_assert(fileName);
  z_assert(accessMode);
  this->lineNumber = 0;

  bool wantRead = false;
  bool wantWrite = false;
  for (const char* c = accessMode; *c; c++) {
    if (*c == 'r' || *c == 'R') wantRead = true;
    if (*c == 'w' || *c == 'W') wantWrite = true;
  }

  zString mangled = FileServer()->ManglePath(fileName);
  if (mangled.IsEmpty()) return false;

  int fd;
  if (wantWrite) {
    int flags = (wantRead ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    fd = OpenNative(mangled.Get(), flags, 0666);
  } else {
    // Without write access the file must exist. A mode with neither letter
    // opens it read-only at the system level but grants no access here.
    fd = OpenNative(mangled.Get(), O_RDONLY, 0);
  }
  if (fd < 0) return false;

  this->handle = fd;
  this->canRead = wantRead;
  this->canWrite = wantWrite;
  this->isOpen = true;
  this->aheadStart = 0;
  this->aheadLen = 0;
  this->aheadPos = 0;
  if (wantRead && !wantWrite && !this->ahead) this->ahead.reset(new char[ReadAheadSize]);
  return true;
}

void zFile::DropReadAhead() {
  if (this->aheadLen == 0 && this->aheadPos == 0) return;
  const long long pos = this->aheadStart + this->aheadPos;
  ::lseek(this->handle, static_cast<off_t>(pos), SEEK_SET);
  this->aheadStart = pos;
  this->aheadLen = 0;
  this->aheadPos = 0;
}

void zFile::Close() {
  z_assert(this->IsOpen());
  this->aheadStart = 0;
  this->aheadLen = 0;
  this->aheadPos = 0;
  ::close(this->handle);
  this->handle = -1;
  this->canRead = false;
  this->canWrite = false;
  this->isOpen = false;
}

int zFile::Write(const void* buffer, int numBytes) {
  z_assert(this->IsOpen());
  FileServer()->AddBytesWritten(numBytes);
  if (!this->canWrite || numBytes <= 0 || !buffer) return 0;
  return static_cast<int>(z_write_fd(this->handle, buffer, static_cast<size_t>(numBytes)));
}

int zFile::Read(void* buffer, int numBytes) {
  z_assert(this->IsOpen());
  FileServer()->AddBytesRead(numBytes);
  if (!this->canRead || numBytes <= 0 || !buffer) return 0;
  if (!this->ReadsAhead()) return static_cast<int>(z_read_fd(this->handle, buffer, static_cast<size_t>(numBytes)));
  char* dst = static_cast<char*>(buffer);
  int done = 0;
  while (done < numBytes) {
    if (this->aheadPos < this->aheadLen) {
      const int n = std::min(numBytes - done, this->aheadLen - this->aheadPos);
      std::memcpy(dst + done, this->ahead.get() + this->aheadPos, static_cast<size_t>(n));
      this->aheadPos += n;
      done += n;
      continue;
    }
    // Everything read ahead is used: the descriptor stands at the file position.
    this->aheadStart += this->aheadLen;
    this->aheadLen = 0;
    this->aheadPos = 0;
    const bool direct = numBytes - done >= ReadAheadSize;
    char* into = direct ? dst + done : this->ahead.get();
    const size_t want = direct ? static_cast<size_t>(numBytes - done) : static_cast<size_t>(ReadAheadSize);
    const ssize_t n = ::read(this->handle, into, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (direct) {
      this->aheadStart += n;
      done += static_cast<int>(n);
    } else {
      this->aheadLen = static_cast<int>(n);
    }
  }
  return done;
}

int zFile::Tell() {
  z_assert(this->IsOpen());
  if (this->ReadsAhead()) return static_cast<int>(this->aheadStart + this->aheadPos);
  off_t pos = ::lseek(this->handle, 0, SEEK_CUR);
  if (pos < 0) return 0;
  return static_cast<int>(pos);
}

bool zFile::Seek(int offset, SeekType origin) {
  z_assert(this->IsOpen());
  FileServer()->AddSeek();
  int whence;
  switch (origin) {
    case CURRENT: whence = SEEK_CUR; break;
    case START: whence = SEEK_SET; break;
    case END: whence = SEEK_END; break;
    default:
      z_printf("zFile::Seek(): invalid seek origin %d\n", static_cast<int>(origin));
      return false;
  }
  if (this->ReadsAhead()) {
    // A target inside what was read ahead moves there; any other goes to the descriptor.
    const long long pos = this->aheadStart + this->aheadPos;
    const long long target = origin == START ? offset : origin == CURRENT ? pos + offset : -1;
    if (target >= this->aheadStart && target <= this->aheadStart + this->aheadLen) {
      this->aheadPos = static_cast<int>(target - this->aheadStart);
      return true;
    }
    this->DropReadAhead();
    const off_t at = ::lseek(this->handle, static_cast<off_t>(offset), whence);
    if (at < 0) return false;
    this->aheadStart = at;
    return true;
  }
  return ::lseek(this->handle, static_cast<off_t>(offset), whence) >= 0;
}

bool zFile::Eof() {
  z_assert(this->IsOpen());
  return this->Tell() == this->GetSize();
}

int zFile::GetSize() {
  z_assert(this->IsOpen());
  struct stat st;
  if (::fstat(this->handle, &st) != 0) return 0;
  return static_cast<int>(st.st_size);
}

zFileTime zFile::GetLastWriteTime() {
  z_assert(this->IsOpen());
  struct stat st;
  if (::fstat(this->handle, &st) != 0) return zFileTime();
  return zFileTime::FromUnix(static_cast<int64_t>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec);
}

int zFile::AppendFile(zFile* other) {
  z_assert(this->IsOpen());
  z_assert(other);
  int numBytes = other->GetSize();
  if (numBytes <= 0) return 0;
  void* buffer = std::malloc(static_cast<size_t>(numBytes));
  z_assert(buffer);
  int numBytesRead = other->Read(buffer, numBytes);
  z_assert(numBytesRead == numBytes);
  int numBytesWritten = this->Write(buffer, numBytes);
  z_assert(numBytesWritten == numBytes);
  std::free(buffer);
  return numBytes;
}

bool zFile::PutS(const char* buffer) {
  z_assert(this->IsOpen());
  z_assert(buffer);
  int len = static_cast<int>(std::strlen(buffer));
  if (this->Write(buffer, len) == len) {
    this->lineNumber++;
    return true;
  }
  return false;
}

// Reads one line in chunks of 64 bytes. The line ends at '\n' or at a NUL
// byte of the data; '\r' stays in the text. Afterwards the position stands
// behind the line end. The last line of a file without a final '\n' comes back
// with true and leaves the position at the end of the file; the next call
// returns false with an empty text. A line longer than numChars - 1 comes back
// cut with false, the position behind the bytes read. Nothing beyond
// buffer[numChars - 1] is written.
bool zFile::GetS(char* buffer, int numChars) {
  z_assert(this->IsOpen());
  z_assert(buffer);
  z_assert(numChars > 0);

  const int chunkSize = 64;
  int start = this->Tell();
  int dataEnd = 0;  // index behind the bytes read so far
  bool result = false;
  int i = 0;
  while (i < numChars - 1) {
    if ((i % chunkSize) == 0) {
      int want = chunkSize;
      if (want > numChars - 1 - i) want = numChars - 1 - i;
      int got = this->Read(buffer + i, want);
      buffer[i + got] = 0;
      dataEnd = i + got;
      if (got == 0) {
        result = false;
        break;
      }
    }
    char c = buffer[i];
    if (c == '\n' || c == 0) {
      // A NUL at dataEnd is the end of the data, not a byte of the file:
      // stop right there instead of one byte past the end of the file.
      int consumed = (i < dataEnd) ? i + 1 : i;
      this->Seek(start + consumed, START);
      result = true;
      break;
    }
    i++;
  }
  buffer[i] = 0;
  this->lineNumber++;
  return result;
}

int zFile::GetInt() {
  int value = 0;
  this->Read(&value, sizeof(value));
  return value;
}

short zFile::GetShort() {
  short value = 0;
  if (this->Read(&value, sizeof(value)) != sizeof(value)) value = 0;
  return value;
}

unsigned char zFile::GetChar() {
  unsigned char value = 0;
  this->Read(&value, sizeof(value));
  return value;
}

float zFile::GetFloat() {
  float value = 0.0f;
  if (this->Read(&value, sizeof(value)) != sizeof(value)) value = 0.0f;
  return value;
}

bool zFile::PutInt(int value) {
  return this->Write(&value, sizeof(value)) == sizeof(value);
}

bool zFile::PutShort(short value) {
  return this->Write(&value, sizeof(value)) == sizeof(value);
}

bool zFile::PutChar(unsigned char value) {
  return this->Write(&value, sizeof(value)) == sizeof(value);
}

bool zFile::PutFloat(float value) {
  return this->Write(&value, sizeof(value)) == sizeof(value);
}
