// A small writer of zpk archives for the tests.
//
// ZpkBytes appends the little-endian pieces of the format one by one, so a
// test can also write broken archives; BuildZpk writes a complete archive
// from a tree of entries: header, table of contents in tree order, then the
// data block ('DATA', its length, the files' bytes in table order).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zpktest {

class ZpkBytes {
 public:
  // A four-character code: an int32 whose most significant byte is the first character.
  ZpkBytes& Code(const char* code);
  ZpkBytes& Int32(int32_t v);
  ZpkBytes& Int16(int16_t v);
  ZpkBytes& Raw(const std::string& bytes);
  // 'ZPK0', header length 12, dataOffset (patch it later with SetDataOffset).
  ZpkBytes& Header(int32_t dataOffset = 0);
  // A 'DIR_' record with its name.
  ZpkBytes& Dir(const std::string& name);
  // A 'DIR_' record whose name length field says nameLen (the name bytes follow as given).
  ZpkBytes& DirWithLength(int16_t nameLen, const std::string& nameBytes);
  // A 'FILE' record (offset from dataOffset + 8).
  ZpkBytes& File(const std::string& name, int32_t offset, int32_t length);
  // A 'DEND' record.
  ZpkBytes& DirEnd();
  // Writes dataOffset into the header.
  ZpkBytes& SetDataOffset(int32_t dataOffset);
  // Sets dataOffset to the current end, then appends 'DATA', the length and the bytes.
  ZpkBytes& DataBlock(const std::string& data);

  std::string bytes;
};

struct ZpkEntry {
  std::string name;
  bool isDir = false;
  std::string data;
  std::vector<ZpkEntry> children;
};

// A directory entry with children.
ZpkEntry ZDir(const std::string& name, std::vector<ZpkEntry> children);
// A file entry with its bytes.
ZpkEntry ZFile(const std::string& name, const std::string& data);

// A complete archive whose root is `root`.
std::string BuildZpk(const ZpkEntry& root);

}  // namespace zpktest
