// zCmd: argument slots and read cursors of a command in flight.
#include "kernel/zcmd.h"

#include "kernel/zcmdproto.h"

zCmd::zCmd(zCmdProto* proto) : cmdProto(proto), outArgIndex(0), inArgIndex(0) {
  z_assert(proto);
  // Output slots come first and inputs follow them. For "ffff_getf4_v" the input cursor starts at
  // 4.
  this->inArgIndex = proto->GetNumOutArgs();
}

zCmd::zCmd(const zCmd& rhs)
    : cmdProto(rhs.cmdProto), outArgIndex(rhs.outArgIndex), inArgIndex(rhs.inArgIndex) {
  const int num = this->cmdProto->GetNumArgs();
  // Only the slots the prototype uses are copied. The read cursors are copied as they stand.
  for (int k = 0; k < num; k++) this->args[k] = rhs.args[k];
}

zCmd::~zCmd() {
  // All MaxArgs slots are deleted, the unused ones too.
  for (int k = 0; k < MaxArgs; k++) this->args[k].Delete();
}

zFourCC zCmd::GetId() const {
  return this->cmdProto->GetId();
}

int zCmd::GetNumOutArgs() const {
  return this->cmdProto->GetNumOutArgs();
}

int zCmd::GetNumInArgs() const {
  return this->cmdProto->GetNumInArgs();
}

void zCmd::Rewind() {
  this->outArgIndex = 0;
  this->inArgIndex = this->cmdProto->GetNumOutArgs();
}

zArg* zCmd::In() {
  z_assert(this->inArgIndex < this->cmdProto->GetNumArgs());
  return &this->args[this->inArgIndex++];
}

zArg* zCmd::Out() {
  z_assert(this->outArgIndex < this->GetNumOutArgs());
  return &this->args[this->outArgIndex++];
}

zArg* zCmd::GetArg(int index) {
  z_assert((index >= 0) && (index < this->cmdProto->GetNumArgs()));
  return &this->args[index];
}

void zCmd::SetInArgsFromVarArgs(va_list& ap) {
  // The first Rewind puts the input cursor on the first input. The last one lets the handler read
  // the inputs from the start.
  this->Rewind();
  const int num = this->GetNumInArgs();
  for (int k = 0; k < num; k++) this->In()->SetFromVarArg(ap);
  this->Rewind();
}

void zCmd::CopyInArgsFrom(zCmd* other) {
  z_assert(other);
  const int num = this->GetNumInArgs();
  z_assert(num == other->GetNumInArgs());
  // Both commands are rewound, copied slot by slot with matching types, then rewound again for the
  // next reader.
  this->Rewind();
  other->Rewind();
  for (int k = 0; k < num; k++) {
    zArg* dst = this->In();
    zArg* src = other->In();
    z_assert(dst->GetType() == src->GetType());
    *dst = *src;
  }
  this->Rewind();
  other->Rewind();
}
