// zTabComplete: cycling through the candidates that start with a prefix.
#include "util/ztabcomplete.h"

#include <cstring>

#include "kernel/ztypes.h"

// A null text means an empty prefix; the search restarts at the first candidate.
void zTabComplete::SetPrefix(const char* text) {
  this->prefix = text ? text : "";
  this->nextIndex = 0;
}

void zTabComplete::ClearCandidates() {
  this->candidates.clear();
  this->nextIndex = 0;
}

void zTabComplete::AddCandidate(const zString& str) {
  // Candidates must not be empty; duplicates are kept.
  z_assert(!str.IsEmpty());
  this->candidates.push_back(str);
}

bool zTabComplete::Matches(const zString& candidate) const {
  const size_t n = std::strlen(this->prefix.Get());
  // An empty prefix matches every candidate, and the comparison is case-sensitive.
  if (n == 0) return true;
  return std::strlen(candidate.Get()) >= n && 0 == std::memcmp(candidate.Get(), this->prefix.Get(), n);
}

// Searches from nextIndex to the end, then wraps to the start, so repeated calls cycle: with "ab",
// "ac", "b" and prefix "a" they return "ab", "ac", "ab". With no match the prefix itself comes
// back.
const char* zTabComplete::GetNextMatch() {
  const int count = int(this->candidates.size());
  // Keeps nextIndex within the candidate count.
  if (this->nextIndex > count) this->nextIndex = count;
  for (int pass = 0; pass < 2; pass++) {
    const int from = pass == 0 ? this->nextIndex : 0;
    const int to = pass == 0 ? count : this->nextIndex;
    for (int i = from; i < to; i++) {
      if (this->Matches(this->candidates[size_t(i)])) {
        this->nextIndex = i + 1;
        return this->candidates[size_t(i)].Get();
      }
    }
  }
  return this->prefix.Get();
}
