// zTclServer: the Tcl interpreter of the engine and the text object writer.
#include "script/ztclserver.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/zcmd.h"
#include "kernel/zcmdproto.h"
#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "microtcl/tclzolvan.h"
#include "script/ztclcmds.h"

Z_IMPLEMENT_CLASS_NOCMDS(zTclServer, ztclserver, "zscriptserver")

namespace {

zTclServer::InterpHook g_newInterpHook = nullptr;

// Tcl learns where it runs once per process, before the first interpreter.
void FindExecutableOnce() {
  static bool done = false;
  if (!done) {
    Tcl_FindExecutable(nullptr);
    done = true;
  }
}

// Tcl loads its library procedures (parray, the package and module handlers,
// history, ...) from its "unknown" command, which the engine's "unknown"
// replaces. Each such procedure therefore gets a small stand-in that loads
// the real one on its first call and then hands over to it.
const char* const AutoLoadStubs = R"TCL(
auto_load_index
foreach __name [array names ::auto_index] {
    set __full [expr {[string match ::* $__name] ? $__name : "::$__name"}]
    if {[namespace which -command $__full] ne ""} continue
    namespace eval [namespace qualifiers $__full] {}
    proc $__full args [string map [list @N@ [list $__full]] {
        rename @N@ {}
        if {![::auto_load @N@]} { return -code error "could not auto-load @N@" }
        tailcall @N@ {*}$args
    }]
}
unset -nocomplain __name __full
)TCL";

// True when a bare word would not read back as the same single Tcl word.
bool NeedsQuoting(const char* s) {
  if (!s[0]) return true;
  for (const char* p = s; *p; p++) {
    switch (*p) {
      case ' ': case '\t': case '\n': case '\r': case '\v': case '\f':
      case '"': case '\\': case '$': case '[': case ']': case '{': case '}': case ';':
        return true;
      default:
        break;
    }
  }
  return false;
}

// Appends the text as a double-quoted Tcl word: backslash, double quote,
// dollar sign and square brackets are escaped so the text reads back
// unchanged; line breaks become \n and \r so every command keeps one line.
void AppendQuoted(zString& line, const char* s) {
  std::string out = "\"";
  for (const char* p = s; *p; p++) {
    if (*p == '\n') {
      out += "\\n";
      continue;
    }
    if (*p == '\r') {
      out += "\\r";
      continue;
    }
    if (*p == '\\' || *p == '"' || *p == '$' || *p == '[' || *p == ']') out += '\\';
    out += *p;
  }
  out += '"';
  line.Append(out.c_str());
}

// Appends a name or path: bare when that is safe, quoted otherwise.
void AppendWord(zString& line, const char* s) {
  if (NeedsQuoting(s)) {
    AppendQuoted(line, s);
  } else {
    line.Append(s);
  }
}

}  // namespace

zTclServer::zTclServer() : interp(nullptr), indentLevel(0) {
  FindExecutableOnce();
  this->interp = Tcl_CreateInterp();
  z_assert(this->interp);
  // The Tcl library gives clock, parray and the package machinery; the engine
  // works without it, so a missing library is only reported.
  if (Tcl_Init(this->interp) != TCL_OK) {
    z_printf("zTclServer: Tcl_Init() failed: %s\n", Tcl_GetStringResult(this->interp));
  } else if (Tcl_EvalEx(this->interp, AutoLoadStubs, -1, TCL_EVAL_GLOBAL) != TCL_OK) {
    z_printf("zTclServer: auto-load set-up failed: %s\n", Tcl_GetStringResult(this->interp));
  }
  Tcl_ResetResult(this->interp);
  // The engine's commands replace Tcl's "puts", "unknown" and "exit".
  zTclRegisterEngineCommands(this->interp, this);
  Tcl_CreateObjCommand(this->interp, "source", zTcl_SourceObjCmd, static_cast<zScriptServer*>(this),
                       nullptr);
  if (g_newInterpHook) g_newInterpHook(this->interp);
}

void zTclServer::SetNewInterpHook(InterpHook hook) { g_newInterpHook = hook; }

zTclServer::~zTclServer() {
  if (this->printedResult) Tcl_DecrRefCount(this->printedResult);
  this->printedResult = nullptr;
  Tcl_DeleteCommand(this->interp, "source");
  zTclUnregisterEngineCommands(this->interp);
  Tcl_DeleteInterp(this->interp);
  this->interp = nullptr;
}

bool zTclServer::ReportError(const zString& msg) {
  if (this->failOnError) z_input_error("%s", msg.Get());
  z_printf("%s", msg.Get());
  return false;
}

template <class Eval>
bool zTclServer::Evaluate(Eval eval, zString& result) {
  result.Delete();
  // A Run inside a command of an outer Run keeps the outer one's note.
  std::string outerLogged;
  outerLogged.swap(this->loggedError);
  Tcl_Obj* outerPrinted = this->printedResult;
  this->printedResult = nullptr;
  const int code = eval();
  // The result is what a "puts" printed when it is still that very object (asked before the string result is
  // read: reading it may replace the object).
  this->resultPrinted =
      code != TCL_ERROR && this->printedResult && Tcl_GetObjResult(this->interp) == this->printedResult;
  result = Tcl_GetStringResult(this->interp);
  if (this->printedResult) Tcl_DecrRefCount(this->printedResult);
  this->printedResult = outerPrinted;
  std::string logged;
  logged.swap(this->loggedError);
  this->loggedError.swap(outerLogged);
  if (code == TCL_ERROR) {
    zString msg;
    msg.Format("*** Tcl error '%s'\n", result.Get());
    // An error the failing engine command logged already is not logged twice.
    if (!this->failOnError && !logged.empty() && logged == result.Get()) return false;
    return this->ReportError(msg);
  }
  return true;
}

bool zTclServer::Run(const char* str, zString& result) {
  z_assert(str);
  return this->Evaluate([&] { return Tcl_EvalEx(this->interp, str, -1, TCL_EVAL_DIRECT); }, result);
}

bool zTclServer::RunWords(int objc, Tcl_Obj* const objv[], zString& result) {
  z_assert(objc > 0 && objv);
  return this->Evaluate([&] { return Tcl_EvalObjv(this->interp, objc, objv, 0); }, result);
}

void zTclServer::NotePrintedResult(Tcl_Obj* text) {
  Tcl_IncrRefCount(text);
  if (this->printedResult) Tcl_DecrRefCount(this->printedResult);
  this->printedResult = text;
}

bool zTclServer::RunFunction(const char* funcName, zString& result) {
  return this->Run(funcName, result);
}

bool zTclServer::RunScript(const char* fileName, zString& result) {
  z_assert(fileName);
  result.Delete();
  int code = zTcl_EvalFile(this->interp, fileName, this->failOnError);
  result = Tcl_GetStringResult(this->interp);
  if (code == TCL_ERROR) {
    zString msg;
    msg.Format("*** Tcl error '%s' in file %s line %d.\n", result.Get(), fileName,
               Tcl_GetErrorLine(this->interp));
    return this->ReportError(msg);
  }
  return true;
}

zString zTclServer::Prompt() {
  zString prompt = zKernelServer::Instance()->GetCwd()->GetFullName();
  prompt.Append("> ");
  return prompt;
}

void zTclServer::WriteIndent(zFile* file) {
  // One tab per nesting level; the depth has no fixed limit here.
  for (int i = 0; i < this->indentLevel; i++) file->PutS("\t");
}

zFile* zTclServer::WriteBegin(const char* fileName, zObject* obj) {
  z_assert(fileName);
  z_assert(obj);
  this->indentLevel = 0;
  zFileServer2* fileServer = zFileServer2::Instance();
  z_assert(fileServer);
  if (fileServer->FileExists(fileName)) fileServer->DeleteFile(fileName);

  zFile* file = fileServer->NewFileObject();
  z_assert(file);
  if (!file->Open(fileName, "w")) {
    z_printf("zTclServer::WriteBegin(): failed to open file '%s' for writing!\n", fileName);
    file->Release();
    return nullptr;
  }
  zString header;
  header.Format("# ---\n# $parser:ztclserver$ $class:%s$\n# ---\n", obj->GetClass()->GetName());
  file->PutS(header.Get());
  return file;
}

void zTclServer::WriteSelect(zFile* file, zRoot* obj, zRoot* owner) {
  this->indentLevel++;
  this->WriteIndent(file);
  zString line("sel ");
  AppendWord(line, owner->GetRelPath(obj).Get());
  line.Append("\n");
  file->PutS(line.Get());
}

bool zTclServer::WriteBeginNewObject(zFile* file, zRoot* obj, zRoot* owner) {
  z_assert2(file, "file");
  z_assert2(obj, "o");
  z_assert(owner);
  this->WriteIndent(file);
  zString line("new ");
  line.Append(obj->GetClass()->GetName());
  line.Append(" ");
  AppendWord(line, obj->GetName());
  line.Append("\n");
  file->PutS(line.Get());
  this->WriteSelect(file, obj, owner);
  return true;
}

bool zTclServer::WriteBeginNewObjectCmd(zFile* file, zRoot* obj, zRoot* owner, zCmd* cmd) {
  z_assert2(file, "file");
  z_assert2(obj, "o");
  z_assert(owner);
  this->WriteCmd(file, cmd);
  this->WriteSelect(file, obj, owner);
  return true;
}

bool zTclServer::WriteBeginSelObject(zFile* file, zRoot* obj, zRoot* owner) {
  z_assert2(file, "file");
  z_assert2(obj, "o");
  z_assert(owner);
  this->WriteSelect(file, obj, owner);
  return true;
}

bool zTclServer::WriteCmd(zFile* file, zCmd* cmd) {
  z_assert(file);
  z_assert(cmd);
  zCmdProto* proto = cmd->GetProto();
  z_assert(proto);
  const char* name = proto->GetName();
  z_assert(name);

  this->WriteIndent(file);
  zString line(".");
  line.Append(name);
  cmd->Rewind();
  int numInArgs = cmd->GetNumInArgs();
  char buf[64];
  for (int i = 0; i < numInArgs; i++) {
    zArg* arg = cmd->In();
    line.Append(" ");
    switch (arg->GetType()) {
      case zArg::Int:
        std::snprintf(buf, sizeof(buf), "%d", arg->GetI());
        line.Append(buf);
        break;
      case zArg::Float:
        std::snprintf(buf, sizeof(buf), "%.6f", arg->GetF());
        line.Append(buf);
        break;
      case zArg::String: {
        const char* s = arg->GetS();
        // A null string travels as the word the input conversion reads as null.
        if (s) {
          AppendQuoted(line, s);
        } else {
          line.Append(":null:");
        }
        break;
      }
      case zArg::Bool:
        line.Append(arg->GetB() ? "true" : "false");
        break;
      case zArg::Object: {
        zObject* o = arg->GetO();
        if (o && o->IsA("zroot")) {
          AppendWord(line, static_cast<zRoot*>(o)->GetFullName().Get());
        } else {
          line.Append("null");
        }
        break;
      }
      default:
        line.Append("???");
        break;
    }
  }
  line.Append("\n");
  return file->PutS(line.Get());
}

bool zTclServer::WriteEndObject(zFile* file, zRoot* obj, zRoot* owner) {
  z_assert2(file, "file");
  z_assert2(obj, "o");
  z_assert(owner);
  this->indentLevel--;
  this->WriteIndent(file);
  zString line("sel ");
  AppendWord(line, obj->GetRelPath(owner).Get());
  line.Append("\n");
  file->PutS(line.Get());
  return true;
}

bool zTclServer::WriteEnd(zFile* file) {
  z_assert(file);
  file->PutS("# ---\n# Eof\n");
  file->Close();
  file->Release();
  return this->indentLevel == 0;
}
