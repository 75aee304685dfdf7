/*
  zIpcBuffer: the message buffer of the kernel's messaging classes.

  A message is a text with its terminating NUL; one buffer may hold several
  messages back to back. A sender fills the buffer with SetString (the NUL is
  part of the size); a receiver walks what arrived:

      zIpcBuffer buf(4096);
      if (client.Receive(buf)) {
        for (const char* s = buf.GetFirstString(); s; s = buf.GetNextString())
          ... one message ...
      }

  GetFirstString yields nothing unless the bytes in use end with a NUL.
  Receive buffers hold 4096 bytes, so a message with its NUL is at most
  4095 bytes long.
*/
#pragma once

class zIpcBuffer {
 public:
  // An empty buffer of `capacity` bytes (asserted > 0).
  explicit zIpcBuffer(int capacity);
  // A buffer of strlen(text) + 1 bytes holding `text` and its NUL.
  explicit zIpcBuffer(const char* text);
  // A buffer of `n` bytes (asserted > 0) holding a copy of `bytes`.
  zIpcBuffer(const void* bytes, int n);
  // Frees the byte block.
  ~zIpcBuffer();
  zIpcBuffer(const zIpcBuffer&) = delete;
  zIpcBuffer& operator=(const zIpcBuffer&) = delete;

  // Copies at most capacity - 1 characters of `str` and a NUL; size includes the NUL.
  void SetString(const char* str);
  // Copies min(n, capacity) bytes; size is that count.
  void Set(const void* buf, int n);
  // Sets the number of bytes in use (asserted 0 <= s < capacity).
  void SetSize(int s);
  // Number of bytes in use.
  int GetSize() const;
  // Capacity in bytes.
  int GetBufferSize() const;
  // The byte block.
  char* GetPtr() const;

  // True when bytes are in use and the last one is a NUL.
  bool IsValidString() const;
  // The first message, or null when the buffer holds no valid string.
  const char* GetFirstString();
  // The message after the current one, or null at the end of the bytes in use.
  const char* GetNextString();

 private:
  int bufferSize;
  int size;
  char* buffer;
  char* curStringPointer;
};
