// CRC-32 checksums for files and memory blocks.
//
// The checksum uses the polynomial 0x04C11DB7 processed most significant bit
// first, with neither input nor output reflected, an initial value of 0 and
// no final XOR; the text "123456789" gives 0x89A1897F. The 256-entry table is
// shared by the whole process and built by the first zCrc constructed.
// The file server's Checksum uses it; anyone may construct a zCrc and call
// Checksum on a block of bytes.
#pragma once

#include "kernel/ztypes.h"

class zCrc {
public:
  // Builds the shared table when no zCrc built it before.
  zCrc();
  // Returns the checksum of numBytes bytes at data (0 for an empty block).
  unsigned int Checksum(const unsigned char* data, unsigned int numBytes) const;

private:
  static const unsigned int Polynomial = 0x04C11DB7;
};
