// Tests of zNode/zList, zStrList, zHashList and zStack.
#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include <string>
#include <vector>

#include "util/zhashlist.h"
#include "util/zlist.h"
#include "util/zstack.h"
#include "util/zstrfuncs.h"
#include "util/zstrlist.h"

namespace {

using ztest::kAssertBanner;

// Collects the user pointer of each node from head to tail, read back as an integer so the order
// can be compared against the small numbers that P turns into pointers.
std::vector<intptr_t> Forward(const zList& l) {
  std::vector<intptr_t> out;
  for (zNode* n = l.GetHead(); n; n = n->GetSucc()) out.push_back(reinterpret_cast<intptr_t>(n->GetPtr()));
  return out;
}

// The same walk from tail to head; checking both directions proves that the predecessor and
// successor links agree.
std::vector<intptr_t> Backward(const zList& l) {
  std::vector<intptr_t> out;
  for (zNode* n = l.GetTail(); n; n = n->GetPred()) out.push_back(reinterpret_cast<intptr_t>(n->GetPtr()));
  return out;
}

// Turns a small integer into a node's user pointer; the pointer is only stored and compared, never
// dereferenced.
void* P(intptr_t i) {
  return reinterpret_cast<void*>(i);
}

// The names of a hash list's nodes in list order, head first.
std::vector<std::string> Names(const zHashList& l) {
  std::vector<std::string> out;
  for (zHashNode* n = l.GetHead(); n; n = n->GetSucc()) out.push_back(n->GetName());
  return out;
}

}  // namespace

TEST(zList, LinkOrderAndEnds) {
  zList list;
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(nullptr, list.GetHead());
  EXPECT_EQ(nullptr, list.GetTail());
  // RemHead on an empty list returns null rather than asserting.
  EXPECT_EQ(nullptr, list.RemHead());

  zNode a(P(1)), b(P(2)), c(P(3)), d(P(4));
  list.AddTail(&b);
  list.AddHead(&a);
  list.AddTail(&d);
  // c links itself in front of d through the node alone, without naming the list, so the order
  // becomes a, b, c, d.
  c.InsertBefore(&d);
  EXPECT_EQ((std::vector<intptr_t>{1, 2, 3, 4}), Forward(list));
  EXPECT_EQ((std::vector<intptr_t>{4, 3, 2, 1}), Backward(list));
  EXPECT_EQ(nullptr, a.GetPred());
  EXPECT_EQ(nullptr, d.GetSucc());
  EXPECT_TRUE(c.IsLinked());

  c.Remove();
  EXPECT_FALSE(c.IsLinked());
  c.InsertAfter(&a);
  EXPECT_EQ((std::vector<intptr_t>{1, 3, 2, 4}), Forward(list));

  // RemHead and RemTail return the node they unlink, and that node then reports itself as
  // unlinked.
  EXPECT_EQ(&a, list.RemHead());
  EXPECT_EQ(&d, list.RemTail());
  EXPECT_FALSE(a.IsLinked());
  b.Remove();
  c.Remove();
  EXPECT_TRUE(list.IsEmpty());

  // a copied node starts unlinked with the same user pointer
  list.AddTail(&a);
  zNode copy(a);
  EXPECT_FALSE(copy.IsLinked());
  EXPECT_EQ(P(1), copy.GetPtr());
  // The list is emptied before the nodes leave scope, since the death tests below show that
  // destroying a linked node asserts.
  list.RemHead();
}

// Each block runs in a child process: deleting a node still in a list, deleting a list that still
// holds a node, and removing a node that was never linked must each hit an assertion.
TEST(zListDeathTest, LinkedNodeOrFullListDestroyed) {
  EXPECT_DEATH(
      {
        zList list;
        zNode* n = new zNode;
        list.AddTail(n);
        delete n;
      },
      kAssertBanner);
  EXPECT_DEATH(
      {
        zNode n;
        zList* list = new zList;
        list->AddTail(&n);
        delete list;
      },
      kAssertBanner);
  EXPECT_DEATH(
      {
        zNode n;
        n.Remove();
      },
      kAssertBanner);
}

TEST(zStrList, FindByName) {
  zStrList list;
  zStrNode a("gfx", P(1)), b("input", P(2)), c("gfx", P(3));
  list.AddTail(&a);
  list.AddTail(&b);
  list.AddTail(&c);
  // Find walks from the head and compares names case-sensitively, so of the two "gfx" nodes the
  // earlier one is returned and "Input" matches nothing.
  EXPECT_EQ(&a, list.Find("gfx"));  // first of equal names, from the head
  EXPECT_EQ(&b, list.Find("input"));
  EXPECT_EQ(nullptr, list.Find("Input"));
  EXPECT_EQ(&b, list.GetHead()->GetSucc());
  zStrNode unnamed(P(9));
  EXPECT_EQ(nullptr, unnamed.GetName());
  // Drains the list so that the stack-allocated nodes are unlinked when they are destroyed.
  while (list.RemHead()) {
  }
}

TEST(zHashList, FindThroughTableInListOrder) {
  // With 64 buckets and 200 names, some buckets must hold several nodes, so Find has to compare
  // names within a bucket and not stop at the bucket.
  zHashList list(64);
  std::vector<zHashNode*> nodes;
  // enough names that several share a bucket
  for (int i = 0; i < 200; i++) {
    std::string name = "node" + std::to_string(i);
    nodes.push_back(new zHashNode(name.c_str()));
    list.AddTail(nodes.back());
  }
  for (int i = 0; i < 200; i++) {
    std::string name = "node" + std::to_string(i);
    EXPECT_EQ(nodes[i], list.Find(name.c_str())) << name;
  }
  EXPECT_EQ(nullptr, list.Find("node200"));
  EXPECT_EQ(nodes[0], list.GetHead());
  EXPECT_EQ(nodes[199], list.GetTail());

  // equal names: the node added last is found
  zHashNode dup("node7");
  list.AddTail(&dup);
  // Unlike zStrList, lookup of an equal name returns the node added last, while the list order
  // still keeps dup at the tail.
  EXPECT_EQ(&dup, list.Find("node7"));
  dup.Remove();
  EXPECT_EQ(nodes[7], list.Find("node7"));

  // renaming a linked node moves it to the bucket of its new name
  nodes[3]->SetName("renamed");
  EXPECT_EQ(nodes[3], list.Find("renamed"));
  EXPECT_EQ(nullptr, list.Find("node3"));

  // removal unlinks from list and table
  nodes[5]->Remove();
  EXPECT_EQ(nullptr, list.Find("node5"));
  EXPECT_FALSE(nodes[5]->IsLinked());
  nodes[5]->SetName("unlinked");  // only renames
  EXPECT_EQ(nullptr, list.Find("unlinked"));
  delete nodes[5];

  zHashNode* head = list.RemHead();
  EXPECT_EQ(nodes[0], head);
  EXPECT_EQ(nullptr, list.Find("node0"));
  // Nodes taken off the list belong to the caller and are deleted here; the loop frees all the
  // rest, including the renamed node.
  delete head;
  while (zHashNode* n = list.RemHead()) delete n;
  EXPECT_TRUE(list.IsEmpty());
}

TEST(zHashList, SmallListOrder) {
  zHashList list;
  zHashNode a("b"), b("a"), c("c");
  list.AddTail(&a);
  list.AddTail(&b);
  // The list order follows the add calls and not the names, which differ from the variable names
  // on purpose.
  list.AddHead(&c);
  EXPECT_EQ((std::vector<std::string>{"c", "b", "a"}), Names(list));
  EXPECT_EQ(&b, list.Find("a"));
  EXPECT_EQ(&b, list.RemTail());
  EXPECT_EQ(&a, list.GetTail());
  list.RemHead();
  list.RemHead();
  EXPECT_TRUE(list.IsEmpty());
}

TEST(zStack, PushPopTop) {
  zStack<const char*> s;
  EXPECT_TRUE(s.IsEmpty());
  // Pop on an empty stack returns null, whereas Top on an empty stack asserts.
  EXPECT_EQ(nullptr, s.Pop());
  s.Push("a");
  s.Push("b");
  EXPECT_STREQ("b", s.Top());
  EXPECT_STREQ("b", s.Pop());
  EXPECT_STREQ("a", s.Pop());
  EXPECT_EQ(nullptr, s.Pop());
  EXPECT_DEATH(s.Top(), kAssertBanner);

  // nodes left on the stack are freed with it (checked by the leak checker)
  zStack<zString> left;
  left.Push(zString("a value long enough for the heap"));
  left.Push(zString("x"));
}
