// CRC-32 (most significant bit first, no reflection, start 0, no final XOR).
#include "kernel/zcrc.h"

#include <mutex>

namespace {
unsigned int crcTable[256];
std::once_flag crcTableBuilt;
}  // namespace

zCrc::zCrc() {
  // The first zCrc that is built fills the shared table exactly once, even when constructors race.
  // Checksum reads the table, so it needs a constructed instance.
  std::call_once(crcTableBuilt, [] {
    for (unsigned int i = 0; i < 256; i++) {
      // Entry i is the CRC of the single byte i: the byte is placed in the top bits and divided
      // through eight bit steps.
      unsigned int value = i << 24;
      for (int bit = 0; bit < 8; bit++) {
        if (value & 0x80000000u) {
          value = (value << 1) ^ Polynomial;
        } else {
          value <<= 1;
        }
      }
      crcTable[i] = value;
    }
  });
}

unsigned int zCrc::Checksum(const unsigned char* data, unsigned int numBytes) const {
  unsigned int crc = 0;
  for (unsigned int i = 0; i < numBytes; i++) {
    // The top byte of crc xor the next data byte selects the entry. With zero bytes the result is
    // 0.
    crc = (crc << 8) ^ crcTable[(crc >> 24) ^ data[i]];
  }
  return crc;
}
