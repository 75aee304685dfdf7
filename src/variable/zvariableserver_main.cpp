// zVariableServer: variable handles by name and code, and the global variables.
#include "variable/zvariableserver.h"

#include "kernel/zkernelserver.h"

// Registers zVariableServer under the script name "zvariableserver" with "zroot" as its parent
// class.
Z_IMPLEMENT_CLASS(zVariableServer, zvariableserver, "zroot")

zVariableServer* zVariableServer::Singleton = nullptr;

namespace {

// True for the characters a variable code keeps: ASCII letters and digits.
bool IsCodeChar(char c) {
  return ((c >= 'a') && (c <= 'z')) || ((c >= 'A') && (c <= 'Z')) || ((c >= '0') && (c <= '9'));
}

}  // namespace

// Only one instance may exist at a time, because Instance hands out the pointer stored here. The
// entries array doubles its capacity when it grows.
zVariableServer::zVariableServer() : registry(200), entries(0, 64), emptyNameEntry(nullptr), nextHandle(0) {
  z_assert(0 == Singleton);
  Singleton = this;
  this->entries.SetFlags(zArray<VariableEntry*>::DoubleGrowSize);
}

// The registry holds every named entry and emptyNameEntry holds the nameless one, so deleting both
// sources frees every entry once. The entries array only points at the same objects, so it is
// cleared after the deletes and is never deleted through.
zVariableServer::~zVariableServer() {
  z_assert(Singleton);
  Singleton = nullptr;
  zHashNode* node;
  while ((node = this->registry.RemHead())) {
    delete static_cast<VariableEntry*>(node);
  }
  delete this->emptyNameEntry;
  this->emptyNameEntry = nullptr;
  this->entries.Clear();
  this->globalContext.Clear();
}

zVariableServer* zVariableServer::Instance() {
  z_assert(Singleton);
  return Singleton;
}

// Characters are packed from the low byte up: "ab" gives 'a','b',' ',' ' with 'a' in bits 0 to 7.
// A character that is not an ASCII letter or digit becomes a blank but does not end the text, so
// "a-b" gives 'a',' ','b',' '. A terminator pads the rest with blanks, and characters after the
// fourth are ignored, so "abcdef" gives "abcd".
zFourCC zVariableServer::StringToFourCC(const char* str) {
  // a null text counts as an empty one: four blanks
  zFourCC code = 0;
  bool ended = (nullptr == str);
  for (int i = 0; i < 4; i++) {
    char c = ' ';
    if (!ended) {
      if (0 == str[i]) {
        ended = true;
      } else if (IsCodeChar(str[i])) {
        c = str[i];
      }
    }
    code |= ((zFourCC)(unsigned char)c) << (8 * i);
  }
  return code;
}

// This reverses the packing of StringToFourCC, with byte i becoming character i. The buffer needs
// room for the four characters and the terminator.
const char* zVariableServer::FourCCToString(zFourCC fourcc, char* buf, int bufSize) {
  z_assert(buf);
  z_assert(bufSize >= 5);
  for (int i = 0; i < 4; i++) buf[i] = (char)((fourcc >> (8 * i)) & 0xff);
  buf[4] = 0;
  return buf;
}

// The handle is taken from nextHandle and the entry is appended to entries in the same step. This
// keeps every handle equal to its entry's index, which GetEntry relies on.
zVariable::Handle zVariableServer::NewEntry(const char* varName, zFourCC fourcc) {
  zVariable::Handle h = this->nextHandle++;
  VariableEntry* entry = new VariableEntry(varName, h, fourcc);
  this->registry.AddTail(entry);
  this->entries.Append(entry);
  return h;
}

zVariableServer::VariableEntry* zVariableServer::GetEntry(zVariable::Handle handle) const {
  // handles are dense and follow the registration order
  if ((handle < 0) || (handle >= this->entries.Size())) return nullptr;
  return this->entries[handle];
}

// The declaration is consistent when neither the name nor the code is known yet, since both
// lookups give InvalidHandle. It is also consistent when both lookups give the same entry. For
// example, if "foo" was registered with code "ABCD" as handle 3, then "foo"/"ABCD" is consistent,
// while "foo"/"WXYZ" compares 3 with InvalidHandle and is not.
bool zVariableServer::IsDeclarationConsistent(const char* varName, zFourCC varFourCC) const {
  z_assert(varName);
  zVariable::Handle byName = this->FindVariableHandleByName(varName);
  zVariable::Handle byCode = this->FindVariableHandleByFourCC(varFourCC);
  return byName == byCode;
}

// A code of zero is refused here because names registered through GetVariableHandleByName carry
// code zero.
zVariable::Handle zVariableServer::DeclareVariable(const char* varName, zFourCC varFourCC) {
  z_assert(varName);
  z_assert(0 != varFourCC);
  zVariable::Handle byName = this->FindVariableHandleByName(varName);
  zVariable::Handle byCode = this->FindVariableHandleByFourCC(varFourCC);
  if ((zVariable::InvalidHandle == byName) && (zVariable::InvalidHandle == byCode)) {
    z_assert(0 != varName[0]);
    return this->NewEntry(varName, varFourCC);
  }
  if (byName == byCode) return byName;
  char buf[5];
  z_input_error("Inconsistent variable declaration: '%s'/'%s'!\nEither the name or the fourcc code is already used",
          varName, FourCCToString(varFourCC, buf, sizeof(buf)));
}

// A name seen for the first time is registered with code zero. This means a read of an unknown
// name still adds it to the registry.
zVariable::Handle zVariableServer::GetVariableHandleByName(const char* varName) {
  z_assert(varName);
  zVariable::Handle h = this->FindVariableHandleByName(varName);
  if (zVariable::InvalidHandle != h) return h;
  if (0 == varName[0]) {
    // The registry's hash table cannot hold a nameless entry: the empty name
    // (a script may pass one) gets its handle beside it.
    h = this->nextHandle++;
    // The nameless entry is stored in entries but not in the registry, so
    // FindVariableHandleByFourCC never finds it. Later lookups of the empty name go through
    // emptyNameEntry instead.
    this->emptyNameEntry = new VariableEntry("", h, 0);
    this->entries.Append(this->emptyNameEntry);
    return h;
  }
  return this->NewEntry(varName, 0);
}

zVariable::Handle zVariableServer::GetVariableHandleByFourCC(zFourCC fourcc) {
  z_assert(0 != fourcc);
  zVariable::Handle h = this->FindVariableHandleByFourCC(fourcc);
  if (zVariable::InvalidHandle != h) return h;
  return this->NewEntry("noname", fourcc);
}

zVariable::Handle zVariableServer::FindVariableHandleByName(const char* varName) const {
  z_assert(varName);
  if (0 == varName[0]) return this->emptyNameEntry ? this->emptyNameEntry->handle : zVariable::InvalidHandle;
  zHashNode* node = this->registry.Find(varName);
  return node ? static_cast<VariableEntry*>(node)->handle : zVariable::InvalidHandle;
}

// The registry is walked in registration order, so when several entries share a code, such as
// zero, the earliest one wins.
zVariable::Handle zVariableServer::FindVariableHandleByFourCC(zFourCC fourcc) const {
  for (zHashNode* node = this->registry.GetHead(); node; node = node->GetSucc()) {
    VariableEntry* entry = static_cast<VariableEntry*>(node);
    if (entry->fourcc == fourcc) return entry->handle;
  }
  return zVariable::InvalidHandle;
}

// The result is null for a handle that was never given out.
const char* zVariableServer::GetVariableName(zVariable::Handle handle) const {
  VariableEntry* entry = this->GetEntry(handle);
  if (entry && entry == this->emptyNameEntry) return "";
  return entry ? entry->GetName() : nullptr;
}

zFourCC zVariableServer::GetVariableFourCC(zVariable::Handle handle) const {
  VariableEntry* entry = this->GetEntry(handle);
  return entry ? entry->fourcc : 0;
}

int zVariableServer::GetNumVariables() const {
  return this->entries.Size();
}

bool zVariableServer::GetVariableAt(int index, const char*& varName, zFourCC& varFourCC) const {
  VariableEntry* entry = this->GetEntry(index);
  if (!entry) {
    varName = nullptr;
    varFourCC = 0;
    return false;
  }
  varName = entry == this->emptyNameEntry ? "" : entry->GetName();
  varFourCC = entry->fourcc;
  return true;
}

zVariable* zVariableServer::FindGlobalVariable(zVariable::Handle handle) const {
  return this->globalContext.GetVariable(handle);
}

// The flag array only grows when a flag is set. Clearing a handle beyond its end changes nothing,
// because IsGlobalHeld already reads that handle as false. Handles that were never registered are
// ignored.
void zVariableServer::SetGlobalHeld(zVariable::Handle handle, bool held) {
  if (!this->GetEntry(handle)) return;
  const size_t i = size_t(handle);
  if (i >= this->heldGlobals.size()) {
    if (!held) return;
    this->heldGlobals.resize(i + 1, false);
  }
  this->heldGlobals[i] = held;
}

bool zVariableServer::IsGlobalHeld(zVariable::Handle handle) const {
  return handle >= 0 && size_t(handle) < this->heldGlobals.size() && this->heldGlobals[size_t(handle)];
}

const char* zVariableServer::NameForMessage(zVariable::Handle handle) const {
  const char* name = this->GetVariableName(handle);
  return name ? name : "";
}

// A handle with no global variable is reported through z_input_error. The message text depends on
// floatText.
zVariable* zVariableServer::GetExistingGlobal(zVariable::Handle handle, bool floatText) const {
  zVariable* var = this->globalContext.GetVariable(handle);
  if (!var) {
    if (floatText) {
      z_input_error("Variable  %s does not exist in global variable context!", this->NameForMessage(handle));
    }
    z_input_error("Variable '%s' does not exist in global variable context!", this->NameForMessage(handle));
  }
  return var;
}

float zVariableServer::GetFloatVariable(zVariable::Handle handle) const {
  return this->GetExistingGlobal(handle, true)->GetFloat();
}

int zVariableServer::GetIntVariable(zVariable::Handle handle) const {
  return this->GetExistingGlobal(handle, false)->GetInt();
}

const char* zVariableServer::GetStringVariable(zVariable::Handle handle) const {
  return this->GetExistingGlobal(handle, false)->GetString();
}

vector4 zVariableServer::GetVectorVariable(zVariable::Handle handle) const {
  zVariable* var = this->GetExistingGlobal(handle, false);
  return vector4(var->GetRawFloat4());
}

// An existing global is updated in place; otherwise a new variable is appended to the global
// context under this handle. The other three setters follow the same pattern.
void zVariableServer::SetFloatVariable(zVariable::Handle handle, float value) {
  zVariable* var = this->globalContext.GetVariable(handle);
  if (var) {
    var->SetFloat(value);
  } else {
    this->globalContext.AddVariable(zVariable(handle, value));
  }
}

void zVariableServer::SetIntVariable(zVariable::Handle handle, int value) {
  zVariable* var = this->globalContext.GetVariable(handle);
  if (var) {
    var->SetInt(value);
  } else {
    this->globalContext.AddVariable(zVariable(handle, value));
  }
}

void zVariableServer::SetVectorVariable(zVariable::Handle handle, const vector4& value) {
  zVariable* var = this->globalContext.GetVariable(handle);
  if (var) {
    var->SetVector4(value);
  } else {
    this->globalContext.AddVariable(zVariable(handle, value));
  }
}

void zVariableServer::SetStringVariable(zVariable::Handle handle, const char* value) {
  zVariable* var = this->globalContext.GetVariable(handle);
  if (var) {
    var->SetString(value);
  } else {
    this->globalContext.AddVariable(zVariable(handle, value));
  }
}
