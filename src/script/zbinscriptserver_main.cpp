// zBinScriptServer: writer and reader of the binary object format 'ZOB0'.
//
// Everything the reader takes from a file is outside input: each length,
// count and string is checked against the bytes that are really there, and
// a block that does not fit stops the reading with a log line and a failed
// RunScript. The reader never seeks backwards, so it always ends.
#include "script/zbinscriptserver.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zcmdproto.h"
#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "util/zstrfuncs.h"

Z_IMPLEMENT_CLASS_NOCMDS(zBinScriptServer, zbinscriptserver, "zscriptserver")

const zFourCC zBinScriptServer::Magic = Z_FOURCC('Z', 'O', 'B', '0');
const zFourCC zBinScriptServer::NewCode = Z_FOURCC('_', 'n', 'e', 'w');
const zFourCC zBinScriptServer::SelCode = Z_FOURCC('_', 's', 'e', 'l');

namespace {

// Longest string the format can hold (its length is 16 bits).
const int MaxStringLength = 0xffff;
// Command blocks carry a signed 16-bit byte count.
const int MaxBlockLength = (1 << 15) - 1;

// How an Object argument is stored: the full hierarchy path, or "null" for
// no object and for objects outside the hierarchy (they cannot be found again).
zString ObjectPath(zObject* obj) {
  if (obj && obj->IsA("zroot")) return static_cast<zRoot*>(obj)->GetFullName();
  return zString("null");
}

}  // namespace

// Bounded reading of an open file. Every read states how many bytes it needs
// and fails, without touching the file, when fewer are left before the limit
// (the end of the file, or the end of the command block being read).
class zBinScriptServer::Reader {
 public:
  explicit Reader(zFile* f) : file(f), pos(f->Tell()), size(f->GetSize()), limit(size) {
    if (this->pos < 0) this->pos = 0;
    if (this->size < this->pos) this->size = this->limit = this->pos;
  }

  // The current offset in the file.
  int Pos() const { return this->pos; }
  // Bytes left before the limit.
  int Remaining() const { return this->limit - this->pos; }
  // Bounds further reads to the next `numBytes` bytes (which must be there).
  void SetLimit(int numBytes) { this->limit = this->pos + numBytes; }
  // Lifts a block limit again.
  void ClearLimit() { this->limit = this->size; }

  // Reads exactly numBytes bytes.
  bool Read(void* buf, int numBytes) {
    if (numBytes < 0 || numBytes > this->Remaining()) return false;
    if (numBytes == 0) return true;
    if (this->file->Read(buf, numBytes) != numBytes) return false;
    this->pos += numBytes;
    return true;
  }
  // Moves forward by numBytes bytes.
  bool Skip(int numBytes) {
    if (numBytes < 0 || numBytes > this->Remaining()) return false;
    if (numBytes == 0) return true;
    if (!this->file->Seek(numBytes, zFile::CURRENT)) return false;
    this->pos += numBytes;
    return true;
  }
  // A little-endian 32-bit value.
  bool ReadU32(uint32_t& value) {
    unsigned char b[4];
    if (!this->Read(b, 4)) return false;
    value = (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24);
    return true;
  }
  // A little-endian 16-bit value.
  bool ReadU16(uint16_t& value) {
    unsigned char b[2];
    if (!this->Read(b, 2)) return false;
    value = (uint16_t)(b[0] | (b[1] << 8));
    return true;
  }
  // A string: 16-bit length, then that many characters.
  bool ReadString(zString& str) {
    uint16_t len = 0;
    if (!this->ReadU16(len)) return false;
    std::vector<char> text((size_t)len + 1, 0);
    if (!this->Read(text.data(), (int)len)) return false;
    str.Set(text.data(), (int)len);
    return true;
  }

 private:
  zFile* file;
  int pos;
  int size;
  int limit;
};

zBinScriptServer::zBinScriptServer() {}

zBinScriptServer::~zBinScriptServer() {}

// ---------------------------------------------------------------------------
// Writer

bool zBinScriptServer::PutString(zFile* file, const char* str) {
  if (!str) str = "";
  const size_t len = strlen(str);
  if (len > (size_t)MaxStringLength) {
    z_printf("zBinScriptServer: string of %zu characters is too long for a binary object file, not written!\n",
             len);
    return false;
  }
  bool ok = file->PutShort((short)(uint16_t)len);
  if (len > 0) ok = ok && file->Write(str, (int)len) == (int)len;
  return ok;
}

int zBinScriptServer::GetArgLength(zCmd* cmd) {
  z_assert(cmd);
  cmd->Rewind();
  int len = 0;
  const int numInArgs = cmd->GetNumInArgs();
  for (int k = 0; k < numInArgs; k++) {
    zArg* arg = cmd->In();
    switch (arg->GetType()) {
      case zArg::Int:
      case zArg::Float:
        len += 4;
        break;
      case zArg::Bool:
        len += 1;
        break;
      case zArg::String: {
        const char* s = arg->GetS();
        len += 2 + (s ? (int)strlen(s) : 0);
        break;
      }
      case zArg::Object:
        len += 2 + ObjectPath(arg->GetO()).Length();
        break;
      case zArg::Void:
        break;
      default:
        z_error("zBinScriptServer::GetArgLength(): unsupported data type!");
    }
  }
  cmd->Rewind();
  return len;
}

zFile* zBinScriptServer::WriteBegin(const char* filename, zObject* obj) {
  z_assert(filename);
  z_assert(obj);
  zFileServer2* fileServer = zFileServer2::Instance();
  z_assert(fileServer);
  if (fileServer->FileExists(filename)) fileServer->DeleteFile(filename);
  zFile* file = fileServer->NewFileObject();
  z_assert(file);
  if (!file->Open(filename, "wb")) {
    z_printf("zBinScriptServer::WriteBegin(): failed to open file '%s' for writing!\n", filename);
    file->Release();
    return nullptr;
  }
  zString header;
  header.Format("$parser:zbinscriptserver$ $class:%s$", obj->GetClass()->GetName());
  file->PutInt((int)Magic);
  PutString(file, header.Get());
  return file;
}

bool zBinScriptServer::WriteBeginNewObject(zFile* file, zRoot* obj, zRoot* owner) {
  z_assert(file);
  z_assert(obj);
  z_assert(owner);
  bool ok = file->PutInt((int)NewCode);
  ok = PutString(file, obj->GetClass()->GetName()) && ok;
  ok = PutString(file, obj->GetName()) && ok;
  return ok;
}

bool zBinScriptServer::WriteBeginNewObjectCmd(zFile* file, zRoot* obj, zRoot* owner, zCmd* cmd) {
  z_assert(file);
  z_assert(obj);
  z_assert(owner);
  z_assert(cmd);
  return this->WriteCmd(file, cmd);
}

bool zBinScriptServer::WriteBeginSelObject(zFile* file, zRoot* obj, zRoot* owner) {
  z_assert(file);
  z_assert(obj);
  z_assert(owner);
  bool ok = file->PutInt((int)SelCode);
  return PutString(file, owner->GetRelPath(obj).Get()) && ok;
}

bool zBinScriptServer::WriteCmd(zFile* file, zCmd* cmd) {
  z_assert(file);
  z_assert(cmd);
  const int len = GetArgLength(cmd);
  if (len > MaxBlockLength) {
    // The block's byte count is 16 bits signed; long strings set by a script
    // must not end the program, so the command is left out of the file.
    z_printf("zBinScriptServer::WriteCmd(): arguments of '%s' take %d bytes, more than %d; command not written!\n",
             cmd->GetProto()->GetName(), len, MaxBlockLength);
    return false;
  }
  bool ok = file->PutInt((int)cmd->GetId());
  ok = file->PutShort((short)len) && ok;
  cmd->Rewind();
  const int numInArgs = cmd->GetNumInArgs();
  for (int k = 0; k < numInArgs; k++) {
    zArg* arg = cmd->In();
    switch (arg->GetType()) {
      case zArg::Int:
        ok = file->PutInt(arg->GetI()) && ok;
        break;
      case zArg::Float:
        ok = file->PutFloat(arg->GetF()) && ok;
        break;
      case zArg::String:
        ok = PutString(file, arg->GetS()) && ok;
        break;
      case zArg::Bool:
        ok = file->PutChar(arg->GetB() ? 1 : 0) && ok;
        break;
      case zArg::Object:
        ok = PutString(file, ObjectPath(arg->GetO()).Get()) && ok;
        break;
      default:
        break;  // Void; the other types were refused by GetArgLength
    }
  }
  cmd->Rewind();
  return ok;
}

bool zBinScriptServer::WriteEndObject(zFile* file, zRoot* obj, zRoot* owner) {
  z_assert(file);
  z_assert(obj);
  z_assert(owner);
  bool ok = file->PutInt((int)SelCode);
  return PutString(file, obj->GetRelPath(owner).Get()) && ok;
}

bool zBinScriptServer::WriteEnd(zFile* file) {
  z_assert(file);
  file->Close();
  file->Release();
  return true;
}

// ---------------------------------------------------------------------------
// Reader

bool zBinScriptServer::GetHeader(Reader& reader) {
  uint32_t magic = 0;
  if (!reader.ReadU32(magic) || magic != Magic) {
    z_printf("zBinScriptServer::GetHeader(): not a binary Zolvan persistent object file!\n");
    return false;
  }
  // The header text was already read by the loader; here it only has to be there.
  zString headerText;
  if (!reader.ReadString(headerText)) {
    z_printf("zBinScriptServer::GetHeader(): header text is cut short!\n");
    return false;
  }
  return true;
}

bool zBinScriptServer::GetInArgs(Reader& reader, zCmd* cmd) {
  zKernelServer* ks = zKernelServer::ks;
  cmd->Rewind();
  const int numInArgs = cmd->GetNumInArgs();
  for (int k = 0; k < numInArgs; k++) {
    zArg* arg = cmd->In();
    switch (arg->GetType()) {
      case zArg::Int: {
        uint32_t v = 0;
        if (!reader.ReadU32(v)) return false;
        arg->SetI((int)(int32_t)v);
        break;
      }
      case zArg::Float: {
        uint32_t bits = 0;
        if (!reader.ReadU32(bits)) return false;
        float f;
        memcpy(&f, &bits, sizeof(f));
        arg->SetF(f);
        break;
      }
      case zArg::String: {
        zString s;
        if (!reader.ReadString(s)) return false;
        arg->SetS(s.Get());
        break;
      }
      case zArg::Bool: {
        unsigned char b = 0;
        if (!reader.Read(&b, 1)) return false;
        arg->SetB(b != 0);
        break;
      }
      case zArg::Object: {
        zString path;
        if (!reader.ReadString(path)) return false;
        // An object that cannot be found reads as null.
        zObject* obj = nullptr;
        if (path != "null" && !path.IsEmpty()) obj = ks->Lookup(path.Get());
        arg->SetO(obj);
        break;
      }
      case zArg::Void:
        break;
      default:
        // The writer never stores such a command, so the file is not one of ours.
        z_printf("zBinScriptServer::GetInArgs(): unsupported data type!\n");
        return false;
    }
  }
  cmd->Rewind();
  return true;
}

zBinScriptServer::BlockResult zBinScriptServer::ReadBlock(Reader& reader) {
  zKernelServer* ks = zKernelServer::ks;
  if (reader.Remaining() == 0) return BlockEnd;
  uint32_t code = 0;
  if (!reader.ReadU32(code)) {
    z_printf("zBinScriptServer::ReadBlock(): file ends inside a block code!\n");
    return BlockFailed;
  }

  if (code == NewCode) {
    zString className, objName;
    if (!reader.ReadString(className) || !reader.ReadString(objName)) {
      z_printf("zBinScriptServer::ReadBlock(): '_new' block is cut short!\n");
      return BlockFailed;
    }
    zRoot* obj = nullptr;
    if (!className.IsEmpty() && !objName.IsEmpty()) obj = ks->NewNoFail(className.Get(), objName.Get());
    if (!obj) {
      z_printf("zBinScriptServer::ReadBlock(): '_new %s %s' failed!\n", className.Get(), objName.Get());
      return BlockFailed;
    }
    ks->SetCwd(obj);
    return BlockRead;
  }

  if (code == SelCode) {
    zString path;
    if (!reader.ReadString(path)) {
      z_printf("zBinScriptServer::ReadBlock(): '_sel' block is cut short!\n");
      return BlockFailed;
    }
    zRoot* obj = path.IsEmpty() ? nullptr : ks->Lookup(path.Get());
    if (!obj) {
      z_printf("zBinScriptServer::ReadBlock(): '_sel %s' failed!\n", path.Get());
      return BlockFailed;
    }
    ks->SetCwd(obj);
    return BlockRead;
  }

  uint16_t rawLen = 0;
  if (!reader.ReadU16(rawLen)) {
    z_printf("zBinScriptServer::ReadBlock(): file ends inside the size of command '%s'!\n", z_fourcc_to_str(code));
    return BlockFailed;
  }
  const int len = (int)(int16_t)rawLen;
  if (len < 0) {
    z_printf("zBinScriptServer::ReadBlock(): command '%s' has a negative size %d, the file is corrupt!\n",
             z_fourcc_to_str(code), len);
    return BlockFailed;
  }
  if (len > reader.Remaining()) {
    z_printf("zBinScriptServer::ReadBlock(): command '%s' needs %d bytes, only %d left in the file!\n",
             z_fourcc_to_str(code), len, reader.Remaining());
    return BlockFailed;
  }

  zObject* target = zScriptServer::GetCurrentTargetObject();
  if (!target) target = ks->GetCwd();
  zCmdProto* proto = target->GetClass()->FindCmdById(code);
  if (!proto) {
    // Commands the class does not know (written by a class with more commands) are skipped.
    if (!reader.Skip(len)) {
      z_printf("zBinScriptServer::ReadBlock(): could not skip command '%s'!\n", z_fourcc_to_str(code));
      return BlockFailed;
    }
    return BlockRead;
  }

  zCmd* cmd = proto->NewCmd();
  z_assert(cmd);
  reader.SetLimit(len);
  // The arguments must fill the block exactly; anything else is a corrupt
  // block, which is neither run nor trusted to say where the next one starts.
  const bool ok = this->GetInArgs(reader, cmd) && reader.Remaining() == 0;
  reader.ClearLimit();
  if (ok) target->Dispatch(cmd);
  proto->RelCmd(cmd);
  if (!ok) {
    z_printf("zBinScriptServer::ReadBlock(): arguments of command '%s' do not match its %d bytes, the file is corrupt!\n",
             proto->GetName(), len);
    return BlockFailed;
  }
  return BlockRead;
}

bool zBinScriptServer::RunScript(const char* fileName, zString& result) {
  z_assert(fileName);
  result = "";
  zKernelServer* ks = zKernelServer::ks;
  z_assert(ks);
  zFileServer2* fileServer = zFileServer2::Instance();
  z_assert(fileServer);
  zFile* file = fileServer->NewFileObject();
  z_assert(file);
  if (!file->Open(fileName, "rb")) {
    z_printf("zBinScriptServer::RunScript(): could not open file '%s'\n", fileName);
    file->Release();
    return false;
  }
  Reader reader(file);
  if (!this->GetHeader(reader)) {
    z_printf("zBinScriptServer::RunScript(): '%s' not a ZOB0 file!\n", fileName);
    file->Close();
    file->Release();
    return false;
  }

  // The file's '_new' and '_sel' blocks do not outlive the run.
  ks->PushCwd(ks->GetCwd());
  BlockResult res;
  do {
    res = this->ReadBlock(reader);
  } while (res == BlockRead);
  ks->PopCwd();

  const int stopPos = reader.Pos();
  file->Close();
  file->Release();
  if (res == BlockFailed) {
    z_printf("zBinScriptServer::RunScript(): reading '%s' stopped near byte %d, the file is truncated or corrupt!\n",
             fileName, stopPos);
    return false;
  }
  return true;
}
