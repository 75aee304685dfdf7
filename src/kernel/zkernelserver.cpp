// zKernelServer: class registry, object creation by path, path lookup, cwd,
// log-handler switching, standard servers and the ordered shutdown.
#include "kernel/zkernelserver.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "kernel/zdefaultloghandler.h"
#include "kernel/zenv.h"
#include "kernel/zhardref.h"
#include "kernel/zloghandler.h"
#include "kernel/zremoteserver.h"

zKernelServer* zKernelServer::ks = nullptr;
zKernelServer* kernelServer = nullptr;

void z_meminit();
void z_getmemstats(int& highWaterSize, int& totalCount, int& totalSize);

namespace {

// Holds the kernel mutex for one scope.
class KernelLock {
 public:
  explicit KernelLock(zKernelServer* k) : kernel(k) { kernel->Lock(); }
  ~KernelLock() { kernel->Unlock(); }
  KernelLock(const KernelLock&) = delete;
  KernelLock& operator=(const KernelLock&) = delete;

 private:
  zKernelServer* kernel;
};

// Splits a path at runs of '/' into its pieces ("." and ".." stay pieces).
// False when the path is longer than the kernel accepts: such a path names
// no object, rather than a shortened one.
bool SplitPath(const char* path, zArray<std::string>& pieces) {
  if (strlen(path) > (size_t)zKernelServer::MaxPathLength) return false;
  const char* p = path;
  while (*p) {
    while (*p == '/') p++;
    if (!*p) break;
    const char* start = p;
    while (*p && *p != '/') p++;
    pieces.Append(std::string(start, (size_t)(p - start)));
  }
  return true;
}

// Held while text is handed to the current log handler and while the handler
// is replaced: listener and loader threads print too, and once
// SetLogHandler returns no thread is still inside the old handler, so its
// owner may destroy it. Recursive, for a handler that prints itself. It is
// taken after the kernel lock, never before; handlers do not take the
// kernel lock.
std::recursive_mutex& OutputMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

// The output handler: the text of z_printf and its kin goes to the current
// log handler while a kernel server exists.
bool ToLogHandler(zOutputChannel channel, const char* fmt, va_list args) {
  std::lock_guard<std::recursive_mutex> lock(OutputMutex());
  zKernelServer* ks = zKernelServer::Instance();
  if (!ks) return false;
  zLogHandler* handler = ks->GetLogHandler();
  if (!handler) return false;
  switch (channel) {
    case zOutputPrint: handler->Print(fmt, args); break;
    case zOutputMessage: handler->Message(fmt, args); break;
    case zOutputDebug: handler->OutputDebug(fmt, args); break;
    case zOutputError: handler->Error(fmt, args); break;
  }
  return true;
}

}  // namespace

zKernelServer::zKernelServer()
    : fileServer(nullptr),
      persistServer(nullptr),
      timeServer(nullptr),
      remoteServer(nullptr),
      hardRefServer(nullptr),
      classList(64),
      root(nullptr),
      cwd(nullptr),
      cwdStack(0, 16),
      defaultLogHandler(nullptr),
      curLogHandler(nullptr),
      memHighWaterSize(nullptr),
      memTotalSize(nullptr),
      memTotalCount(nullptr) {
  z_assert2(!ks, "Only one zKernelServer may exist");
  ks = this;
  z_set_output_handler(ToLogHandler);
  z_meminit();

  this->defaultLogHandler = new zDefaultLogHandler();
  this->SetLogHandler(nullptr);

  this->AddPackage(zkernel_package);

  this->hardRefServer = new zHardRefServer();
  z_assert(this->hardRefServer);

  this->root = static_cast<zRoot*>(this->CreateObject("zroot"));
  z_assert(this->root);
  this->root->SetName("/");
  this->cwd = this->root;

  this->fileServer = this->NewServerIfRegistered("zfileserver2", "/sys/servers/file2");
  this->persistServer = this->NewServerIfRegistered("zpersistserver", "/sys/servers/persist");
  this->remoteServer = this->NewServerIfRegistered("zremoteserver", "/sys/servers/remote");
  this->timeServer = this->NewServerIfRegistered("ztimeserver", "/sys/servers/time");

  if (this->FindClass("zenv")) {
    this->memHighWaterSize = this->New("zenv", "/sys/var/mem_highwatersize");
    this->memTotalSize = this->New("zenv", "/sys/var/mem_totalsize");
    this->memTotalCount = this->New("zenv", "/sys/var/mem_totalcount");
  }
}

zKernelServer::~zKernelServer() {
  this->Lock();
  // An open remote console closes while the log handler is still the program's: its last lines (the reports
  // of what its budgets held back) go into the log, not to standard output after the log closed.
  if (zRemoteServer* remote = this->GetRemoteServer()) {
    if (remote->IsOpen()) remote->Close();
  }
  this->SetLogHandler(nullptr);

  if (this->timeServer) this->timeServer->Release();
  this->timeServer = nullptr;
  if (this->persistServer) this->persistServer->Release();
  this->persistServer = nullptr;
  if (this->fileServer) this->fileServer->Release();
  this->fileServer = nullptr;
  if (this->remoteServer) this->remoteServer->Release();
  this->remoteServer = nullptr;

  // The memory statistics live in the hierarchy and die with it.
  this->memHighWaterSize = nullptr;
  this->memTotalSize = nullptr;
  this->memTotalCount = nullptr;

  // The whole hierarchy dies with the root.
  zRoot* r = this->root;
  this->cwd = r;
  r->Release();
  this->root = nullptr;
  this->cwd = nullptr;
  this->cwdStack.Clear();

  // Delete unreferenced classes until none is left or a pass deletes nothing;
  // deleting a class may free its superclass for the next pass.
  bool deleted = true;
  while (!this->classList.IsEmpty() && deleted) {
    deleted = false;
    zHashNode* n = this->classList.GetHead();
    while (n) {
      zHashNode* next = n->GetSucc();
      zClass* cl = static_cast<zClass*>(n);
      if (cl->GetRefCount() == 0) {
        cl->Remove();
        delete cl;
        deleted = true;
      }
      n = next;
    }
  }
  if (!this->classList.IsEmpty()) {
    z_printf("~zKernelServer(): ref_count error cleaning up class list!\n");
    z_printf("Offending classes:\n");
    for (zHashNode* n = this->classList.GetHead(); n; n = n->GetSucc()) {
      zClass* cl = static_cast<zClass*>(n);
      z_printf("%s: refcount %d\n", cl->GetName(), cl->GetRefCount());
    }
    z_error("zKernelServer: Refcount errors occured during cleanup, check log for details!\n");
  }

  delete this->hardRefServer;
  this->hardRefServer = nullptr;
  {
    std::lock_guard<std::recursive_mutex> output(OutputMutex());
    if (this->curLogHandler && this->curLogHandler->IsOpen()) this->curLogHandler->Close();
    this->curLogHandler = nullptr;
    delete this->defaultLogHandler;
    this->defaultLogHandler = nullptr;
    ks = nullptr;
  }
  if (kernelServer == this) kernelServer = nullptr;
  this->Unlock();
}

void zKernelServer::AddPackage(zPackageFunc packageFunction) {
  z_assert(packageFunction);
  packageFunction(this);
}

void zKernelServer::AddModule(const char* scriptName, zClassInitFunc initFunction, zClassNewFunc newFunction) {
  z_assert(scriptName);
  KernelLock lock(this);
  if (this->classList.Find(scriptName)) return;
  zClass* cl = new zClass(scriptName, this, initFunction, newFunction);
  this->classList.AddTail(cl);
}

void zKernelServer::AddClass(const char* superClassName, zClass* cl) {
  KernelLock lock(this);
  z_assert(superClassName);
  z_assert(cl);
  zClass* superClass = this->FindLocalClass(superClassName);
  if (!superClass) {
    z_error("zKernelServer::AddClass(): Could not open super class '%s'\n", superClassName);
  }
  superClass->AddSubClass(cl);
}

zClass* zKernelServer::FindClass(const char* className) {
  z_assert(className);
  KernelLock lock(this);
  return this->FindLocalClass(className);
}

zClass* zKernelServer::FindLocalClass(const char* className) {
  z_assert(className);
  KernelLock lock(this);
  return static_cast<zClass*>(this->classList.Find(className));
}

zClass* zKernelServer::OpenClass(const char* className) {
  z_assert(className);
  KernelLock lock(this);
  zClass* cl = this->FindLocalClass(className);
  if (cl) cl->AddRef();
  return cl;
}

void zKernelServer::CloseClass(zClass* cl) {
  z_assert(cl);
  KernelLock lock(this);
  cl->RemRef();
}

zObject* zKernelServer::CreateObject(const char* className) {
  z_assert(className);
  KernelLock lock(this);
  zClass* cl = this->FindLocalClass(className);
  if (!cl) return nullptr;
  return cl->NewObject();
}

zObject* zKernelServer::NewUnnamed(const char* className) {
  zObject* obj = this->CreateObject(className);
  if (!obj) z_error("zKernelServer: Couldn't create object of class '%s'.\n", className);
  return obj;
}

zRoot* zKernelServer::New(const char* className, const char* path) {
  z_assert(className && path);
  KernelLock lock(this);
  zRoot* o = this->CheckCreatePath(className, path, true);
  z_assert(o);
  return o;
}

zRoot* zKernelServer::NewNoFail(const char* className, const char* path) {
  z_assert(className && path);
  KernelLock lock(this);
  zRoot* o = this->CheckCreatePath(className, path, false);
  if (!o) this->Print("zKernelServer: Couldn't create object of class '%s'.\n", className);
  return o;
}

void zKernelServer::CreateFailure(bool dieOnError, const char* fmt, ...) {
  char buf[1024];
  va_list args;
  va_start(args, fmt);
  vsnprintf(buf, sizeof(buf), fmt, args);
  va_end(args);
  if (dieOnError) z_error("%s", buf);
  this->Print("%s", buf);
}

zRoot* zKernelServer::CheckCreatePath(const char* className, const char* path, bool dieOnError) {
  z_assert(className);
  z_assert(path);
  zArray<std::string> pieces(0, 8);
  if (!SplitPath(path, pieces)) {
    this->CreateFailure(dieOnError, "zKernelServer: Path too long for new object of class '%s'!\n", className);
    return nullptr;
  }
  if (pieces.Size() == 0) {
    this->CreateFailure(dieOnError, "zKernelServer: Empty name for new object of class '%s'!\n", className);
    return nullptr;
  }

  zRoot* parent = this->IsAbsPath(path) ? this->root : this->cwd;
  for (int k = 0; k < pieces.Size() - 1; k++) {
    const char* piece = pieces[k].c_str();
    zRoot* next = parent->Find(piece);
    if (!next && 0 == strcmp(piece, "..")) {
      // Nothing lies above the root.
      this->CreateFailure(dieOnError, "zKernelServer: Couldn't create object '%s' in path '%s'.\n", piece, path);
      return nullptr;
    }
    if (!next) {
      next = static_cast<zRoot*>(this->CreateObject("zroot"));
      if (!next) {
        this->CreateFailure(dieOnError, "zKernelServer: Couldn't create object '%s' in path '%s'.\n", piece, path);
        return nullptr;
      }
      next->SetName(piece);
      parent->AddTail(next);
      next->Initialize();
      this->hardRefServer->ObjectCreated(next);
    }
    parent = next;
  }

  const char* last = pieces[pieces.Size() - 1].c_str();
  zRoot* existing = parent->Find(last);
  if (existing) return existing;

  // Only hierarchy classes can live at a path, and "." and ".." name no new object.
  zClass* cl = this->FindLocalClass(className);
  if (!cl || !cl->IsA("zroot") || 0 == strcmp(last, ".") || 0 == strcmp(last, "..")) {
    this->CreateFailure(dieOnError, "zKernelServer: Couldn't create object '%s' of class '%s'.\n", path, className);
    return nullptr;
  }
  zRoot* obj = static_cast<zRoot*>(cl->NewObject());
  obj->SetName(last);
  parent->AddTail(obj);
  obj->Initialize();
  this->hardRefServer->ObjectCreated(obj);
  return obj;
}

zRoot* zKernelServer::NewServerIfRegistered(const char* className, const char* path) {
  if (!this->FindClass(className)) return nullptr;
  return this->New(className, path);
}

zRoot* zKernelServer::Lookup(const char* path) {
  z_assert(path);
  KernelLock lock(this);
  if (!path[0]) return nullptr;
  if (strlen(path) > (size_t)MaxPathLength) return nullptr;
  // The pieces between slashes, one after another, without allocating.
  char piece[MaxPathLength + 1];
  zRoot* cur = this->IsAbsPath(path) ? this->root : this->cwd;
  const char* p = path;
  while (cur && *p) {
    while (*p == '/') p++;
    if (!*p) break;
    const char* start = p;
    while (*p && *p != '/') p++;
    memcpy(piece, start, (size_t)(p - start));
    piece[p - start] = 0;
    cur = cur->Find(piece);
  }
  return cur;
}

bool zKernelServer::IsAbsPath(const char* path) const {
  z_assert(path);
  return path[0] == '/';
}

void zKernelServer::ReplaceFileServer(const char* className) {
  z_assert(className);
  KernelLock lock(this);
  if (this->fileServer) this->fileServer->Release();
  this->fileServer = this->New(className, "/sys/servers/file2");
  z_assert(this->fileServer);
}

void zKernelServer::SetCwd(zRoot* obj) {
  KernelLock lock(this);
  this->cwd = obj ? obj : this->root;
}

void zKernelServer::PushCwd(zRoot* obj) {
  KernelLock lock(this);
  this->cwdStack.Append(this->cwd);
  this->cwd = obj ? obj : this->root;
}

zRoot* zKernelServer::PopCwd() {
  KernelLock lock(this);
  zRoot* prev = this->cwd;
  if (this->cwdStack.Size() > 0) {
    this->cwd = this->cwdStack.Back();
    this->cwdStack.Erase(this->cwdStack.Size() - 1);
  } else {
    // An unmatched pop keeps a usable working object.
    this->cwd = this->root;
  }
  return prev;
}

void zKernelServer::ObjectDying(zRoot* obj) {
  KernelLock lock(this);
  zRoot* replacement = (obj == this->root) ? nullptr : this->root;
  if (this->cwd == obj) this->cwd = replacement;
  for (int k = 0; k < this->cwdStack.Size(); k++) {
    if (this->cwdStack[k] == obj) this->cwdStack[k] = replacement;
  }
  if (obj == this->fileServer) this->fileServer = nullptr;
  if (obj == this->persistServer) this->persistServer = nullptr;
  if (obj == this->timeServer) this->timeServer = nullptr;
  if (obj == this->remoteServer) this->remoteServer = nullptr;
  if (obj == this->memHighWaterSize) this->memHighWaterSize = nullptr;
  if (obj == this->memTotalSize) this->memTotalSize = nullptr;
  if (obj == this->memTotalCount) this->memTotalCount = nullptr;
}

void zKernelServer::SetLogHandler(zLogHandler* handler) {
  KernelLock lock(this);
  std::lock_guard<std::recursive_mutex> output(OutputMutex());
  if (this->curLogHandler && this->curLogHandler->IsOpen()) this->curLogHandler->Close();
  this->curLogHandler = handler ? handler : this->defaultLogHandler;
  if (this->curLogHandler) this->curLogHandler->Open();
}

zLogHandler* zKernelServer::GetDefaultLogHandler() const {
  return this->defaultLogHandler;
}

namespace {

// Where Print and Message hand their text once the thread's filters passed it: the current log handler, under
// the kernel lock (taken after the filters decided, so a filter's own report never waits for it).
bool KernelSink(zOutputChannel channel, const char* fmt, va_list args) {
  zKernelServer* kernel = zKernelServer::Instance();
  if (!kernel) {
    vprintf(fmt, args);
    return true;
  }
  KernelLock lock(kernel);
  std::lock_guard<std::recursive_mutex> output(OutputMutex());
  zLogHandler* handler = kernel->GetLogHandler();
  if (!handler) {
    vprintf(fmt, args);
  } else if (channel == zOutputMessage) {
    handler->Message(fmt, args);
  } else {
    handler->Print(fmt, args);
  }
  return true;
}

}  // namespace

void zKernelServer::Print(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  z_voutput_filtered(zOutputPrint, KernelSink, fmt, args);
  va_end(args);
}

void zKernelServer::Message(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  z_voutput_filtered(zOutputMessage, KernelSink, fmt, args);
  va_end(args);
}

void zKernelServer::Error(const char* fmt, ...) {
  KernelLock lock(this);
  std::lock_guard<std::recursive_mutex> output(OutputMutex());
  va_list args;
  va_start(args, fmt);
  if (this->curLogHandler) {
    this->curLogHandler->Error(fmt, args);
  } else {
    vprintf(fmt, args);
  }
  va_end(args);
}

void zKernelServer::Trigger() {
  int highWaterSize = 0, totalCount = 0, totalSize = 0;
  z_getmemstats(highWaterSize, totalCount, totalSize);
  if (this->memHighWaterSize) static_cast<zEnv*>(this->memHighWaterSize)->SetI(highWaterSize);
  if (this->memTotalSize) static_cast<zEnv*>(this->memTotalSize)->SetI(totalSize);
  if (this->memTotalCount) static_cast<zEnv*>(this->memTotalCount)->SetI(totalCount);
}
