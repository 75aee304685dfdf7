// The engine's string: local buffer for short texts, heap block for long ones.
#include "util/zstring.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Texts of up to 13 characters are stored locally; 14 or more go to a heap block.
const int LocalStringSize = 14;  // bytes of the local buffer, NUL included
const char EmptyText[1] = {0};

// Separator test for path helpers: '/', '\' and the assign colon.
bool IsSeparator(char c) {
  return ('/' == c) || ('\\' == c) || (':' == c);
}

// Each thread keeps its own position for GetFirstToken/GetNextToken.
thread_local char* tokenSave = nullptr;
}  // namespace

// Either string points to a heap block of strLen characters, or it is null and localString holds
// the text with length localStrLen; the unused pair stays zero.
zString::zString() : string(nullptr), strLen(0), localString{0}, localStrLen(0) {}

zString::zString(const char* str) : string(nullptr), strLen(0), localString{0}, localStrLen(0) {
  this->Set(str);
}

zString::zString(const zString& rhs) : string(nullptr), strLen(0), localString{0}, localStrLen(0) {
  this->Copy(rhs);
}

zString::zString(int i) : string(nullptr), strLen(0), localString{0}, localStrLen(0) {
  this->SetInt(i);
}

zString::zString(float f) : string(nullptr), strLen(0), localString{0}, localStrLen(0) {
  this->SetFloat(f);
}

zString::zString(double d) : string(nullptr), strLen(0), localString{0}, localStrLen(0) {
  this->Format("%.6f", d);
}

zString::~zString() {
  this->Delete();
}

// Frees the heap block and leaves the object empty in local mode, the state Copy and Set expect.
void zString::Delete() {
  if (this->string) {
    delete[] this->string;
    this->string = nullptr;
  }
  this->strLen = 0;
  this->localString[0] = 0;
  this->localStrLen = 0;
}

void zString::Copy(const zString& src) {
  // Must only be called on an empty object, such as one just passed through Delete.
  z_assert(0 == this->string);
  if (src.string) {
    this->Set(src.string, src.strLen);
  } else {
    this->Set(src.localString, src.localStrLen);
  }
}

bool zString::IsOwnText(const char* p) const {
  // The heap range includes the terminating NUL; the local range covers the whole buffer.
  if (this->string) return (p >= this->string) && (p <= this->string + this->strLen);
  return (p >= this->localString) && (p < this->localString + LocalStringSize);
}

char* zString::Buffer() {
  return this->string ? this->string : this->localString;
}

zString& zString::operator=(const zString& rhs) {
  if (this != &rhs) {
    this->Delete();
    this->Copy(rhs);
  }
  return *this;
}

zString& zString::operator=(const char* rhs) {
  this->Set(rhs);
  return *this;
}

zString& zString::operator+=(const zString& rhs) {
  this->Append(rhs);
  return *this;
}

zString& zString::operator+=(const char* rhs) {
  this->Append(rhs);
  return *this;
}

bool zString::operator==(const zString& rhs) const {
  return 0 == strcmp(this->Get(), rhs.Get());
}

bool zString::operator!=(const zString& rhs) const {
  return 0 != strcmp(this->Get(), rhs.Get());
}

bool zString::operator==(const char* rhs) const {
  return 0 == strcmp(this->Get(), rhs ? rhs : EmptyText);
}

bool zString::operator!=(const char* rhs) const {
  return !(*this == rhs);
}

char& zString::operator[](int i) {
  // Index Length() is allowed and refers to the terminating NUL.
  z_assert((0 <= i) && (i <= this->Length()));
  return this->Buffer()[i];
}

const char& zString::operator[](int i) const {
  z_assert((0 <= i) && (i <= this->Length()));
  return this->string ? this->string[i] : this->localString[i];
}

void zString::Set(const char* str) {
  if (str) {
    this->Set(str, int(strlen(str)));
  } else {
    this->Delete();
  }
}

void zString::Set(const char* str, int length) {
  z_assert(length >= 0);
  if (!str) {
    this->Delete();
    return;
  }
  // Deleting first would free the bytes to be copied, so the text passes through a temporary.
  if (this->IsOwnText(str)) {
    // the source lives in the storage that is about to be freed
    zString keep;
    keep.Set(str, length);
    this->Delete();
    this->Copy(keep);
    return;
  }
  this->Delete();
  // A 13-character text fits locally with its NUL, while 14 characters take a heap block of 15
  // bytes.
  if (length < LocalStringSize) {
    memcpy(this->localString, str, length);
    this->localString[length] = 0;
    this->localStrLen = (unsigned short)length;
  } else {
    this->string = new char[length + 1];
    memcpy(this->string, str, length);
    this->string[length] = 0;
    this->strLen = length;
  }
}

void zString::SetInt(int i) {
  this->Format("%d", i);
}

void zString::SetFloat(float f) {
  this->Format("%.6f", f);
}

void zString::Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  this->FormatV(fmt, args);
  va_end(args);
}

void zString::FormatV(const char* fmt, va_list args) {
  z_assert(fmt);
  const std::string text = zFormatStringV(fmt, args);
  this->Set(text.c_str(), int(text.size()));
}

// A string that holds no text still returns a valid empty C string, never null.
const char* zString::Get() const {
  if (this->string) return this->string;
  if (this->localString[0]) return this->localString;
  return EmptyText;
}

int zString::Length() const {
  return this->string ? this->strLen : int(this->localStrLen);
}

bool zString::IsEmpty() const {
  return 0 == this->Get()[0];
}

int zString::AsInt() const {
  return atoi(this->Get());
}

float zString::AsFloat() const {
  return float(atof(this->Get()));
}

void zString::Append(const char* str) {
  z_assert(str);
  this->AppendRange(str, int(strlen(str)));
}

void zString::Append(const zString& str) {
  this->AppendRange(str.Get(), str.Length());
}

void zString::AppendRange(const char* str, int length) {
  z_assert(str);
  if (length <= 0) return;
  // like strncat: the appended part stops at a NUL within length
  int n = int(strnlen(str, size_t(length)));
  if (0 == n) return;
  int oldLen = this->Length();
  int total = oldLen + n;

  if (this->string) {
    char* block = new char[total + 1];
    memcpy(block, this->string, oldLen);
    memcpy(block + oldLen, str, n);  // str may point into the old block: still valid here
    block[total] = 0;
    delete[] this->string;
    this->string = block;
    this->strLen = total;
  } else if (0 == this->localString[0]) {
    this->Set(str, n);
  } else if (total < LocalStringSize) {
    memmove(this->localString + oldLen, str, n);
    this->localString[total] = 0;
    this->localStrLen = (unsigned short)total;
  } else {
    char* block = new char[total + 1];
    memcpy(block, this->localString, oldLen);
    memcpy(block + oldLen, str, n);
    block[total] = 0;
    // The local buffer is cleared because a non-null string now marks heap mode.
    this->localString[0] = 0;
    this->localStrLen = 0;
    this->string = block;
    this->strLen = total;
  }
}

void zString::AppendInt(int i) {
  // 16 bytes hold any 32-bit int, the longest being "-2147483648" with 11 characters.
  char buf[16];
  snprintf(buf, sizeof(buf), "%d", i);
  this->Append(buf);
}

void zString::AppendFloat(float f) {
  // Goes through the float constructor, so the number is appended with six decimals, e.g. 1.5 as
  // "1.500000".
  zString s(f);
  this->Append(s);
}

zString zString::ExtractRange(int from, int numChars) const {
  z_assert((from >= 0) && (numChars >= 0));
  z_assert(from <= this->Length());
  z_assert((from + numChars) <= this->Length());
  zString result;
  // Set copies exactly numChars bytes from the offset, so the result may stop before the end of
  // this text.
  result.Set(this->Get() + from, numChars);
  return result;
}

const char* zString::GetFirstToken(const char* whiteSpace) {
  z_assert(whiteSpace);
  // strtok_r writes NULs into this string's own buffer, changing the text; the position is kept in
  // tokenSave, shared by every zString of the thread, so only one such tokenizing can run at a
  // time per thread.
  return strtok_r(this->Buffer(), whiteSpace, &tokenSave);
}

const char* zString::GetNextToken(const char* whiteSpace) {
  z_assert(whiteSpace);
  return strtok_r(nullptr, whiteSpace, &tokenSave);
}

int zString::Tokenize(const char* separators, zArray<zString>& tokens) const {
  z_assert(separators);
  // Works on a copy, so this string stays unchanged; tokens are appended to what the array already
  // holds, and the result counts only the new ones.
  zString copy(*this);
  char* save = nullptr;
  int numTokens = 0;
  for (const char* tok = strtok_r(copy.Buffer(), separators, &save); tok;
       tok = strtok_r(nullptr, separators, &save)) {
    tokens.Append(zString(tok));
    numTokens++;
  }
  return numTokens;
}

// Replaces every non-overlapping occurrence from left to right, e.g. "a.b.c" with "." to "/" gives
// "a/b/c"; the inserted text is not searched again.
zString zString::Substitute(const char* matchStr, const char* substStr) const {
  z_assert(matchStr && substStr);
  size_t matchLen = strlen(matchStr);
  if (0 == matchLen) return *this;  // an empty pattern matches nowhere

  zString result;
  const char* cur = this->Get();
  const char* hit;
  while ((hit = strstr(cur, matchStr))) {
    result.AppendRange(cur, int(hit - cur));
    result.Append(substStr);
    cur = hit + matchLen;
  }
  result.Append(cur);
  return result;
}

void zString::ToLower() {
  char* p = this->Buffer();
  for (int i = 0; p[i]; i++) p[i] = char(tolower((unsigned char)p[i]));
}

int zString::FindCharIndex(unsigned char c, int startIndex) const {
  // An empty string returns -1 before the index checks, so any startIndex passes then.
  if (this->IsEmpty()) return -1;
  z_assert(startIndex >= 0);
  z_assert(startIndex < this->Length());
  const char* text = this->Get();
  const char* p = strchr(text + startIndex, c);
  if (p) return int(p - text);
  return -1;
}

// Heap text stays on the heap even when cut short.
void zString::TerminateAtIndex(int index) {
  z_assert(index >= 0);
  z_assert(index < this->Length());
  if (this->string) {
    this->string[index] = 0;
    this->strLen = index;
  } else {
    this->localString[index] = 0;
    this->localStrLen = (unsigned short)index;
  }
}

// The separators are tried in turn, not by position: any '/' wins over a later '\', so "a/b\c"
// yields the '/', and ':' counts only if neither slash appears.
const char* zString::GetLastSlash() const {
  const char* text = this->Get();
  const char* p = strrchr(text, '/');
  if (!p) p = strrchr(text, '\\');
  if (!p) p = strrchr(text, ':');
  return p;
}

const char* zString::GetExtension() const {
  const char* text = this->Get();
  const char* dot = strrchr(text, '.');
  if (!dot) return nullptr;
  // a dot in a directory name is no extension
  for (const char* p = dot + 1; *p; p++) {
    if (IsSeparator(*p)) return nullptr;
  }
  if (0 == dot[1]) return nullptr;
  return dot + 1;
}

bool zString::CheckExtension(const char* ext) const {
  z_assert(ext);
  const char* extStr = this->GetExtension();
  if (!extStr) return false;
  // The comparison is case-sensitive.
  return 0 == strcmp(ext, extStr);
}

void zString::StripExtension() {
  const char* ext = this->GetExtension();
  // Cuts at the dot itself, so "file.txt" becomes "file".
  if (ext) this->TerminateAtIndex(int(ext - this->Get()) - 1);
}

zString zString::ExtractFileName() const {
  const char* p = this->GetLastSlash();
  // Without any separator the whole string is the file name.
  if (p) return zString(p + 1);
  return *this;
}

zString zString::ExtractDirName() const {
  zString dir(*this);
  int len = dir.Length();
  // A trailing separator is dropped first, then everything after the last separator: "a/b/c/"
  // becomes "a/b/c" and then "a/b/"; a string without a separator comes back whole.
  if ((len > 0) && IsSeparator(dir.Get()[len - 1])) dir.TerminateAtIndex(len - 1);
  const char* p = dir.GetLastSlash();
  if (p) {
    int cut = int(p - dir.Get()) + 1;
    if (cut < dir.Length()) dir.TerminateAtIndex(cut);
  }
  // re-store so that a short result goes back to the local buffer
  return zString(dir.Get());
}

zString operator+(const zString& a, const zString& b) {
  zString s(a);
  s.Append(b);
  return s;
}

std::string zFormatStringV(const char* fmt, va_list args) {
  va_list measure;
  // vsnprintf consumes its va_list, so the length is measured on a copy and args stays usable for
  // the real write.
  va_copy(measure, args);
  const int len = vsnprintf(nullptr, 0, fmt, measure);
  va_end(measure);
  // A result of zero or less, meaning empty output or a format error, gives an empty string.
  if (len <= 0) return std::string();
  // One extra byte takes the NUL that vsnprintf writes, and the resize drops it again.
  std::string out(size_t(len) + 1, '\0');
  vsnprintf(out.data(), out.size(), fmt, args);
  out.resize(size_t(len));
  return out;
}

std::string zFormatString(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = zFormatStringV(fmt, args);
  va_end(args);
  return out;
}
