// Cloning an object while the working object is the object itself: the copy
// lands among the object's own children and must not be cloned again.
#include "persist_fixture.h"

namespace {
int CountChildren(const zRoot* r) {
  int n = 0;
  for (zRoot* c = r->GetHead(); c; c = c->GetSucc()) n++;
  return n;
}
}  // namespace

TEST_F(PersistTest, CloneIntoItsOwnSubtreeCopiesOnlyTheOriginalChildren) {
  zPersistTestNode* src = BuildTree("/usr/self");
  const int childrenBefore = CountChildren(src);
  ks->SetCwd(src);

  zObject* copy = src->Clone("copy");
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(src, ks->GetCwd());
  EXPECT_EQ(ks->Lookup("/usr/self/copy"), copy);
  EXPECT_EQ(childrenBefore + 1, CountChildren(src));
  // The copy holds copies of the original children only, not of itself.
  EXPECT_EQ(nullptr, ks->Lookup("/usr/self/copy/copy"));
  EXPECT_EQ(childrenBefore, CountChildren(static_cast<zRoot*>(copy)));
}
