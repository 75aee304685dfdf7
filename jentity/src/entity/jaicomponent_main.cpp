// The AI component: state groups made from script files, run per entity.
#include "entity/jaicomponent.h"

#include <tcl.h>

#include <set>
#include <string>
#include <vector>

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "script/ztclserver.h"

Z_IMPLEMENT_CLASS(jAIComponent, jaicomponent, "jcomponent")

namespace {

// The names of the procedures AI states defined in an interpreter, kept with it.
const char* const kStateNamesKey = "jAIComponent::stateNames";

// Tcl calls this when the interpreter is deleted, freeing the set that StateNames created.
void FreeStateNames(ClientData data, Tcl_Interp*) { delete static_cast<std::set<std::string>*>(data); }

// The set is created on first use, once per interpreter, so every component on that interpreter
// shares it.
std::set<std::string>* StateNames(Tcl_Interp* interp) {
  auto* names = static_cast<std::set<std::string>*>(Tcl_GetAssocData(interp, kStateNamesKey, nullptr));
  if (!names) {
    names = new std::set<std::string>;
    Tcl_SetAssocData(interp, kStateNamesKey, FreeStateNames, names);
  }
  return names;
}

// The words as one properly quoted Tcl command line.
zString MergeWords(std::initializer_list<const char*> words) {
  // Tcl_Merge quotes each word so that paths with spaces stay single arguments. Its buffer is
  // copied into the zString and then freed with Tcl_Free.
  std::vector<const char*> argv(words);
  char* merged = Tcl_Merge((int)argv.size(), argv.data());
  zString out(merged);
  Tcl_Free(merged);
  return out;
}

}  // namespace

jAIComponent::jAIComponent() : groupVarHandle(-1), priority(0) {}

jAIComponent::~jAIComponent() {
  // Releases the groups, their states and the Tcl objects they hold; the procedures stay defined
  // in the interpreter.
  while (zNode* n = this->groups.RemHead()) {
    jAIGroup* g = static_cast<jAIGroup*>(n->GetPtr());
    for (jAIState* s = g->firstState; s;) {
      jAIState* next = s->next;
      if (s->procWord) Tcl_DecrRefCount(s->procWord);
      delete s;
      s = next;
    }
    delete g;
  }
  if (this->pathWord) Tcl_DecrRefCount(this->pathWord);
}

// 8 is the type bit that jAIServer filters entities and components by.
int jAIComponent::GetType() { return 8; }

void jAIComponent::Init() {
  jComponent::Init();
  // This is the default group variable; SetGroupVar can replace it later.
  this->groupVarHandle = this->parentManager->GetVarHandleByName("aiCurGroup");
}

// Only an extension is cut: a dot followed by at least one character. For example,
// "ai/states/idle.tcl" becomes "ai/states/idle" and then "aistatesidle". For "foo.", the dot is
// kept by the cut and then removed by the filter, giving "foo".
zString jAIComponent::ProcNameFromFile(const char* funcFile) {
  std::string text = funcFile;
  const size_t dot = text.rfind('.');
  if (dot != std::string::npos && dot + 1 < text.size()) text.erase(dot);
  std::string name;
  for (char c : text) {
    if (c != ' ' && c != '.' && c != ':' && c != '/') name += c;
  }
  return zString(name.c_str());
}

jAIGroup* jAIComponent::FindGroup(int handle) const {
  for (zNode* n = this->groups.GetHead(); n; n = n->GetSucc()) {
    jAIGroup* g = static_cast<jAIGroup*>(n->GetPtr());
    if (g->groupHandle == handle) return g;
  }
  return nullptr;
}

bool jAIComponent::AddState(const char* funcFile, const char* groupName) {
  z_assert(funcFile);
  z_assert(groupName);
  const zString procName = ProcNameFromFile(funcFile);
  if (procName.IsEmpty()) {
    z_printf("jAIComponent::AddState() - Error: script file '%s' gives an empty procedure name.  Call failed.\n", funcFile);
    return false;
  }
  zTclServer* tcl = this->parentManager->refScriptServer.isvalid()
                        ? dynamic_cast<zTclServer*>(this->parentManager->refScriptServer.get())
                        : nullptr;
  if (!tcl) {
    z_printf("jAIComponent::AddState() - Error: no Tcl script server at /sys/servers/script.  Call failed.\n");
    return false;
  }
  Tcl_Interp* interp = tcl->GetInterp();
  std::set<std::string>* names = StateNames(interp);
  Tcl_CmdInfo info;
  // A command that exists but was not made by AddState is refused. A name that AddState defined
  // before may be redefined, and the new body then serves every component that uses that name.
  if (Tcl_GetCommandInfo(interp, procName.Get(), &info) && !names->count(procName.Get())) {
    z_printf("jAIComponent::AddState() - Error: '%s' would replace the command '%s'.  Call failed.\n", funcFile, procName.Get());
    return false;
  }
  zFile* file = this->parentManager->refFileServer.isvalid() ? this->parentManager->refFileServer->NewFileObject() : nullptr;
  if (!file || !file->Open(funcFile, "rb")) {
    if (file) file->Release();
    z_printf("jAIComponent::AddState() - Error: script file '%s' could not be opened.  Call failed.\n", funcFile);
    return false;
  }
  // A short read shrinks the body to the bytes actually read; a size of 0 or less gives an empty
  // body.
  const int size = file->GetSize();
  std::string body((size_t)(size > 0 ? size : 0), '\0');
  const int got = size > 0 ? file->Read(body.data(), size) : 0;
  body.resize((size_t)(got > 0 ? got : 0));
  file->Close();
  file->Release();
  for (char& c : body) {
    // NUL bytes in the file become command separators in the procedure body.
    if (c == '\0') c = ';';
  }
  // proc <name> {component} <body>, as a list: the file text stays one word.
  Tcl_Obj* words[4] = {Tcl_NewStringObj("proc", -1), Tcl_NewStringObj(procName.Get(), -1),
                       Tcl_NewStringObj("component", -1), Tcl_NewStringObj(body.data(), (int)body.size())};
  // Building the definition as a list keeps the file text as one word, whatever braces or quotes
  // it contains.
  Tcl_Obj* def = Tcl_NewListObj(4, words);
  Tcl_IncrRefCount(def);
  const int code = Tcl_EvalObjEx(interp, def, TCL_EVAL_GLOBAL);
  Tcl_DecrRefCount(def);
  // A failed definition is only logged; the name is still recorded and the state is still added.
  if (code != TCL_OK) z_printf("jAIComponent::AddState(): defining '%s' failed: %s\n", procName.Get(), Tcl_GetStringResult(interp));
  names->insert(procName.Get());

  jAIState* state = new jAIState;
  state->procName = procName;
  state->procWord = Tcl_NewStringObj(procName.Get(), -1);
  Tcl_IncrRefCount(state->procWord);
  // Group names map to variable handles, so the same name always finds the same group.
  const int h = this->parentManager->GetVarHandleByName(groupName);
  if (jAIGroup* g = this->FindGroup(h)) {
    // New states go to the end of the list, so they run in the order they were added.
    jAIState* last = g->firstState;
    while (last->next) last = last->next;
    last->next = state;
  } else {
    jAIGroup* group = new jAIGroup;
    group->node.SetPtr(group);
    group->firstState = state;
    group->groupHandle = h;
    this->groups.AddTail(&group->node);
  }
  return true;
}

void jAIComponent::SetGroupVar(const char* name) { this->groupVarHandle = this->parentManager->GetVarHandleByName(name); }

void jAIComponent::SetGroup(const char* name) {
  jEntity* e = this->GetTargetEntity();
  if (!e) return;
  // A null name stores 0.
  e->SetI(this->groupVarHandle, name ? this->parentManager->GetVarHandleByName(name) : 0);
}

int jAIComponent::GetNumGroups() const {
  int n = 0;
  for (zNode* node = this->groups.GetHead(); node; node = node->GetSucc()) n++;
  return n;
}

// Returns the state procedure names, separated by spaces; an unknown handle gives an empty string.
zString jAIComponent::GetGroupStates(int groupHandle) const {
  std::string out;
  if (jAIGroup* g = this->FindGroup(groupHandle)) {
    for (jAIState* s = g->firstState; s; s = s->next) {
      if (!out.empty()) out += ' ';
      out += s->procName.Get();
    }
  }
  return zString(out.c_str());
}

// Runs the states of the group whose handle the entity holds in groupVarHandle.
void jAIComponent::Process(float dt, int pass) {
  jComponent::Process(dt, pass);
  jEntity* entity = this->GetTargetEntity();
  int c = entity->GetI(this->groupVarHandle);
  jAIGroup* g = this->FindGroup(c);
  if (!g || !this->parentManager->refScriptServer.isvalid()) return;
  zScriptServer* ss = this->parentManager->refScriptServer.get();
  // Script errors are not fatal while the states run; the server's previous setting is restored at
  // the end.
  const bool failOnError = ss->GetFailOnError();
  ss->SetFailOnError(false);
  const zString path = this->GetFullName();
  zTclServer* tcl = dynamic_cast<zTclServer*>(ss);
  // The path object is built again only when the component's full name changes.
  if (tcl && (!this->pathWord || this->pathText != path)) {
    if (this->pathWord) Tcl_DecrRefCount(this->pathWord);
    this->pathWord = Tcl_NewStringObj(path.Get(), -1);
    Tcl_IncrRefCount(this->pathWord);
    this->pathText = path;
  }
  for (jAIState* s = g->firstState; s; s = s->next) {
    zString result;
    if (tcl) {
      Tcl_Obj* words[2] = {s->procWord, this->pathWord};
      // A Tcl server gets the prebuilt word objects; any other server gets one quoted command
      // line.
      tcl->RunWords(2, words, result);
    } else {
      ss->Run(MergeWords({s->procName.Get(), path.Get()}).Get(), result);
    }
    // The state may have deleted the entity or switched its group.
    jEntity* now = this->GetTargetEntity();
    if (!now) break;
    c = now->GetI(this->groupVarHandle);
    if (c != g->groupHandle) break;
  }
  ss->SetFailOnError(failOnError);
}
