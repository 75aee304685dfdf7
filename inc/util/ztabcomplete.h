/*
  zTabComplete: the state of cycling tab completion. The owner sets the
  prefix being completed and the candidate names; each GetNextMatch returns
  the next candidate starting with the prefix, wrapping around, or the
  prefix itself when none does.

      tc.SetPrefix("al");
      tc.ClearCandidates();
      tc.AddCandidate("alpha"); tc.AddCandidate("beta"); tc.AddCandidate("alps");
      tc.GetNextMatch();   // "alpha", then "alps", then "alpha" again
*/
#pragma once

#include <vector>

#include "util/zstring.h"

class zTabComplete {
 public:
  zTabComplete() : nextIndex(0) {}

  // The prefix to complete; the search starts at the first candidate again.
  void SetPrefix(const char* text);
  // The prefix.
  const char* GetPrefix() const { return this->prefix.Get(); }
  // Removes every candidate; the search starts at the first again.
  void ClearCandidates();
  // Appends a candidate (asserts it is not empty).
  void AddCandidate(const zString& str);
  // The number of candidates.
  int GetNumCandidates() const { return int(this->candidates.size()); }
  // The next candidate that starts with the prefix (case-sensitive), wrapping around; the prefix when none does.
  const char* GetNextMatch();

 private:
  // True when `candidate` starts with the prefix (an empty prefix matches everything).
  bool Matches(const zString& candidate) const;

  zString prefix;
  std::vector<zString> candidates;
  int nextIndex;
};
