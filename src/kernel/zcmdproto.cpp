// zCmdProto: prototype parsing, template command and its hand-out.
#include "kernel/zcmdproto.h"

#include <cstring>

namespace {

// Reads one type segment up to '_' or the end of the text. 'v' is skipped;
// every other letter must be a type letter. Returns false on a bad letter or
// on more letters than a command can carry.
bool ReadTypes(const char*& p, char* types) {
  int n = 0;
  while (*p && *p != '_') {
    const char c = *p++;
    if (c == 'v') continue;
    if (!strchr("bfilos", c)) return false;
    if (n >= zCmd::MaxArgs) return false;
    types[n++] = c;
  }
  types[n] = 0;
  return true;
}

}  // namespace

bool zCmdProto::ParseProtoDef(const char* protoDef, char* outTypes, char* name, char* inTypes) {
  z_assert(protoDef);
  const char* p = protoDef;
  outTypes[0] = 0;
  name[0] = 0;
  inTypes[0] = 0;

  if (!ReadTypes(p, outTypes)) return false;
  if (*p != '_') return false;
  p++;

  int n = 0;
  while (*p && *p != '_') {
    if (n >= MaxNameLength) return false;
    name[n++] = *p++;
  }
  name[n] = 0;
  if (*p != '_') return false;
  if (n == 0) return false;
  p++;

  if (!ReadTypes(p, inTypes)) return false;
  if (*p != 0) return false;
  if (strlen(outTypes) + strlen(inTypes) > (size_t)zCmd::MaxArgs) return false;
  return true;
}

zCmdProto::zCmdProto(const char* def, zFourCC cmdId)
    : id(cmdId), numInArgs(0), numOutArgs(0), cmdLocked(false), cmdTemplate(nullptr) {
  char outTypes[zCmd::MaxArgs + 1];
  char inTypes[zCmd::MaxArgs + 1];
  char name[MaxNameLength + 1];
  const bool valid = ParseProtoDef(def, outTypes, name, inTypes);
  z_assert2(valid, "Invalid prototype definition for zCmdProto");

  this->protoDef = def;
  this->numOutArgs = (unsigned char)strlen(outTypes);
  this->numInArgs = (unsigned char)strlen(inTypes);
  this->SetName(name);

  this->cmdTemplate = new zCmd(this);
  this->cmdTemplate->Rewind();
  for (int k = 0; k < this->numInArgs; k++) this->cmdTemplate->In()->Reset(inTypes[k]);
  for (int k = 0; k < this->numOutArgs; k++) this->cmdTemplate->Out()->Reset(outTypes[k]);
  this->cmdTemplate->Rewind();
}

zCmdProto::~zCmdProto() {
  delete this->cmdTemplate;
  this->cmdTemplate = nullptr;
}

zCmd* zCmdProto::NewCmd() {
  if (!this->cmdLocked) {
    this->cmdLocked = true;
    this->cmdTemplate->Rewind();
    return this->cmdTemplate;
  }
  // Re-entered command: the caller works on its own copy of the template.
  zCmd* copy = new zCmd(*this->cmdTemplate);
  copy->Rewind();
  return copy;
}

void zCmdProto::RelCmd(zCmd* cmd) {
  z_assert(cmd);
  if (cmd == this->cmdTemplate) {
    z_assert(this->cmdLocked);
    this->cmdLocked = false;
  } else {
    delete cmd;
  }
}
