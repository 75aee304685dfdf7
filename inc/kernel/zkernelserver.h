/*
  zKernelServer: the engine's single kernel.

  The kernel registers classes from packages, creates objects by class name
  at hierarchy paths, looks objects up by path, keeps the current working
  object (cwd) with a stack, routes log output to the current log handler,
  creates the standard servers and tears everything down in a fixed order
  that ends with a check of the class counts. Exactly one instance exists;
  the program builds it first and destroys it last.

      zKernelServer* ks = new zKernelServer;       // kernel package included
      ks->AddPackage(mypackage);                   // mypackage(ks) calls AddModule
      zRoot* gfx = ks->New("zmygfxserver", "/sys/servers/gfx");  // count 1
      zRoot* same = ks->Lookup("/sys/servers/gfx");
      ks->PushCwd(gfx); ...; ks->PopCwd();
      gfx->Release();
      delete ks;

  New creates the missing path pieces as "zroot" objects; an object that
  already exists at the path is returned as it is (no new reference, no class
  check). Relative paths start at the cwd. One recursive kernel mutex guards
  class registration and lookup, object creation, path lookup, the cwd and
  its stack, the log-handler switch and the kernel's own log output.

  The standard servers at /sys/servers/file2, persist, remote and time are
  created only when their classes are registered in the kernel package (see
  zkernel_package).
*/
#pragma once

#include <cstdarg>

#include "kernel/zclass.h"
#include "kernel/zmutex.h"
#include "kernel/zroot.h"
#include "util/zarray.h"
#include "util/zhashlist.h"

class zLogHandler;
class zDefaultLogHandler;
class zHardRefServer;
class zFileServer2;
class zPersistServer;
class zTimeServer;
class zRemoteServer;

// A package function: registers its classes with AddModule.
typedef void (*zPackageFunc)(zKernelServer* kernelServer);

// Registers the kernel's own classes (called by the kernel's constructor).
void zkernel_package(zKernelServer* kernelServer);

class zKernelServer {
 public:
  // Longest path, in characters, that Lookup and New accept.
  static const int MaxPathLength = 511;

  // Builds the kernel: log handler, kernel package, root "/", standard servers.
  zKernelServer();
  // Releases the servers and the hierarchy, deletes the classes, checks the class counts.
  ~zKernelServer();
  zKernelServer(const zKernelServer&) = delete;
  zKernelServer& operator=(const zKernelServer&) = delete;

  // The kernel instance, or null when none exists.
  static zKernelServer* Instance() { return ks; }

  // Runs a package function, which registers its classes.
  void AddPackage(zPackageFunc packageFunction);
  // Registers a class under a script name unless that name is taken; runs its class-init.
  void AddModule(const char* scriptName, zClassInitFunc initFunction, zClassNewFunc newFunction);
  // Links `cl` as a subclass of the class named `superClassName` (fatal when absent).
  void AddClass(const char* superClassName, zClass* cl);
  // The class of that script name, or null.
  zClass* FindClass(const char* className);
  // Same lookup, for the kernel itself.
  zClass* FindLocalClass(const char* className);
  // Finds a class and takes a handle on it (null when absent).
  zClass* OpenClass(const char* className);
  // Drops a handle taken with OpenClass.
  void CloseClass(zClass* cl);
  // The registered classes in registration order.
  zHashList* GetClassList() { return &this->classList; }

  // A new unnamed object of the class (count 1), or null when the class is absent.
  zObject* CreateObject(const char* className);
  // Same as CreateObject, fatal when it fails.
  zObject* NewUnnamed(const char* className);
  // The object at `path`, created (with missing parents) when absent; fatal on failure.
  zRoot* New(const char* className, const char* path);
  // Same as New, but prints the failure and returns null.
  zRoot* NewNoFail(const char* className, const char* path);
  // The object at `path`, or null (relative paths start at the cwd).
  zRoot* Lookup(const char* path);
  // True when the path starts with '/'.
  bool IsAbsPath(const char* path) const;

  // Releases the file server and creates one of `className` at /sys/servers/file2.
  void ReplaceFileServer(const char* className);
  // Loads an object file through the persistence server; the object is named after the file.
  zObject* Load(const char* path);
  // Loads an object file as an object named `name`; null when nothing was loaded.
  zRoot* LoadAs(const char* path, const char* name);

  // Makes `obj` (or the root for null) the current working object.
  void SetCwd(zRoot* obj);
  // The current working object.
  zRoot* GetCwd() const { return this->cwd; }
  // Pushes the current working object, then makes `obj` current.
  void PushCwd(zRoot* obj);
  // Restores the last pushed object; returns the object that was current.
  zRoot* PopCwd();
  // The root "/".
  zRoot* GetRoot() const { return this->root; }

  // Closes the current handler and makes `handler` (or the default one for null) current and open.
  void SetLogHandler(zLogHandler* handler);
  // The current log handler.
  zLogHandler* GetLogHandler() const { return this->curLogHandler; }
  // The kernel's own default log handler.
  zLogHandler* GetDefaultLogHandler() const;
  // Prints through the current handler, under the kernel lock. Like z_printf, the text passes the calling
  // thread's output filters first (a remote console line's output counts against the console's budgets).
  void Print(const char* fmt, ...) Z_PRINTF_LIKE(2, 3);
  // Shows a message through the current handler, under the kernel lock, past the thread's filters as Print.
  void Message(const char* fmt, ...) Z_PRINTF_LIKE(2, 3);
  // Reports an error through the current handler, under the kernel lock (does not abort).
  void Error(const char* fmt, ...) Z_PRINTF_LIKE(2, 3);

  // Publishes the memory statistics under /sys/var.
  void Trigger();

  // Takes the kernel mutex (recursive).
  void Lock() { this->mutex.Lock(); }
  // Gives the kernel mutex back.
  void Unlock() { this->mutex.Unlock(); }

  // The hard-reference server.
  zHardRefServer* GetHardRefServer() const { return this->hardRefServer; }
  // The file server at /sys/servers/file2, or null when its class is not registered.
  template <class T = zFileServer2>
  T* GetFileServer() const { return static_cast<T*>(this->fileServer); }
  // The persistence server at /sys/servers/persist, or null.
  template <class T = zPersistServer>
  T* GetPersistServer() const { return static_cast<T*>(this->persistServer); }
  // The time server at /sys/servers/time, or null.
  template <class T = zTimeServer>
  T* GetTimeServer() const { return static_cast<T*>(this->timeServer); }
  // The remote server at /sys/servers/remote, or null.
  template <class T = zRemoteServer>
  T* GetRemoteServer() const { return static_cast<T*>(this->remoteServer); }

  // Called by every dying hierarchy object: moves the cwd and the cwd stack off it.
  void ObjectDying(zRoot* obj);

  // The instance, set by the constructor and cleared by the destructor.
  static zKernelServer* ks;

 private:
  // Finds or creates the object at `path`; fatal or printed failures by mode.
  zRoot* CheckCreatePath(const char* className, const char* path, bool dieOnError);
  // Creates a standard server when its class is registered; null otherwise.
  zRoot* NewServerIfRegistered(const char* className, const char* path);
  // Reports a creation failure: fatal in fatal mode, else printed.
  void CreateFailure(bool dieOnError, const char* fmt, ...) Z_PRINTF_LIKE(3, 4);

  zRoot* fileServer;
  zRoot* persistServer;
  zRoot* timeServer;
  zRoot* remoteServer;
  zHardRefServer* hardRefServer;
  zHashList classList;
  zRoot* root;
  zRoot* cwd;
  zArray<zRoot*> cwdStack;
  zDefaultLogHandler* defaultLogHandler;
  zLogHandler* curLogHandler;
  zRoot* memHighWaterSize;
  zRoot* memTotalSize;
  zRoot* memTotalCount;
  zMutex mutex;
};

// The kernel as the script glue sees it; set by the class-init of "zobject".
extern zKernelServer* kernelServer;
