// ztclcmds: the engine's Tcl commands and the conversion of Tcl words to and
// from command arguments.
#include "script/ztclcmds.h"

#include <tcl.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <list>
#include <string>
#include <vector>

#include "kernel/zarg.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zcmdproto.h"
#include "kernel/zkernelserver.h"
#include "kernel/zroot.h"
#include "kernel/zscriptserver.h"
#include "kernel/zsignal.h"
#include "kernel/zsignalserver.h"
#include "script/ztclserver.h"
#include "util/zstring.h"

namespace {

// Size of the buffers that hold a target or time word, terminator included.
const int WordBufferSize = zTclMaxWordLength + 1;

// Sets a fixed text as the interpreter result.
void SetStaticResult(Tcl_Interp* interp, const char* text) {
  Tcl_SetResult(interp, const_cast<char*>(text), TCL_STATIC);
}

// Sets a text as the interpreter result; the interpreter keeps its own copy.
void SetResult(Tcl_Interp* interp, const std::string& text) {
  Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), (int)text.size()));
}

// The full hierarchy path of an object that lives in the hierarchy, else "zObject".
std::string ObjectLabel(zObject* obj) {
  if (obj && obj->IsA("zroot")) return static_cast<zRoot*>(obj)->GetFullName().Get();
  return "zObject";
}

// Sets an error that names an object and a command or signal, and logs it behind "*** ".
// The server notes the logged text, so that the same error is not logged a
// second time when it ends the script the server runs.
void ObjectError(Tcl_Interp* interp, const char* fmt, zObject* obj, const char* name) {
  const std::string label = ObjectLabel(obj);
  const std::string text = zFormatString(fmt, label.c_str(), name);
  SetResult(interp, text);
  z_printf("*** %s\n", text.c_str());
  zTclServer::NoteLoggedError(interp, text);
}

// Copies a word into a word buffer; an over-long word is refused with an
// error result and a log line instead of being shortened.
bool CopyWord(Tcl_Interp* interp, Tcl_Obj* word, char (&buf)[WordBufferSize]) {
  int len = 0;
  const char* text = Tcl_GetStringFromObj(word, &len);
  if (len > zTclMaxWordLength) {
    const std::string msg =
        zFormatString("Word '%.40s...' is longer than %d characters.", text, zTclMaxWordLength);
    SetResult(interp, msg);
    z_printf("*** %s\n", msg.c_str());
    return false;
  }
  memcpy(buf, text, (size_t)len);
  buf[len] = 0;
  return true;
}

// A target word split into its object and its command or signal name.
struct Target {
  char buf[WordBufferSize];
  const char* objPath = nullptr;  // null when the word names no object
  const char* name = nullptr;     // null when the word has no command name
  bool objCmdWord = false;        // the word holds a separating dot
  zObject* obj = nullptr;         // the resolved target, null when missing
};

// Splits the target word at the first dot that is not followed by '.' or
// '/' and resolves the target object. False (with the interpreter result
// set) when the word is too long, the object is missing or there is no name.
bool SplitTarget(Tcl_Interp* interp, Tcl_Obj* word, Target& t) {
  if (!CopyWord(interp, word, t.buf)) return false;
  char* dot = nullptr;
  for (char* p = t.buf; *p; p++) {
    if (*p == '.' && p[1] != '.' && p[1] != '/') {
      dot = p;
      break;
    }
  }
  if (dot) {
    t.objCmdWord = true;
    *dot = 0;
    t.objPath = (dot == t.buf) ? nullptr : t.buf;
    t.name = dot + 1;
  } else {
    t.name = t.buf;
  }
  if (t.name && !t.name[0]) t.name = nullptr;

  zKernelServer* ks = zKernelServer::ks;
  z_assert(ks);
  if (t.objPath) {
    t.obj = ks->Lookup(t.objPath);
  } else {
    t.obj = zScriptServer::GetCurrentTargetObject();
    if (!t.obj) t.obj = ks->GetCwd();
  }
  if (!t.obj) {
    SetResult(interp, zFormatString("Object '%s' does not exist.", t.objPath ? t.objPath : ""));
    return false;
  }
  if (!t.name) {
    SetStaticResult(interp, "No command.");
    return false;
  }
  return true;
}

// Outcome of handing a command to the signal server.
enum class PostResult { Queued, NoServer, QueueFull };

// Queues `cmd` for `obj` after `delay` seconds; the queue owns it when queued.
PostResult QueueCmd(double delay, zObject* obj, zCmd* cmd) {
  zSignalServer* signalServer = zSignalServer::Instance();
  if (!signalServer) return PostResult::NoServer;
  return signalServer->PostCmd(delay, obj, cmd) ? PostResult::Queued : PostResult::QueueFull;
}

// A Tcl value for one argument; null for a Void argument.
Tcl_Obj* ArgToObj(Tcl_Interp* interp, zArg* arg, const char* unsupported) {
  switch (arg->GetType()) {
    case zArg::Void:
      return nullptr;
    case zArg::Int:
      return Tcl_NewIntObj(arg->GetI());
    case zArg::Float: {
      // The float's shortest decimal form, so 0.1f reads back as 0.1.
      char buf[32];
      const std::to_chars_result r = std::to_chars(buf, buf + sizeof(buf) - 1, arg->GetF());
      *r.ptr = 0;
      return Tcl_NewDoubleObj(strtod(buf, nullptr));
    }
    case zArg::String: {
      const char* s = arg->GetS();
      return Tcl_NewStringObj(s ? s : ":null:", -1);
    }
    case zArg::Bool:
      return Tcl_NewStringObj(arg->GetB() ? "true" : "false", -1);
    case zArg::Object: {
      zObject* o = arg->GetO();
      if (!o) return Tcl_NewStringObj("null", -1);
      const std::string label = ObjectLabel(o);
      return Tcl_NewStringObj(label.c_str(), (int)label.size());
    }
    case zArg::List:
      return zTclServer::_putOutListArg(interp, arg);
    default:
      z_input_error("%s", unsupported);
  }
}

// The server that registered the commands.
zTclServer* ServerOf(ClientData clientData) {
  return static_cast<zTclServer*>(clientData);
}

// ---------------------------------------------------------------------------
// The commands.

// "new class path": creates the object; result its full path.
int NewCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc != 3) {
    SetStaticResult(interp, "Syntax is 'name = new class name'");
    return TCL_ERROR;
  }
  zRoot* obj = zKernelServer::ks->NewNoFail(Tcl_GetString(objv[1]), Tcl_GetString(objv[2]));
  if (!obj) {
    Tcl_ResetResult(interp);
    return TCL_ERROR;
  }
  SetResult(interp, obj->GetFullName().Get());
  return TCL_OK;
}

// True when `obj` is `server` or one of its ancestors.
bool HoldsServer(zRoot* obj, zTclServer* server) {
  for (zRoot* r = server; r; r = r->GetParent()) {
    if (r == obj) return true;
  }
  return false;
}

// "delete path": releases one reference of the object.
int DeleteCmd(ClientData clientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc != 2) {
    SetStaticResult(interp, "Syntax is 'delete name'");
    return TCL_ERROR;
  }
  const char* path = Tcl_GetString(objv[1]);
  zKernelServer* ks = zKernelServer::ks;
  zRoot* obj = ks->Lookup(path);
  if (!obj) {
    SetResult(interp, zFormatString("Object '%s' does not exist.", path));
    return TCL_ERROR;
  }
  // The root and the objects that hold this interpreter cannot die under a
  // running script: the kernel and the evaluation in progress depend on them.
  if (obj == ks->GetRoot() || (obj->GetRefCount() <= 1 && HoldsServer(obj, ServerOf(clientData)))) {
    const std::string msg = zFormatString("Object '%s' cannot be deleted.", path);
    SetResult(interp, msg);
    z_printf("*** %s\n", msg.c_str());
    return TCL_ERROR;
  }
  obj->Release();
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// "sel path": makes the object the current working object; result its full path.
int SelCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc != 2) {
    SetStaticResult(interp, "Syntax is 'name = sel name'");
    return TCL_ERROR;
  }
  const char* path = Tcl_GetString(objv[1]);
  zKernelServer* ks = zKernelServer::ks;
  zRoot* obj = ks->Lookup(path);
  if (!obj) {
    SetResult(interp, zFormatString("Object '%s' does not exist.", path));
    return TCL_ERROR;
  }
  ks->SetCwd(obj);
  SetResult(interp, obj->GetFullName().Get());
  return TCL_OK;
}

// "psel": result the full path of the current working object.
int PselCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const[]) {
  if (objc != 1) {
    SetStaticResult(interp, "Syntax is 'name = psel'");
    return TCL_ERROR;
  }
  SetResult(interp, zKernelServer::ks->GetCwd()->GetFullName().Get());
  return TCL_OK;
}

// "dir": result the names of the current working object's children, each followed by a blank.
int DirCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const[]) {
  if (objc != 1) {
    SetStaticResult(interp, "Syntax is 'dir'");
    return TCL_ERROR;
  }
  std::string names;
  for (zRoot* c = zKernelServer::ks->GetCwd()->GetHead(); c; c = c->GetSucc()) {
    names += c->GetName();
    names += ' ';
  }
  SetResult(interp, names);
  return TCL_OK;
}

// "get file": loads an object file; result the new object's full path.
int GetCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc != 2) {
    SetStaticResult(interp, "Syntax is 'name = get filename'");
    return TCL_ERROR;
  }
  const char* file = Tcl_GetString(objv[1]);
  zObject* obj = zKernelServer::ks->Load(file);
  if (!obj) {
    SetResult(interp, zFormatString("Could not load object '%s'", file));
    return TCL_ERROR;
  }
  if (!obj->IsA("zroot")) {
    // Nothing outside holds the loaded object: give it back rather than leak it.
    obj->Release();
    SetResult(interp, zFormatString("Could not load object '%s', not an zRoot", file));
    return TCL_ERROR;
  }
  SetResult(interp, static_cast<zRoot*>(obj)->GetFullName().Get());
  return TCL_OK;
}

// "exists path": result "1" when the path resolves, else "0".
int ExistsCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc != 2) {
    SetStaticResult(interp, "Syntax is 'exists name'");
    return TCL_ERROR;
  }
  SetStaticResult(interp, zKernelServer::ks->Lookup(Tcl_GetString(objv[1])) ? "1" : "0");
  return TCL_OK;
}

// Writes the text (and a line feed unless `newline` is false) to the Tcl
// channel `chan` named `name`, opened by the script with `mode`; false with
// Tcl's error as the result.
bool PutsToChannel(Tcl_Interp* interp, Tcl_Channel chan, const char* name, int mode, Tcl_Obj* text, bool newline) {
  if (!(mode & TCL_WRITABLE)) {
    SetResult(interp, std::string("channel \"") + name + "\" wasn't opened for writing");
    return false;
  }
  if (Tcl_WriteObj(chan, text) < 0 || (newline && Tcl_WriteChars(chan, "\n", 1) < 0)) {
    SetResult(interp, std::string("error writing \"") + name + "\": " + Tcl_PosixError(interp));
    return false;
  }
  Tcl_ResetResult(interp);
  return true;
}

// "puts ?-nonewline? ?word? text". The text goes unchanged (a percent sign
// included) where the engine sends its output, the kernel's log handler, and
// the result is the text, so that a remote console or a caller of Run gets it
// back; the words before the text are passed over (the standard channels
// stdin, stdout and stderr, or anything else). Only a word that names a Tcl
// channel the script opened sends the text there instead, as Tcl's own puts would,
// with an empty result. A console that echoes results asks the server
// whether the result is the text just printed (GetResultPrinted).
int PutsCmd(ClientData clientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc < 2) {
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  bool newline = true;
  const char* channel = nullptr;
  for (int k = 1; k < objc - 1; k++) {
    const char* word = Tcl_GetString(objv[k]);
    if (strcmp(word, "-nonewline") == 0) {
      newline = false;
    } else if (!channel) {
      channel = word;
    }
  }
  Tcl_Obj* text = objv[objc - 1];
  const bool standard = channel && (strcmp(channel, "stdout") == 0 || strcmp(channel, "stderr") == 0 ||
                                    strcmp(channel, "stdin") == 0);
  if (channel && !standard) {
    int mode = 0;
    if (Tcl_Channel chan = Tcl_GetChannel(interp, channel, &mode)) {
      return PutsToChannel(interp, chan, channel, mode, text, newline) ? TCL_OK : TCL_ERROR;
    }
    // No channel of that name: a word puts passes over.
    Tcl_ResetResult(interp);
  }
  zKernelServer::ks->Print(newline ? "%s\n" : "%s", Tcl_GetString(text));
  Tcl_SetObjResult(interp, text);
  if (zTclServer* server = ServerOf(clientData)) server->NotePrintedResult(text);
  return TCL_OK;
}

// "exit": asks the script server to end the frame loop.
int ExitCmd(ClientData clientData, Tcl_Interp* interp, int objc, Tcl_Obj* const[]) {
  if (objc != 1) {
    SetStaticResult(interp, "Syntax is 'exit'");
    return TCL_ERROR;
  }
  zTclServer* server = ServerOf(clientData);
  if (server) server->SetQuitRequested(true);
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// Tcl's library defines some of its procedures on first use: its own unknown
// handler asks "auto_load" to source them from the library's index. A bare
// word that names no engine command gets the same chance here; when
// auto_load defines the command, the original words are run in the caller's
// frame and their code is stored in `code`. False when nothing was loaded.
bool AutoLoad(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], int& code) {
  // Names whose loading is under way: a name that reaches us again while
  // its own auto_load runs is not loaded a second time.
  static std::vector<std::string> pending;
  Tcl_CmdInfo info;
  if (!Tcl_GetCommandInfo(interp, "auto_load", &info)) return false;
  const std::string name = Tcl_GetString(objv[1]);
  for (const std::string& p : pending) {
    if (p == name) return false;
  }
  Tcl_Obj* words[3] = {Tcl_NewStringObj("auto_load", -1), objv[1],
                       Tcl_NewStringObj(Tcl_GetCurrentNamespace(interp)->fullName, -1)};
  for (Tcl_Obj* w : words) Tcl_IncrRefCount(w);
  pending.push_back(name);
  int loaded = 0;
  const bool ok = Tcl_EvalObjv(interp, 3, words, TCL_EVAL_GLOBAL) == TCL_OK &&
                  Tcl_GetBooleanFromObj(nullptr, Tcl_GetObjResult(interp), &loaded) == TCL_OK &&
                  loaded;
  pending.pop_back();
  for (Tcl_Obj* w : words) Tcl_DecrRefCount(w);
  if (!ok) return false;
  Tcl_ResetResult(interp);
  code = Tcl_EvalObjv(interp, objc - 1, objv + 1, 0);
  return true;
}

// A command of `proto` whose inputs are the words `args`; null when they do
// not fit (the error names the object, `what` and the name). The caller hands
// the command back with proto->RelCmd unless a queue took it.
zCmd* NewFilledCmd(Tcl_Interp* interp, zCmdProto* proto, zObject* obj, const char* name, const char* what,
                   int argc, Tcl_Obj* const args[]) {
  zCmd* cmd = proto->NewCmd();
  z_assert(cmd);
  if (!zTclServer::_getInArg(interp, cmd, argc, args)) {
    const std::string fmt = std::string("Broken input args, object '%s', ") + what + " '%s'";
    ObjectError(interp, fmt.c_str(), obj, name);
    proto->RelCmd(cmd);
    return nullptr;
  }
  return cmd;
}

// Runs a command of `proto` on `obj` with the words `args` as its inputs; its
// outputs become the result. The dispatch may delete the object: nothing
// touches it afterwards.
int DispatchNow(Tcl_Interp* interp, zCmdProto* proto, zObject* obj, const char* name, const char* what, int argc,
                Tcl_Obj* const args[]) {
  zCmd* cmd = NewFilledCmd(interp, proto, obj, name, what, argc, args);
  if (!cmd) return TCL_ERROR;
  obj->Dispatch(cmd);
  zTclServer::_putOutArgs(interp, cmd);
  proto->RelCmd(cmd);
  return TCL_OK;
}

// ---------------------------------------------------------------------------
// Resolved words.
//
// Tcl hands every word it does not know to "unknown", which repeats Tcl's own
// lookup, builds a new argument list and adds a call level. So the first time
// an `object.command` word resolves, "unknown" makes the word a Tcl command of
// its own (in the global namespace) that holds the object, the command and the
// kernel's epoch (zObject::GetEpoch: it changes whenever an object is created,
// deleted, renamed or moved, or a class's commands change). Later calls of the
// word run that command directly and dispatch without looking anything up,
// as long as the epoch is the same and, for a word relative to the working
// object or naming the current target object, that object is the same.
// Otherwise the word resolves again exactly as "unknown" resolves it (the same
// results and error texts); a word that no longer resolves drops its command.
//
// What a Tcl user sees: the words used so far are commands, so `info
// commands` lists them; a proc or command the user makes under the same name
// replaces the word's command (the user's wins), and renaming or deleting the
// word's command only drops it (the word resolves through "unknown" again the
// next time). At most MaxWords words are kept; the oldest goes first, so
// computed words in a loop do not grow the interpreter without bound. A user
// who renames or replaces "unknown" sees every word again: the words are
// dropped and no new ones are made in that interpreter.

struct WordCache;

// One resolved word.
struct ResolvedWord {
  enum class Base { Root, Cwd, TargetOrCwd };
  WordCache* cache = nullptr;
  Tcl_Command token = nullptr;  // null once the command is gone
  std::list<ResolvedWord*>::iterator pos;
  uint64_t epoch = 0;
  Base base = Base::Root;
  zObject* baseObj = nullptr;  // the working object (Cwd) or the target object or working object (TargetOrCwd)
  zObject* obj = nullptr;
  zCmdProto* proto = nullptr;
  std::string name;  // the command name part of the word
  std::string word;  // the word itself (its command may have been renamed)
  int running = 0;   // dispatches of this word under way; the word is freed after the last
};

// The resolved words of one interpreter.
struct WordCache {
  static const size_t MaxWords = 1024;
  zTclServer* server = nullptr;
  std::list<ResolvedWord*> words;  // oldest first
  bool enabled = true;             // false once the user renamed or replaced "unknown"
};

const char* const kWordCacheKey = "zolvan::resolvedwords";

// The object a word without an object path names: the current target object, else the working object.
zObject* TargetOrCwd() {
  zObject* obj = zScriptServer::GetCurrentTargetObject();
  return obj ? obj : zKernelServer::ks->GetCwd();
}

// True while `w` still means what it meant when it was resolved.
bool StillResolved(const ResolvedWord* w) {
  if (w->epoch != zObject::GetEpoch()) return false;
  switch (w->base) {
    case ResolvedWord::Base::Root: return true;
    case ResolvedWord::Base::Cwd: return w->baseObj == zKernelServer::ks->GetCwd();
    case ResolvedWord::Base::TargetOrCwd: return w->baseObj == TargetOrCwd();
  }
  return false;
}

// Tcl deletes a word's command (the word dropped or evicted, a user's proc or rename, the interpreter going).
void ResolvedWordDeleted(ClientData clientData) {
  ResolvedWord* w = static_cast<ResolvedWord*>(clientData);
  w->token = nullptr;
  w->cache->words.erase(w->pos);
  if (w->running == 0) delete w;
}

// Drops every resolved word of `cache`.
void DropWords(Tcl_Interp* interp, WordCache* cache) {
  while (!cache->words.empty()) Tcl_DeleteCommandFromToken(interp, cache->words.front()->token);
}

int ResolveAndDispatch(Tcl_Interp* interp, WordCache* cache, int objc, Tcl_Obj* const objv[]);

// A resolved word's command: dispatches at once while the word still resolves the same way.
int ResolvedWordCmd(ClientData clientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  ResolvedWord* w = static_cast<ResolvedWord*>(clientData);
  if (!StillResolved(w)) {
    // Resolve the word again from the start; its command makes way for a new one.
    WordCache* cache = w->cache;
    std::vector<Tcl_Obj*> words(objv, objv + objc);
    words[0] = Tcl_NewStringObj(w->word.c_str(), int(w->word.size()));
    Tcl_IncrRefCount(words[0]);
    Tcl_DeleteCommandFromToken(interp, w->token);
    const int code = ResolveAndDispatch(interp, cache, objc, words.data());
    Tcl_DecrRefCount(words[0]);
    return code;
  }
  // The dispatch may delete this command (and so the word) or the object.
  w->running++;
  const int code = DispatchNow(interp, w->proto, w->obj, w->name.c_str(), "command", objc - 1, objv + 1);
  if (--w->running == 0 && !w->token) delete w;
  return code;
}

// Makes `word` (resolved to `t` and `proto`) a command of its own, when it may be one.
void RememberWord(Tcl_Interp* interp, WordCache* cache, Tcl_Obj* word, const Target& t, zCmdProto* proto) {
  if (!cache || !cache->enabled || !t.objCmdWord) return;
  const char* text = Tcl_GetString(word);
  // A qualified name would land in another namespace.
  if (strstr(text, "::")) return;
  if (cache->words.size() >= WordCache::MaxWords) {
    Tcl_DeleteCommandFromToken(interp, cache->words.front()->token);
  }
  ResolvedWord* w = new ResolvedWord;
  w->cache = cache;
  w->epoch = zObject::GetEpoch();
  if (!t.objPath) {
    w->base = ResolvedWord::Base::TargetOrCwd;
    w->baseObj = TargetOrCwd();
  } else if (zKernelServer::ks->IsAbsPath(t.objPath)) {
    w->base = ResolvedWord::Base::Root;
  } else {
    w->base = ResolvedWord::Base::Cwd;
    w->baseObj = zKernelServer::ks->GetCwd();
  }
  w->obj = t.obj;
  w->proto = proto;
  w->name = t.name;
  w->word = text;
  cache->words.push_back(w);
  w->pos = std::prev(cache->words.end());
  const std::string global = std::string("::") + text;
  w->token = Tcl_CreateObjCommand(interp, global.c_str(), ResolvedWordCmd, w, ResolvedWordDeleted);
}

// What "unknown" does with a word (objv[0]) and its arguments.
int ResolveAndDispatch(Tcl_Interp* interp, WordCache* cache, int objc, Tcl_Obj* const objv[]) {
  Target t;
  if (!SplitTarget(interp, objv[0], t)) return TCL_ERROR;
  zCmdProto* proto = t.obj->GetClass()->FindCmdByName(t.name);
  if (!proto) {
    if (t.objCmdWord) {
      ObjectError(interp, "Object '%s' doesn't accept command '%s'", t.obj, t.name);
      return TCL_ERROR;
    }
    return TCL_CONTINUE;  // a bare word: the caller tries Tcl's library
  }
  RememberWord(interp, cache, objv[0], t, proto);
  return DispatchNow(interp, proto, t.obj, t.name, "command", objc - 1, objv + 1);
}

// A rename or deletion of the engine's "unknown": the user's own handler sees every word from now on.
void UnknownTraced(ClientData clientData, Tcl_Interp* interp, const char*, const char* newName, int flags) {
  WordCache* cache = static_cast<WordCache*>(clientData);
  cache->enabled = false;
  DropWords(interp, cache);
  // The trace would follow the command under its new name; this was its only job.
  if ((flags & TCL_TRACE_RENAME) && newName && newName[0]) {
    Tcl_UntraceCommand(interp, newName, TCL_TRACE_RENAME | TCL_TRACE_DELETE, UnknownTraced, clientData);
  }
}

// "unknown object.command args...": dispatches an engine command on an object.
int UnknownCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc < 2) {
    SetStaticResult(interp, "Syntax is 'unknown object.command ?args?'");
    return TCL_ERROR;
  }
  WordCache* cache = static_cast<WordCache*>(Tcl_GetAssocData(interp, kWordCacheKey, nullptr));
  const int code = ResolveAndDispatch(interp, cache, objc - 1, objv + 1);
  if (code != TCL_CONTINUE) return code;
  int loaded = TCL_ERROR;
  if (AutoLoad(interp, objc, objv, loaded)) return loaded;
  SetResult(interp, zFormatString("unknown command '%s'", Tcl_GetString(objv[1])));
  return TCL_ERROR;
}

// "emit object.signal args...": emits a signal of an object, running its bindings.
int EmitCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc < 2) {
    SetStaticResult(interp, "Syntax is 'emit object.signal ?args?'");
    return TCL_ERROR;
  }
  Target t;
  if (!SplitTarget(interp, objv[1], t)) return TCL_ERROR;
  zSignal* signal = zSignal::Find(t.obj, t.name);
  if (!signal) {
    ObjectError(interp, "Object '%s' doesn't accept signal '%s'", t.obj, t.name);
    return TCL_ERROR;
  }
  return DispatchNow(interp, signal, t.obj, t.name, "signal", objc - 2, objv + 2);
}

// "post time object.command args...": queues a signal or command in the signal server.
int PostCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc < 3) {
    SetStaticResult(interp, "Syntax is 'post time object.command ?args?'");
    return TCL_ERROR;
  }
  char timeBuf[WordBufferSize];
  if (!CopyWord(interp, objv[1], timeBuf)) return TCL_ERROR;
  const double delay = strtod(timeBuf, nullptr);
  if (!std::isfinite(delay)) {
    SetResult(interp, zFormatString("Bad delay '%s'", timeBuf));
    return TCL_ERROR;
  }
  Target t;
  if (!SplitTarget(interp, objv[2], t)) return TCL_ERROR;
  zCmdProto* proto = zSignal::Find(t.obj, t.name);
  if (!proto) proto = t.obj->GetClass()->FindCmdByName(t.name);
  if (!proto) {
    ObjectError(interp, "Object '%s' doesn't accept signal '%s'", t.obj, t.name);
    return TCL_ERROR;
  }
  zCmd* cmd = NewFilledCmd(interp, proto, t.obj, t.name, "command/signal", objc - 3, objv + 3);
  if (!cmd) return TCL_ERROR;
  const PostResult posted = QueueCmd(delay, t.obj, cmd);
  if (posted != PostResult::Queued) {
    ObjectError(interp,
                posted == PostResult::NoServer
                    ? "Signal server not available, object '%s', command/signal '%s'"
                    : "Post error, object '%s', command/signal '%s'",
                t.obj, t.name);
    proto->RelCmd(cmd);
    return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// The engine commands in registration order.
struct EngineCommand {
  const char* name;
  Tcl_ObjCmdProc* proc;
};
const EngineCommand engineCommands[] = {
    {"puts", PutsCmd}, {"unknown", UnknownCmd}, {"new", NewCmd},       {"delete", DeleteCmd},
    {"sel", SelCmd},   {"psel", PselCmd},       {"get", GetCmd},       {"exit", ExitCmd},
    {"dir", DirCmd},   {"exists", ExistsCmd},   {"emit", EmitCmd},     {"post", PostCmd},
};

}  // namespace

void zTclServer::NoteLoggedError(Tcl_Interp* interp, const std::string& text) {
  WordCache* cache = static_cast<WordCache*>(Tcl_GetAssocData(interp, kWordCacheKey, nullptr));
  if (cache && cache->server) cache->server->loggedError = text;
}

void zTclRegisterEngineCommands(Tcl_Interp* interp, zTclServer* server) {
  z_assert(interp);
  for (const EngineCommand& c : engineCommands) {
    Tcl_CreateObjCommand(interp, c.name, c.proc, static_cast<ClientData>(server), nullptr);
  }
  WordCache* cache = new WordCache;
  cache->server = server;
  Tcl_SetAssocData(interp, kWordCacheKey, nullptr, cache);
  Tcl_TraceCommand(interp, "::unknown", TCL_TRACE_RENAME | TCL_TRACE_DELETE, UnknownTraced, cache);
}

void zTclUnregisterEngineCommands(Tcl_Interp* interp) {
  z_assert(interp);
  WordCache* cache = static_cast<WordCache*>(Tcl_GetAssocData(interp, kWordCacheKey, nullptr));
  if (cache) {
    // A trace that fired is gone already.
    if (cache->enabled) {
      Tcl_UntraceCommand(interp, "::unknown", TCL_TRACE_RENAME | TCL_TRACE_DELETE, UnknownTraced, cache);
    }
    DropWords(interp, cache);
    Tcl_DeleteAssocData(interp, kWordCacheKey);
    delete cache;
  }
  for (const EngineCommand& c : engineCommands) Tcl_DeleteCommand(interp, c.name);
}

// ---------------------------------------------------------------------------
// Argument conversion.

bool zTclServer::_getInArg(Tcl_Interp* interp, zCmd* cmd, int objc, Tcl_Obj* const objv[]) {
  z_assert(interp && cmd);
  const int numIn = cmd->GetNumInArgs();
  if (objc != numIn) return false;
  cmd->Rewind();
  for (int k = 0; k < numIn; k++) {
    zArg* arg = cmd->In();
    Tcl_Obj* word = objv[k];
    switch (arg->GetType()) {
      case zArg::Int: {
        int v = 0;
        if (Tcl_GetIntFromObj(interp, word, &v) != TCL_OK) return false;
        arg->SetI(v);
        break;
      }
      case zArg::Float: {
        double v = 0.0;
        if (Tcl_GetDoubleFromObj(interp, word, &v) != TCL_OK) return false;
        // A finite value beyond the float range has no float form.
        if (std::isfinite(v) && std::fabs(v) > (double)std::numeric_limits<float>::max()) {
          z_printf("'%s' is out of float range!\n", Tcl_GetString(word));
          return false;
        }
        arg->SetF((float)v);
        break;
      }
      case zArg::String: {
        const char* s = Tcl_GetString(word);
        arg->SetS(strcmp(s, ":null:") == 0 ? nullptr : s);
        break;
      }
      case zArg::Bool: {
        int v = 0;
        if (Tcl_GetBooleanFromObj(interp, word, &v) != TCL_OK) return false;
        arg->SetB(v != 0);
        break;
      }
      case zArg::Object: {
        const char* path = Tcl_GetString(word);
        if (strcmp(path, "null") == 0) {
          arg->SetO(nullptr);
        } else {
          zRoot* obj = zKernelServer::ks->Lookup(path);
          if (!obj) {
            z_printf("could not lookup '%s' as object!\n", path);
            return false;
          }
          arg->SetO(obj);
        }
        break;
      }
      case zArg::List:
        z_printf("List values aren't acceptable in arguments.\n");
        return false;
      case zArg::Void:
        return false;
      default:
        z_input_error("zTclServer::_getInArg(): unsupported data type!");
    }
  }
  return true;
}

void zTclServer::_putOutArgs(Tcl_Interp* interp, zCmd* cmd) {
  z_assert(interp && cmd);
  Tcl_ResetResult(interp);
  cmd->Rewind();
  const int numOut = cmd->GetNumOutArgs();
  const char* unsupported = "zTclServer::_putOutArgs(): unsupported data type!";
  if (numOut == 1) {
    Tcl_Obj* v = ArgToObj(interp, cmd->Out(), unsupported);
    if (v) Tcl_SetObjResult(interp, v);
  } else {
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (int k = 0; k < numOut; k++) {
      Tcl_Obj* v = ArgToObj(interp, cmd->Out(), unsupported);
      Tcl_ListObjAppendElement(interp, list, v ? v : Tcl_NewObj());
    }
    Tcl_SetObjResult(interp, list);
  }
  cmd->Rewind();
}

Tcl_Obj* zTclServer::_putOutListArg(Tcl_Interp* interp, zArg* listArg) {
  z_assert(zArg::List == listArg->GetType());
  zArg* elements = nullptr;
  const int count = listArg->GetL(elements);
  Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
  for (int k = 0; k < count; k++) {
    Tcl_Obj* v = ArgToObj(interp, &elements[k], "zTclServer _putOutListArg(): unsupported argument type!");
    if (v) Tcl_ListObjAppendElement(interp, list, v);
  }
  return list;
}
