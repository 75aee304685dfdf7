/*
  zCharJointPalette: the skeleton joints one fragment of a skinned mesh uses.
  A vertex's joint index i refers to palette slot i, which stands for the
  skeleton joint GetJointIndexAt(i).

      zCharJointPalette p;
      p.BeginJoints(2);
      p.SetJointIndex(0, 5);
      p.SetJointIndex(1, 6);
      p.EndJoints();

  A new palette's slots all name joint 0; indices are checked against the
  skeleton when the palette is used.
*/
#pragma once

#include <cstddef>
#include <vector>

class zCharJointPalette {
 public:
  // Sizes the palette to `n` slots (n < 0: none), every slot naming joint 0.
  void BeginJoints(int n) { this->jointIndices.assign(n > 0 ? size_t(n) : 0, 0); }
  // Sets the joint of slot `i`; false for a slot outside the palette.
  bool SetJointIndex(int i, int jointIndex) {
    if (i < 0 || i >= this->GetNumJoints()) return false;
    this->jointIndices[size_t(i)] = jointIndex;
    return true;
  }
  // Ends the definition (nothing to do).
  void EndJoints() {}
  // Number of slots.
  int GetNumJoints() const { return int(this->jointIndices.size()); }
  // The skeleton joint of slot `i` (the caller keeps i within the palette).
  int GetJointIndexAt(int i) const { return this->jointIndices[size_t(i)]; }

 private:
  std::vector<int> jointIndices;
};
