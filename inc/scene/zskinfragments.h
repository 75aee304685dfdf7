/*
  zSkinFragments: the fragments of a skinned shape node. A fragment is one
  draw call of the GPU skinning renderer: a mesh group and the joint palette
  whose slots the group's vertex joint indices refer to.

      fragments.BeginFragments(1);
      fragments.SetFragGroupIndex(0, 0);
      fragments.BeginJointPalette(0, 2);
      const int joints[8] = {1, 0};
      fragments.SetJointIndices(0, 0, joints);
      ...
      fragments.Render(renderer, skeleton);   // between Begin and End of the renderer

  Fragment, slot and size arguments come from scripts and files: every
  setter checks them, logs a refusal naming the owning node and changes
  nothing. New palette slots name joint 0. A palette holds at most 72 slots.
  Drawing skips a fragment whose palette names a joint outside the skeleton
  (logged once per fragment).
*/
#pragma once

#include <vector>

#include "character/zcharjointpalette.h"

class zCharSkeleton;
class zCharSkinRenderer;
class zObject;
class zPersistServer;
class zRoot;

class zSkinFragments {
 public:
  // One draw call: a mesh group and its joint palette.
  struct Fragment {
    int groupIndex = 0;
    zCharJointPalette jointPalette;
    // Set once the fragment was skipped for a joint outside the skeleton.
    bool loggedBadJoint = false;
  };

  // No fragments; messages name `owner` (the node).
  explicit zSkinFragments(const zRoot* owner) : owner(owner) {}

  // Replaces the fragments by `num` default ones; false (logged) for num <= 0.
  bool BeginFragments(int num);
  // Sets a fragment's mesh group; false (logged) for a bad fragment.
  bool SetFragGroupIndex(int fragment, int group);
  // A fragment's mesh group; -1 (logged) for a bad fragment.
  int GetFragGroupIndex(int fragment) const;
  // Gives a fragment's palette `size` slots naming joint 0; false (logged) for a bad fragment or size outside 0..72.
  bool BeginJointPalette(int fragment, int size);
  // Writes 8 joint indices into slots first.. first+7, dropping those past the palette; false (logged) for bad args.
  bool SetJointIndices(int fragment, int firstSlot, const int (&jointIndices)[8]);
  // Sizes a fragment's palette to `count` and writes the joints in groups of eight; false (logged, nothing changed) for bad args.
  bool SetJointPalette(int fragment, const std::vector<int>& joints);
  // Number of fragments.
  int GetNumFragments() const { return int(this->fragments.size()); }
  // A fragment's palette size; -1 (logged) for a bad fragment.
  int GetJointPaletteSize(int fragment) const;
  // The joint of a palette slot; -1 (logged) for a bad fragment or slot.
  int GetJointIndex(int fragment, int slot) const;
  // True for 0 <= fragment < GetNumFragments().
  bool IsValidFragment(int fragment) const { return fragment >= 0 && fragment < this->GetNumFragments(); }

  // Draws every fragment in order with the renderer (inside its Begin/End); the number drawn.
  int Render(zCharSkinRenderer& renderer, const zCharSkeleton& skeleton);
  // Writes beginfragments .. endfragments for `node` when there are fragments.
  void Save(zPersistServer* ps, zObject* node) const;

 private:
  // Logs a refusal (false) unless the fragment exists.
  bool CheckFragment(const char* what, int fragment) const;

  const zRoot* owner;
  std::vector<Fragment> fragments;
};
