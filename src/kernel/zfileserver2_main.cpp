// zFileServer2: assigns, path mangling, file operations and the factories.
#include "kernel/zfileserver2.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel/zcrc.h"
#include "kernel/zdirectory.h"
#include "kernel/zenv.h"
#include "kernel/zfdio.h"
#include "kernel/zfile.h"
#include "kernel/zfilenode.h"
#include "kernel/zfolders.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS(zFileServer2, zfileserver2, "zroot")

zFileServer2* zFileServer2::Singleton = 0;

namespace {

// Kernel object folder that holds one zenv child per assign, named by the assign.
const char* const AssignsPath = "/sys/share/assigns";
// Ends in '/', so appending a bare node name gives a full object path.
const char* const FilesPath = "/sys/share/files/";

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// An assign name must be a plain object name: not empty, no separator, no
// colon, and not one of the navigation names "." and "..".
bool IsValidAssignName(const char* name) {
  if (!name || !name[0]) return false;
  // "." and ".." would navigate the object tree instead of naming a child of the assigns folder.
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char* c = name; *c; c++) {
    if (IsSeparator(*c) || *c == ':') return false;
  }
  return true;
}

// The child of `dir` with exactly this name (no "." or ".." navigation), or null.
zRoot* FindChild(zRoot* dir, const char* name) {
  // A linear walk over the children in list order; the first exact match wins.
  for (zRoot* child = dir->GetHead(); child; child = child->GetSucc()) {
    if (std::strcmp(child->GetName(), name) == 0) return child;
  }
  return nullptr;
}

// The parent of a native path: everything up to and including the last
// separator, after dropping one trailing separator; empty when none is left.
std::string ParentPath(std::string path) {
  // Worked example: "/a/b/" becomes "/a/b", whose last separator gives "/a/"; "/a" gives "/"; "a"
  // and "/" give "", which is what ends MakePath's upward walk.
  if (!path.empty() && IsSeparator(path.back())) path.pop_back();
  size_t pos = path.find_last_of("/\\");
  if (pos == std::string::npos) return std::string();
  return path.substr(0, pos + 1);
}

bool IsDirectoryPath(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Copies a regular file natively, replacing the destination. The copy is
// refused when both paths name the same file, so a file is never truncated
// onto itself. A partly written destination is removed again.
bool CopyNative(const char* from, const char* to) {
  // O_NONBLOCK keeps the open from waiting on a FIFO; the fstat check below then refuses anything
  // that is not a regular file.
  int src = ::open(from, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (src < 0) return false;
  struct stat srcStat;
  if (::fstat(src, &srcStat) != 0 || !S_ISREG(srcStat.st_mode)) {
    ::close(src);
    return false;
  }
  struct stat dstStat;
  // The destination is inspected before it is opened with O_TRUNC, because truncating first would
  // already have emptied the source when both are the same file.
  if (::stat(to, &dstStat) == 0) {
    if (dstStat.st_dev == srcStat.st_dev && dstStat.st_ino == srcStat.st_ino) {
      z_printf("zFileServer2::CopyFile(): '%s' and '%s' are the same file\n", from, to);
      ::close(src);
      return false;
    }
    if (S_ISDIR(dstStat.st_mode)) {
      ::close(src);
      return false;
    }
  }
  // O_TRUNC replaces an existing destination's contents; the mode argument only matters when the
  // file is newly created, which is why fchmod follows later.
  int dst = ::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, srcStat.st_mode & 0777);
  if (dst < 0) {
    ::close(src);
    return false;
  }
  bool ok = true;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(src, buffer, sizeof(buffer));
    if (n < 0) {
      // A read interrupted by a signal is retried rather than treated as a failure.
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) break;
    // Any count other than n, whether short or an error, fails the whole copy.
    if (z_write_fd(dst, buffer, static_cast<size_t>(n)) != static_cast<size_t>(n)) {
      ok = false;
      break;
    }
  }
  // The copy carries the source's permissions, as a fresh file would.
  if (ok && ::fchmod(dst, srcStat.st_mode & 0777) != 0) ok = false;
  // Errors reported by close can be deferred write errors, so they also fail the copy.
  if (::close(dst) != 0) ok = false;
  ::close(src);
  // On any failure the destination is unlinked, including an existing file that was already
  // truncated.
  if (!ok) ::unlink(to);
  return ok;
}

}  // namespace

// Only one file server may exist at a time. It either adopts the assigns folder already in the
// kernel tree or builds the default assigns.
zFileServer2::zFileServer2() : bytesRead(0), bytesWritten(0), numSeeks(0) {
  z_assert(0 == Singleton);
  Singleton = this;

  zKernelServer* ks = zKernelServer::Instance();
  z_assert(ks);
  zRoot* existing = ks->Lookup(AssignsPath);
  if (existing) {
    // An earlier file server made the assigns: take them over unchanged.
    this->assignDir = existing;
  } else {
    this->InitAssigns();
  }
}

zFileServer2::~zFileServer2() {
  z_assert(0 != Singleton);
  // Only the reference is dropped; nothing here deletes the assigns folder, so a later file server
  // finds it at AssignsPath and takes it over.
  this->assignDir.invalidate();
  Singleton = 0;
}

// Precondition: no assigns folder is held. The folder is created first, because every Init*Assign
// call stores its value through SetAssign into that folder.
void zFileServer2::InitAssigns() {
  z_assert(!this->assignDir.isvalid());
  zKernelServer* ks = zKernelServer::Instance();
  this->assignDir = ks->New("zroot", AssignsPath);
  this->InitHomeAssign();
  this->InitBinAssign();
  this->InitUserAssign();
  this->InitTempAssign();
}

// Worked examples: "/usr/local/app" has the folder leaf "local" and gives "/usr/local/";
// "/opt/game/bin/linux/app" has the leaf "linux", steps up to "/opt/game/bin" and gives
// "/opt/game/". "/linux/app" has too few levels and gives "/". A path without any slash gives "".
zString zFileServer2::HomeFromExecutable(const zString& exePath) {
  std::string path = exePath.Get();
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return zString("");
  std::string dir = path.substr(0, slash);  // the executable's folder, no trailing '/'
  size_t leafPos = dir.rfind('/');
  std::string leaf = (leafPos == std::string::npos) ? dir : dir.substr(leafPos + 1);
  for (char& c : leaf) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The leaf is lowercased first, so "Win32" or "LINUX" also count as platform folders.
  if (leaf == "win32" || leaf == "win32d" || leaf == "linux") {
    // Two levels above the platform folder: C:/game/bin/win32/app.exe gives C:/game/,
    // /opt/game/bin/linux/app gives /opt/game/.
    std::string up = (leafPos == std::string::npos) ? std::string() : dir.substr(0, leafPos);
    size_t upPos = up.rfind('/');
    if (upPos == std::string::npos) {
      // When fewer than two folders lie above the platform folder, an absolute path falls back to
      // the root "/" and a relative one to "".
      return zString(path[0] == '/' ? "/" : "");
    }
    return zString(up.substr(0, upPos + 1).c_str());
  }
  return zString((dir + "/").c_str());
}

void zFileServer2::InitHomeAssign() {
  std::string exe = z_executable_path();
  if (exe.empty()) z_input_error("zFileServer2::InitHomeAssign(): GetModuleFileName() failed!\n");
  // SetAssign normalises the trailing separator, so the value's form from HomeFromExecutable does
  // not matter here.
  this->SetAssign("home", HomeFromExecutable(exe.c_str()));
}

void zFileServer2::InitBinAssign() {
  std::string exe = z_executable_path();
  if (exe.empty()) z_input_error("zFileServer2::InitHomeAssign(): GetModuleFileName() failed!\n");
  // Gives the executable's own folder with its trailing '/', for example "/opt/game/bin/linux/"; a
  // path with no '/' gives "/".
  size_t slash = exe.rfind('/');
  std::string dir = (slash == std::string::npos) ? std::string("/") : exe.substr(0, slash + 1);
  this->SetAssign("bin", dir.c_str());
}

void zFileServer2::InitUserAssign() {
  std::string docs = z_documents_dir();
  if (docs.empty()) {
    // Neither HOME nor the password database knows a home folder.
    docs = z_temp_dir();
    z_printf("zFileServer2: no documents or home folder found, \"user:\" is '%s'\n", docs.c_str());
  }
  // SetAssign replaces one trailing separator with a single '/', so adding one here never doubles
  // it.
  docs += "/";
  this->SetAssign("user", docs.c_str());
}

void zFileServer2::InitTempAssign() {
  std::string temp = z_temp_dir();
  z_assert(temp.size() > 0);
  this->SetAssign("temp", temp.c_str());
}

// Every stored value ends in exactly one '/' after normalising: "/x" and "/x/" both become "/x/",
// and an empty path becomes "/". It returns false, without changing anything, for a bad name or an
// existing child that is not a string zenv.
bool zFileServer2::SetAssign(const zString& assignName, const zString& pathName) {
  const char* name = assignName.Get();
  if (!IsValidAssignName(name)) {
    z_printf("zFileServer2::SetAssign(): invalid assign name '%s'\n", name);
    return false;
  }
  zString value = pathName;
  int len = value.Length();
  if (len > 0 && IsSeparator(value[len - 1])) value.TerminateAtIndex(len - 1);
  value.Append("/");

  // Recovers when the held reference has gone invalid, reusing a folder found at AssignsPath
  // before creating a new one.
  if (!this->assignDir.isvalid()) {
    // Someone removed the assigns: start a fresh folder for them.
    zKernelServer* ks = zKernelServer::Instance();
    zRoot* dir = ks->Lookup(AssignsPath);
    this->assignDir = dir ? dir : ks->New("zroot", AssignsPath);
  }
  // Reuses an existing child of that name; only a missing one is created, as a zenv.
  zRoot* obj = FindChild(this->assignDir.get(), name);
  if (!obj) {
    zString path = this->assignDir->GetFullName();
    path.Append("/");
    path.Append(name);
    obj = zKernelServer::Instance()->New("zenv", path.Get());
  }
  z_assert(obj);
  zEnv* env = obj->IsA("zenv") ? static_cast<zEnv*>(obj) : nullptr;
  // An existing child of another class, or a zenv holding a non-string value, is left untouched,
  // so an assign never overwrites unrelated data.
  if (!env || (env->GetType() != zArg::Void && env->GetType() != zArg::String)) {
    z_printf("zFileServer2::SetAssign(): '%s' under %s is no string environment object\n", name, AssignsPath);
    return false;
  }
  env->SetS(value.Get());
  return true;
}

const char* zFileServer2::GetAssign(const zString& assignName) {
  const char* name = assignName.Get();
  // Null both when the assigns folder is gone and when the name is absent; either case prints the
  // "not defined" message.
  zRoot* obj = this->assignDir.isvalid() ? FindChild(this->assignDir.get(), name) : nullptr;
  if (obj && obj->IsA("zenv")) {
    zEnv* env = static_cast<zEnv*>(obj);
    // Only a zenv whose type is String and whose text is non-null counts as defined.
    if (env->GetType() == zArg::String && env->GetS()) return env->GetS();
  }
  z_printf("Assign '%s' not defined!\n", name);
  return nullptr;
}

// Repeatedly replaces a leading "name:" with that assign's value until none is left, at most
// MaxAssignDepth times. Example: with home = "/opt/game/" and proj = "home:/", "proj:/a" becomes
// "home:/a" and then "/opt/game/a".
zString zFileServer2::ManglePath(const zString& pathName) {
  zString path = pathName;
  int depth = 0;
  for (;;) {
    const char* text = path.Get();
    const char* colon = std::strchr(text, ':');
    // A colon at index 0 or 1, as in "C:/x" or ":x", stops expansion, so a one-letter name is
    // never treated as an assign.
    if (!colon || (colon - text) < 2) break;  // no assign, or a drive letter
    int nameLen = static_cast<int>(colon - text);
    bool hasSeparator = false;
    for (int i = 0; i < nameLen; i++) {
      if (IsSeparator(text[i])) hasSeparator = true;
    }
    if (hasSeparator) break;  // "dir/a:b" is a path, not an assign
    if (depth >= MaxAssignDepth) {
      z_printf("zFileServer2::ManglePath(): assigns in '%s' nest deeper than %d levels (a cycle?)\n",
               pathName.Get(), MaxAssignDepth);
      return zString("");
    }
    depth++;
    zString name;
    name.Set(text, nameLen);
    zString rest(colon + 1);
    const char* value = this->GetAssign(name);
    // An undefined or empty assign makes the whole result empty; on the next pass no colon is
    // found, and callers treat an empty result as failure.
    if (value && value[0]) {
      zString resolved(value);
      // "proj" set to "home:" is stored as "home:/": join without doubling the separator.
      const char* restText = rest.Get();
      if (IsSeparator(value[std::strlen(value) - 1]) && IsSeparator(restText[0])) restText++;
      resolved.Append(restText);
      path = resolved;
    } else {
      path = "";
    }
  }

  // Backslashes are converted only after expansion, so separators coming from assign values are
  // normalised too.
  int len = path.Length();
  for (int i = 0; i < len; i++) {
    if (path[i] == '\\') path[i] = '/';
  }
  // Drop one trailing separator, but keep the root folder "/" itself.
  if (len > 1 && path[len - 1] == '/') path.TerminateAtIndex(len - 1);
  return path;
}

// Walks up from the mangled target until some folder opens, recording each missing one, then
// creates them outermost first. Example: with only "/a" present, "/a/b/c" records "/a/b/c" and
// "/a/b", and then creates "/a/b" followed by "/a/b/c".
bool zFileServer2::MakePath(const zString& dirName) {
  zDirectory* dir = this->NewDirectoryObject();
  z_assert(dir);
  std::string path = this->ManglePath(dirName).Get();
  zArray<zString> missing;  // innermost first
  while (!path.empty()) {
    if (dir->Open(path.c_str())) break;
    missing.Append(zString(path.c_str()));
    path = ParentPath(path);
  }
  if (dir->IsOpen()) dir->Close();
  delete dir;
  // An empty path means no ancestor could be opened, as with an unresolved assign or a relative
  // path whose first folder is missing; nothing is created then.
  if (path.empty()) return false;

  for (int i = missing.Size() - 1; i >= 0; i--) {
    const char* p = missing[i].Get();
    if (::mkdir(p, 0777) != 0) {
      // A folder that appears between the check and mkdir still counts as success.
      if (errno == EEXIST && IsDirectoryPath(p)) continue;  // made meanwhile
      return false;
    }
  }
  return true;
}

bool zFileServer2::CopyFile(const zString& from, const zString& to) {
  zString src = this->ManglePath(from);
  zString dst = this->ManglePath(to);
  if (src.IsEmpty() || dst.IsEmpty()) return false;
  struct stat st;
  // Write protection on an existing regular destination is lifted first, so the write-only open in
  // CopyNative can succeed. dst is already native, so ManglePath inside SetFileReadOnly leaves a
  // name without a leading prefix unchanged.
  if (::stat(dst.Get(), &st) == 0 && S_ISREG(st.st_mode)) this->SetFileReadOnly(dst, false);
  return CopyNative(src.Get(), dst.Get());
}

bool zFileServer2::DeleteFile(const zString& filename) {
  zString path = this->ManglePath(filename);
  if (path.IsEmpty()) return false;
  return ::unlink(path.Get()) == 0;
}

bool zFileServer2::DeleteDirectory(const zString& dirName) {
  zString path = this->ManglePath(dirName);
  if (path.IsEmpty()) return false;
  return ::rmdir(path.Get()) == 0;
}

// The name is passed to the file object as given, not mangled. crc stays 0 on failure and for an
// empty file, and an empty file still returns true.
bool zFileServer2::Checksum(const zString& filename, unsigned int& crc) {
  crc = 0;
  zFile* file = this->NewFileObject();
  z_assert(file);
  bool ok = false;
  if (!filename.IsEmpty() && file->Open(filename.Get(), "rb")) {
    int numBytes = file->GetSize();
    if (numBytes > 0) {
      // The whole file is read into one buffer, so memory use equals the file size.
      unsigned char* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(numBytes)));
      z_assert(buffer);
      int numRead = file->Read(buffer, numBytes);
      z_assert(numRead == numBytes);
      zCrc crcer;
      crc = crcer.Checksum(buffer, static_cast<unsigned int>(numBytes));
      std::free(buffer);
    }
    file->Close();
    ok = true;
  }
  file->Release();
  return ok;
}

void zFileServer2::SetFileReadOnly(const zString& filename, bool readOnly) {
  zString path = this->ManglePath(filename);
  if (path.IsEmpty()) return;
  struct stat st;
  if (::stat(path.Get(), &st) != 0) return;
  // Keeps the setuid, setgid and sticky bits as well as the permissions. Making a file read-only
  // clears all three write bits, but making it writable again sets only the owner's bit.
  mode_t mode = st.st_mode & 07777;
  if (readOnly) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    mode |= S_IWUSR;
  }
  ::chmod(path.Get(), mode);
}

bool zFileServer2::IsFileReadOnly(const zString& filename) {
  zString path = this->ManglePath(filename);
  if (path.IsEmpty()) return false;
  struct stat st;
  if (::stat(path.Get(), &st) != 0) return false;
  // Read-only here means that nobody has write permission; a missing file reports false.
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

namespace {

// The full paths of a directory's entries of one type, in the directory object's order.
zArray<zString> ListEntries(zFileServer2* fs, const zString& dirName, zDirectory::EntryType type) {
  zArray<zString> result;
  // A directory that is empty, missing or unopenable all give the same empty result.
  if (dirName.IsEmpty()) return result;
  zDirectory* dir = fs->NewDirectoryObject();
  z_assert(dir);
  if (dir->Open(dirName.Get())) {
    if (dir->SetToFirstEntry()) {
      do {
        if (dir->GetEntryType() == type) result.Append(zString(dir->GetEntryName()));
      } while (dir->SetToNextEntry());
    }
    dir->Close();
  }
  delete dir;
  return result;
}

}  // namespace

zArray<zString> zFileServer2::ListFiles(const zString& dirName) {
  return ListEntries(this, dirName, zDirectory::FILE);
}

zArray<zString> zFileServer2::ListDirectories(const zString& dirName) {
  return ListEntries(this, dirName, zDirectory::DIRECTORY);
}

// Unlike the other file operations, the name is not passed through ManglePath here.
bool zFileServer2::FileExists(const zString& pathName) {
  if (pathName.IsEmpty()) return false;
  zFile* file = this->NewFileObject();
  z_assert(file);
  bool exists = file->Exists(pathName.Get());
  file->Release();
  return exists;
}

// Existence is tested by whether the directory object can open the path as given, unmangled.
bool zFileServer2::DirectoryExists(const zString& pathName) {
  if (pathName.IsEmpty()) return false;
  zDirectory* dir = this->NewDirectoryObject();
  z_assert(dir);
  bool exists = dir->Open(pathName.Get());
  if (exists) dir->Close();
  delete dir;
  return exists;
}

// The caller owns the result; the callers here delete it directly.
zDirectory* zFileServer2::NewDirectoryObject() {
  return new zDirectory;
}

// The caller owns the result; the callers here free it with Release rather than delete.
zFile* zFileServer2::NewFileObject() {
  return new zFile;
}

// Node names follow the assign name rules, so each node is a single direct child of FilesPath. A
// name already in use raises an input error before anything is created.
zFileNode* zFileServer2::CreateFileNode(const zString& name) {
  if (!IsValidAssignName(name.Get())) {
    z_printf("zFileServer2::CreateFileNode(): invalid file node name '%s'\n", name.Get());
    return nullptr;
  }
  zString path(FilesPath);
  path.Append(name);
  zKernelServer* ks = zKernelServer::Instance();
  if (ks->Lookup(path.Get())) z_input_error("zFileServer2: file node '%s' exists!", name.Get());
  return static_cast<zFileNode*>(ks->New("zfilenode", path.Get()));
}

// out holds the data only on ReadOk and is cleared for every other result. The size is checked
// against maxSize before any allocation, and the loop accepts partial reads, stopping at the first
// read that returns nothing.
zFileServer2::ReadResult zFileServer2::ReadWholeFile(const zString& filename, std::string& out, int maxSize) {
  out.clear();
  zFile* file = this->NewFileObject();
  if (!file) return ReadNotOpened;
  if (!file->Open(filename.Get(), "rb")) {
    file->Release();
    return ReadNotOpened;
  }
  const int size = file->GetSize();
  ReadResult result = ReadOk;
  // A negative size from the file object is reported as ReadShort, not as a failure to open.
  if (size < 0) {
    result = ReadShort;
  } else if (size > maxSize) {
    result = ReadTooLarge;
  } else {
    out.resize(size_t(size));
    int total = 0;
    while (total < size) {
      const int n = file->Read(&out[size_t(total)], size - total);
      if (n <= 0) break;
      total += n;
    }
    if (total < size) result = ReadShort;
  }
  file->Close();
  file->Release();
  if (result != ReadOk) out.clear();
  return result;
}
