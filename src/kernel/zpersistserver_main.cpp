// zPersistServer: the save and clone protocol, the object file header and
// the object loader.
#include "kernel/zpersistserver.h"

#include <cstring>

#include "kernel/zcmd.h"
#include "kernel/zcmdproto.h"
#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zscriptserver.h"
#include "util/zstrfuncs.h"

Z_IMPLEMENT_CLASS(zPersistServer, zpersistserver, "zroot")

namespace {

// Where the main script server lives.
const char* const MainScriptServerPath = "/sys/servers/script";

// The object name a file stands for: the part after the last '/', '\' or ':'
// without its extension ("meshes:robot.z2" gives "robot").
zString ObjectNameFromPath(const char* fileName) {
  // Backslashes become slashes first, so one search covers both separators; for
  // "data\meshes:robot.z2" the colon comes last and the name is "robot". A path ending in a
  // separator gives an empty name, which LoadObject rejects.
  zString path(fileName);
  for (int k = 0; k < path.Length(); k++) {
    if (path[k] == '\\') path[k] = '/';
  }
  const char* text = path.Get();
  const char* slash = strrchr(text, '/');
  const char* colon = strrchr(text, ':');
  const char* last = slash;
  if (colon && (!last || colon > last)) last = colon;
  zString objName(last ? last + 1 : text);
  objName.StripExtension();
  return objName;
}

}  // namespace

// False with no kernel server, a null or empty name, an unknown class, or a class not derived from
// zscriptserver; the script command and LoadObject call it before reaching the asserting paths.
bool zPersistServer::IsScriptServerClass(const char* className) {
  zKernelServer* ks = zKernelServer::ks;
  if (!ks || !className || !className[0]) return false;
  zClass* cl = ks->FindClass(className);
  return cl && cl->IsA("zscriptserver");
}

// The saver starts as the main script server; save level 0 keeps every command put at level 0 or
// above.
zPersistServer::zPersistServer()
    : saverRef(MainScriptServerPath),
      file(nullptr),
      saveMode(SaveModeFold),
      cloneTarget(nullptr),
      cloneStartCwd(nullptr),
      saveLevel(0) {}

// A save must be ended before the server dies: an open file is a fatal assertion.
zPersistServer::~zPersistServer() { z_assert(0 == this->file); }

// The main script server is used only when its class name matches exactly. Otherwise the server is
// a child of this one named after the class, created under it when missing; an existing child of
// that name that is no script server gives null.
zRoot* zPersistServer::FindOrCreateScriptServer(const char* className) {
  zKernelServer* ks = zKernelServer::ks;
  z_assert(ks);
  zRoot* mainServer = ks->Lookup(MainScriptServerPath);
  if (mainServer && 0 == strcmp(mainServer->GetClass()->GetName(), className)) return mainServer;

  zRoot* server = this->Find(className);
  if (!server) {
    // Only script server classes may be created here; anything else is no saver or loader.
    if (!IsScriptServerClass(className)) return nullptr;
    ks->PushCwd(this);
    server = ks->NewNoFail(className, className);
    ks->PopCwd();
  }
  if (server && !server->IsA("zscriptserver")) return nullptr;
  return server;
}

// Asserts on an empty or unusable class, which is why the script command checks the class first.
// The saver is kept by full path.
void zPersistServer::SetSaverClass(const zString& saverClass) {
  z_assert(!saverClass.IsEmpty());
  zRoot* localServer = this->FindOrCreateScriptServer(saverClass.Get());
  z_assert(localServer);
  this->saverRef.set(localServer->GetFullName().Get());
}

// Empty when the saver path no longer resolves.
zString zPersistServer::GetSaverClass() {
  zScriptServer* saver = this->saverRef.check();
  if (!saver) return zString();
  return zString(saver->GetClass()->GetName());
}

// Asserts when no loader can be had; LoadObject checks the parser class before calling.
zScriptServer* zPersistServer::GetLoader(const char* loaderClass) {
  z_assert(loaderClass);
  zRoot* loaderServer = this->FindOrCreateScriptServer(loaderClass);
  z_assert(loaderServer);
  return static_cast<zScriptServer*>(loaderServer);
}

// ---------------------------------------------------------------------------
// Save and clone protocol

bool zPersistServer::BeginObject(zObject* obj, const char* name, bool isObjNamed) {
  z_assert(obj);
  // Plain BeginObject never carries a command and never writes a selection-only header.
  if (this->saveMode == SaveModeClone) return this->BeginObjectClone(obj, name, isObjNamed);
  return this->BeginObjectSave(obj, nullptr, name, false, isObjNamed);
}

bool zPersistServer::BeginObjectWithCmd(zRoot* obj, zCmd* cmd, const char* name) {
  z_assert(obj);
  bool ok;
  if (this->saveMode == SaveModeClone) {
    ok = this->BeginObjectClone(obj, name, true);
  } else {
    // With no command a child gets a selection-only header. The command is released here in both
    // modes, so the caller must not use it afterwards; clone mode ignores it.
    ok = this->BeginObjectSave(obj, cmd, name, nullptr == cmd, true);
  }
  if (cmd) cmd->GetProto()->RelCmd(cmd);
  return ok;
}

// isObjNamed must match the value given to the matching begin, since the branches pop and close
// differently.
bool zPersistServer::EndObject(bool isObjNamed) {
  if (this->saveMode == SaveModeClone) return this->EndObjectClone(isObjNamed);
  return this->EndObjectSave(isObjNamed);
}

// Only a named zRoot can nest: with objects already on the stack it is written into the open file
// as a child of the top one. Otherwise a new file is opened; on failure nothing is pushed.
bool zPersistServer::BeginObjectSave(zObject* obj, zCmd* cmd, const char* name, bool selOnly,
                                     bool isObjNamed) {
  zScriptServer* saver = this->saverRef.get();
  if (isObjNamed) {
    z_assert2(obj->IsA("zroot"), "Set isObjNamed to false to save a non-zRoot object!");
    zRoot* root = static_cast<zRoot*>(obj);
    if (!this->objectStack.IsEmpty()) {
      // A child inside the file that is already open.
      z_assert(this->file);
      zObject* top = this->objectStack.Top();
      z_assert(top->IsA("zroot"));
      zRoot* owner = static_cast<zRoot*>(top);
      if (selOnly) {
        saver->WriteBeginSelObject(this->file, root, owner);
      } else if (cmd) {
        saver->WriteBeginNewObjectCmd(this->file, root, owner, cmd);
      } else {
        saver->WriteBeginNewObject(this->file, root, owner);
      }
      this->objectStack.Push(obj);
      return true;
    }
    z_assert(0 == this->file);
    this->file = saver->WriteBegin(name, obj);
  } else {
    z_assert2(!obj->IsA("zroot"), "Set isObjNamed to true to save an zRoot object!");
    z_assert(0 == this->file);
    this->file = saver->WriteBegin(name, obj);
  }
  if (!this->file) {
    z_printf("zPersistServer: could not open file '%s' for writing!\n", name ? name : "(null)");
    return false;
  }
  this->objectStack.Push(obj);
  return true;
}

// Pops the object; a named child writes its end against its owner, while the outermost named
// object or any unnamed one closes the file.
bool zPersistServer::EndObjectSave(bool isObjNamed) {
  z_assert(!this->objectStack.IsEmpty());
  zObject* obj = this->objectStack.Pop();
  z_assert(obj);
  zScriptServer* saver = this->saverRef.get();
  if (isObjNamed) {
    z_assert(obj->IsA("zroot"));
    if (!this->objectStack.IsEmpty()) {
      zObject* top = this->objectStack.Top();
      z_assert(top->IsA("zroot"));
      saver->WriteEndObject(this->file, static_cast<zRoot*>(obj), static_cast<zRoot*>(top));
    } else {
      z_assert(this->file);
      saver->WriteEnd(this->file);
      this->file = nullptr;
    }
  } else {
    z_assert(!obj->IsA("zroot"));
    z_assert2(this->objectStack.IsEmpty(), "Object stack should be empty, what the hell have you been up to?");
    z_assert(this->file);
    saver->WriteEnd(this->file);
    this->file = nullptr;
  }
  return true;
}

// In clone mode the stack holds working objects, not the objects saved. A named copy is made in
// the current working object, which is pushed and, at the outermost level, kept as cloneStartCwd;
// the copy then becomes the working object. cloneTarget is set before the null check, so a failed
// creation leaves it null.
bool zPersistServer::BeginObjectClone(zObject* obj, const char* name, bool isObjNamed) {
  zKernelServer* ks = zKernelServer::ks;
  z_assert(ks);
  if (isObjNamed) {
    z_assert(obj->IsA("zroot"));
    z_assert(name);
    // The copy is created relative to the current working object.
    zRoot* copy = ks->NewNoFail(obj->GetClass()->GetName(), name);
    this->cloneTarget = copy;
    if (!copy) return false;
    z_assert(this->cloneTarget->GetRefCount() == 1);
    zRoot* cwd = ks->GetCwd();
    if (this->objectStack.IsEmpty()) this->cloneStartCwd = cwd;
    this->objectStack.Push(cwd);
    // Children cloned next are created inside the copy.
    ks->SetCwd(copy);
    return true;
  }
  z_assert(!obj->IsA("zroot"));
  // An unnamed copy stands outside the hierarchy: nothing is pushed and the working object stays.
  this->cloneTarget = ks->CreateObject(obj->GetClass()->GetName());
  if (!this->cloneTarget) return false;
  z_assert(this->cloneTarget->GetRefCount() == 1);
  return true;
}

// Cloning A with child B: begin A pushes start cwd S, target A'; begin B pushes A', target B'; end
// B pops A', not S, so the target returns to A'; end A pops S, so A' stays the target for GetClone
// and cloneStartCwd is cleared.
bool zPersistServer::EndObjectClone(bool isObjNamed) {
  zKernelServer* ks = zKernelServer::ks;
  z_assert(ks);
  if (isObjNamed) {
    z_assert(!this->objectStack.IsEmpty());
    zObject* top = this->objectStack.Pop();
    z_assert(top && top->IsA("zroot"));
    zRoot* prevCwd = static_cast<zRoot*>(top);
    // Back in the enclosing copy, whose remaining commands must reach it.
    if (prevCwd != this->cloneStartCwd) this->cloneTarget = prevCwd;
    ks->SetCwd(prevCwd);
    if (this->objectStack.IsEmpty()) this->cloneStartCwd = nullptr;
  } else {
    // Nothing was pushed for an unnamed copy, so nothing is popped.
    z_assert(this->cloneTarget && !this->cloneTarget->IsA("zroot"));
  }
  return true;
}

// Looks the command up by its four-character id in the object's class; an unknown id is an input
// error, naming the object by full path when it is a zRoot. The new command is meant for PutCmd,
// which releases it.
zCmd* zPersistServer::GetCmd(zObject* obj, zFourCC id) {
  z_assert(obj);
  zClass* cl = obj->GetClass();
  z_assert(cl);
  zCmdProto* proto = cl->FindCmdById(id);
  if (!proto) {
    if (obj->IsA("zroot")) {
      z_input_error("zPersistServer::GetCmd(): unknown command '%s' for object '%s' of class %s\n", z_fourcc_to_str(id),
              static_cast<zRoot*>(obj)->GetFullName().Get(), cl->GetName());
    }
    z_input_error("zPersistServer::GetCmd(): unknown command '%s' for object of class %s\n", z_fourcc_to_str(id),
            cl->GetName());
  }
  return proto->NewCmd();
}

void zPersistServer::PutCmd(zCmd* cmd) { this->PutCmd(0, cmd); }

// Commands below saveLevel are dropped; PutCmd(cmd) uses level 0, so a save level of 1 drops it.
// Every command is released, whether used or not. Clone mode runs it on cloneTarget instead of
// writing it.
void zPersistServer::PutCmd(int level, zCmd* cmd) {
  z_assert(cmd);
  if (level >= this->saveLevel) {
    if (this->saveMode == SaveModeClone) {
      z_assert(this->cloneTarget);
      this->cloneTarget->Dispatch(cmd);
    } else {
      z_assert(this->file);
      this->saverRef->WriteCmd(this->file, cmd);
    }
  }
  cmd->GetProto()->RelCmd(cmd);
}

// ---------------------------------------------------------------------------
// Loading

const char* zPersistServer::ReadHeaderValue(const char* fileName, const char* key, char* buf, int bufSize) {
  // Null alike for a missing file, a missing key or a broken header; ReadHeaderEntry tells these
  // apart.
  return this->ReadHeaderEntry(fileName, key, buf, bufSize) == HeaderRead::Found ? buf : nullptr;
}

zPersistServer::HeaderRead zPersistServer::ReadHeaderEntry(const char* fileName, const char* key, char* buf,
                                                           int bufSize) {
  // Each call opens the file anew and reads at most 256 bytes.
  z_assert(fileName && key && buf && bufSize > 0);
  zFileServer2* fileServer = zFileServer2::Instance();
  z_assert(fileServer);
  zFile* headerFile = fileServer->NewFileObject();
  z_assert(headerFile);
  if (!headerFile->Open(fileName, "r")) {
    headerFile->Release();
    return HeaderRead::NoFile;
  }
  char text[256];
  int numRead = headerFile->Read(text, (int)sizeof(text));
  headerFile->Close();
  headerFile->Release();
  // An empty file or a failed read counts as having no entries.
  if (numRead <= 0) return HeaderRead::Absent;
  // Entries must stand in the first 255 bytes.
  if (numRead > 255) numRead = 255;

  // The text may hold binary bytes (the binary format's magic and lengths),
  // so it is scanned by its length, not as a C string. A broken entry names
  // the file: a file cut short inside its header (a truncated download or
  // copy) is otherwise only a missing object.
  const size_t keyLen = strlen(key);
  int pos = 0;
  // Each step finds an opening '$', its closing '$' and the first ':' between them; "$class:zfoo$"
  // gives key "class" and value "zfoo". The key must match over its whole length, so "class" does
  // not match "classes". A value longer than bufSize - 1 bytes is cut, and the buffer is always
  // terminated.
  while (pos < numRead) {
    const char* open = static_cast<const char*>(memchr(text + pos, '$', (size_t)(numRead - pos)));
    if (!open) return HeaderRead::Absent;
    const int start = (int)(open - text) + 1;
    const char* close = static_cast<const char*>(memchr(text + start, '$', (size_t)(numRead - start)));
    if (!close) {
      zKernelServer::ks->Message(
          "$...$ definition in object file outside first 256 bytes! ('%s' is truncated or not an object file)\n",
          fileName);
      return HeaderRead::Malformed;
    }
    const int end = (int)(close - text);
    const char* colon = static_cast<const char*>(memchr(text + start, ':', (size_t)(end - start)));
    // An entry without ':' fails the whole read, even when it is not the key sought.
    if (!colon) {
      zKernelServer::ks->Message("$...$ definition in object file broken! ('%s' is damaged or not an object file)\n",
                                 fileName);
      return HeaderRead::Malformed;
    }
    const int colonPos = (int)(colon - text);
    if ((size_t)(colonPos - start) == keyLen && 0 == memcmp(text + start, key, keyLen)) {
      int valueLen = end - colonPos - 1;
      if (valueLen > bufSize - 1) valueLen = bufSize - 1;
      memcpy(buf, text + colonPos + 1, (size_t)valueLen);
      buf[valueLen] = 0;
      return HeaderRead::Found;
    }
    // Scanning resumes after the closing '$', so it is never taken as the opener of the next
    // entry.
    pos = end + 1;
  }
  return HeaderRead::Absent;
}

// A name makes a hierarchy object in the current working object; no name makes a free one. A zRoot
// becomes the working object while the script runs, so its commands and new children land in it;
// other objects become the script's target. The script's result is not looked at, so the object is
// returned whatever the script did.
zObject* zPersistServer::RunObjectFile(const char* fileName, const char* name, const char* parser,
                                       const char* className) {
  zKernelServer* ks = zKernelServer::ks;
  zObject* obj = name ? static_cast<zObject*>(ks->NewNoFail(className, name)) : ks->CreateObject(className);
  if (!obj) return nullptr;

  zScriptServer* loader = this->GetLoader(parser);
  zString result;
  if (obj->IsA("zroot")) {
    ks->PushCwd(static_cast<zRoot*>(obj));
    loader->RunScript(fileName, result);
    ks->PopCwd();
  } else {
    // Commands without an object part reach the loaded object.
    zObject* prevTarget = zScriptServer::GetCurrentTargetObject();
    zScriptServer::SetCurrentTargetObject(obj);
    loader->RunScript(fileName, result);
    zScriptServer::SetCurrentTargetObject(prevTarget);
  }
  return obj;
}

zObject* zPersistServer::LoadObject(const char* fileName, const char* name) {
  z_assert(fileName);
  zKernelServer* ks = zKernelServer::ks;
  z_assert(ks);

  char parser[MaxHeaderValue];
  char className[MaxHeaderValue];
  // The class is read only after the parser was found, and the file is opened once for each entry.
  HeaderRead read = this->ReadHeaderEntry(fileName, "parser", parser, (int)sizeof(parser));
  if (read == HeaderRead::Found) read = this->ReadHeaderEntry(fileName, "class", className, (int)sizeof(className));
  if (read != HeaderRead::Found) {
    // A missing file says nothing here (the caller knows what it asked for);
    // a file without the entries is named, so a broken data file does not
    // just leave its object out.
    if (read == HeaderRead::Absent) {
      z_printf("zPersistServer: '%s' is truncated or not an object file: no $parser:...$ and $class:...$ entries in "
               "its first 255 bytes\n",
               fileName);
    }
    // A malformed header has already been reported by ReadHeaderEntry.
    return nullptr;
  }

  // The header is outside input: a parser that is no script server class
  // would make the loader a fatal error.
  if (!IsScriptServerClass(parser)) {
    z_printf("zPersistServer: object file '%s' names unknown parser '%s'!\n", fileName, parser);
    return nullptr;
  }

  // Only a class that is found and derives from zroot gets a name here, the caller's or one taken
  // from the path; for any other class the caller's name, possibly null, is passed on.
  zString objName;
  zClass* cl = ks->FindClass(className);
  if (cl && cl->IsA("zroot")) {
    objName = name ? zString(name) : ObjectNameFromPath(fileName);
    if (objName.IsEmpty()) {
      z_printf("zPersistServer: no object name in path '%s'!\n", fileName);
      return nullptr;
    }
    // An object already found under that name is an input error rather than being replaced.
    zRoot* existing = ks->Lookup(objName.Get());
    if (existing) {
      z_input_error("zPersistServer: trying to overwrite existing object '%s'!\n", existing->GetFullName().Get());
    }
    // name now points into objName, which lives until the function returns, past both
    // RunObjectFile calls.
    name = objName.Get();
  }

  zObject* obj = this->RunObjectFile(fileName, name, parser, className);
  // When no object could be created, the same name, parser and class are tried again with
  // "<fileName>/_main.z2".
  if (!obj) {
    zString mainFile;
    mainFile.Format("%s/_main.z2", fileName);
    obj = this->RunObjectFile(mainFile.Get(), name, parser, className);
    if (!obj) {
      z_message("zPersistServer: Could not load object '%s'!\n", fileName);
      return nullptr;
    }
  }
  return obj;
}
