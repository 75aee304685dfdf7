/*
 * Builds zpk archive bytes for the tests. BuildZpk writes the header with a zero data offset and
 * walks the entry tree depth-first, appending records while it gathers file contents in a separate
 * string. DataBlock then patches the data offset to the end of the table and appends those
 * contents. SetDataOffset rewrites bytes 8 to 11 in place, so Header must come first.
 */
#include "zpk/zpk_writer.h"

#include <cstring>

namespace zpktest {

ZpkBytes& ZpkBytes::Code(const char* code) {
  // For "DIR_" the value is 'D' << 24 | 'I' << 16 | 'R' << 8 | '_'. Int32 stores it low byte
  // first, so the file holds "_RID".
  uint32_t v = (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
               (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
  return this->Int32(static_cast<int32_t>(v));
}

ZpkBytes& ZpkBytes::Int32(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; i++) this->bytes.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
  return *this;
}

ZpkBytes& ZpkBytes::Int16(int16_t v) {
  uint16_t u = static_cast<uint16_t>(v);
  this->bytes.push_back(static_cast<char>(u & 0xff));
  this->bytes.push_back(static_cast<char>((u >> 8) & 0xff));
  return *this;
}

ZpkBytes& ZpkBytes::Raw(const std::string& b) {
  this->bytes += b;
  return *this;
}

ZpkBytes& ZpkBytes::Header(int32_t dataOffset) {
  return this->Code("ZPK0").Int32(12).Int32(dataOffset);
}

ZpkBytes& ZpkBytes::Dir(const std::string& name) {
  return this->DirWithLength(static_cast<int16_t>(name.size()), name);
}

ZpkBytes& ZpkBytes::DirWithLength(int16_t nameLen, const std::string& nameBytes) {
  // The record length counts the bytes actually appended, 2 + nameBytes.size(), not nameLen; (-5,
  // "abcde") gives length 7.
  return this->Code("DIR_").Int32(static_cast<int32_t>(2 + nameBytes.size())).Int16(nameLen).Raw(nameBytes);
}

ZpkBytes& ZpkBytes::File(const std::string& name, int32_t offset, int32_t length) {
  // Record length 10 covers offset, length and the name length field, so "a.txt" gives 15.
  return this->Code("FILE")
      .Int32(static_cast<int32_t>(10 + name.size()))
      .Int32(offset)
      .Int32(length)
      .Int16(static_cast<int16_t>(name.size()))
      .Raw(name);
}

ZpkBytes& ZpkBytes::DirEnd() {
  return this->Code("DEND").Int32(0);
}

ZpkBytes& ZpkBytes::SetDataOffset(int32_t dataOffset) {
  uint32_t u = static_cast<uint32_t>(dataOffset);
  for (int i = 0; i < 4; i++) this->bytes[8 + i] = static_cast<char>((u >> (8 * i)) & 0xff);
  return *this;
}

ZpkBytes& ZpkBytes::DataBlock(const std::string& data) {
  // The offset points at the 'DATA' tag; file offsets count from dataOffset + 8, past the tag and
  // the data length.
  this->SetDataOffset(static_cast<int32_t>(this->bytes.size()));
  return this->Code("DATA").Int32(static_cast<int32_t>(data.size())).Raw(data);
}

ZpkEntry ZDir(const std::string& name, std::vector<ZpkEntry> children) {
  ZpkEntry e;
  e.name = name;
  e.isDir = true;
  e.children = std::move(children);
  return e;
}

ZpkEntry ZFile(const std::string& name, const std::string& data) {
  ZpkEntry e;
  e.name = name;
  e.data = data;
  return e;
}

namespace {

void WriteEntry(const ZpkEntry& e, ZpkBytes& toc, std::string& data) {
  if (e.isDir) {
    toc.Dir(e.name);
    for (const ZpkEntry& c : e.children) WriteEntry(c, toc, data);
    toc.DirEnd();
  } else {
    // Each file's offset is the data gathered so far, so contents follow table order: in Valid,
    // a.txt gets offset 0 with length 3, and sub/b.txt gets offset 3 with length 2.
    toc.File(e.name, static_cast<int32_t>(data.size()), static_cast<int32_t>(e.data.size()));
    data += e.data;
  }
}

}  // namespace

std::string BuildZpk(const ZpkEntry& root) {
  ZpkBytes archive;
  archive.Header();
  std::string data;
  WriteEntry(root, archive, data);
  archive.DataBlock(data);
  return archive.bytes;
}

}  // namespace zpktest
