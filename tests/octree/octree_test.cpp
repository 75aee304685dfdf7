// zOctree: placement, the split and collapse rules, straddlers, queries,
// overflow, and a randomized property test of the tree's invariants.
#include "common/capturelog.h"
#include "common/scriptcmd.h"
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kernel/zkernelserver.h"
#include "octree/zoctree.h"
#include "octree/zoctreepackage.h"

namespace {

// An indexed object with its embedded element.
struct Item {
  // Stores a back pointer from the embedded element to its Item; doing it in the constructor gives
  // each of the fixture's 600 items this pointer before any of them is added to a tree.
  Item() { elm.SetPtr(this); }
  zOctElement elm;
};

// Each test gets a fresh kernel server with the octree package loaded and a tree at /usr/tree, and
// the server's log is captured so tests can count or find log lines.
class OctreeTest : public ::testing::Test {
 protected:
  // The package is added before New("zoctree") so that the class can be created, and the log
  // handler is set first so messages from creation are captured too.
  void SetUp() override {
    this->ks = new zKernelServer;
    this->ks->AddPackage(zoctree_package);
    this->ks->SetLogHandler(&this->log);
    this->tree = static_cast<zOctree*>(this->ks->New("zoctree", "/usr/tree"));
  }
  void TearDown() override {
    // Only items whose octnode is set are still in the tree; they are removed first so the tree is
    // empty when it is released.
    for (Item& it : this->items) {
      if (it.elm.octnode) this->tree->RemElement(&it.elm);
    }
    this->tree->Release();
    this->ks->SetLogHandler(nullptr);
    delete this->ks;
  }
  // Adds item i and places it at `pos` with radius `r`.
  void Place(int i, const vector3& pos, float r) {
    // AddElement puts the element in the root with the huge default box (see the first test);
    // UpdateElement then moves it to its real place.
    this->tree->AddElement(&this->items[i].elm);
    this->tree->UpdateElement(&this->items[i].elm, pos, r);
  }
  // Runs a sphere query with room for `cap` elements.
  std::vector<zOctElement*> Sphere(const vector3& c, float r, int cap, int* count = nullptr) {
    zOctSphere* s = static_cast<zOctSphere*>(this->ks->NewUnnamed("zoctsphere"));
    s->SetSphere(sphere(c, r));
    // The vector is resized to the count that Collect returns; the overflow test shows that this
    // count stops at cap when more elements match.
    std::vector<zOctElement*> out((size_t)cap + 1);
    const int n = this->tree->Collect(s, out.data(), cap);
    s->Release();
    out.resize((size_t)n);
    if (count) *count = n;
    return out;
  }
  // Checks the tree's invariants below `n`; returns the number of elements found.
  int Check(zOctNode* n) {
    // Counts the elements in this node's own list; each must point back to this node, and each
    // outside the root must fit its node's box, because the root alone holds straddlers and
    // oversized boxes.
    int own = 0;
    for (zNode* node = n->elm_list.GetHead(); node; node = node->GetSucc()) {
      zOctElement* oe = static_cast<zOctElement*>(node);
      EXPECT_EQ(n, oe->octnode);
      if (n != this->tree->GetRoot()) {
        EXPECT_TRUE(zOctree::ElementFits(oe, n));
      }
      own++;
    }
    EXPECT_EQ(own, n->num_elms);
    int all = own;
    // Whether the node is a leaf is read from c[0], and every other child slot must agree: either
    // all eight are null or none is.
    const bool leaf = nullptr == n->c[0];
    for (zOctNode* child : n->c) {
      EXPECT_EQ(leaf, nullptr == child);
      if (child) {
        EXPECT_EQ(n, child->parent);
        all += this->Check(child);
      }
    }
    // all_num_elms must equal this node's own elements plus every element below it, found by
    // recursing into each child.
    EXPECT_EQ(all, n->all_num_elms);
    return all;
  }
  // The node's depth below the root.
  static int Depth(const zOctNode* n) {
    // Counts the steps up to the root, so the root has depth 0.
    int d = 0;
    for (; n->parent; n = n->parent) d++;
    return d;
  }

  zKernelServer* ks = nullptr;
  zOctree* tree = nullptr;
  ztest::CaptureLog log;
  // The vector is never resized, so each element's address stays the same for as long as it is
  // linked into the tree.
  std::vector<Item> items = std::vector<Item>(600);
};

// A new element has radius 199999 and a box of ±199999, so it stays in the root until it is
// updated; the default subdivision number is 4.
TEST_F(OctreeTest, AddedElementSitsInTheRootWithTheHugeBox) {
  this->tree->AddElement(&this->items[0].elm);
  const zOctElement& e = this->items[0].elm;
  EXPECT_EQ(this->tree->GetRoot(), e.octnode);
  EXPECT_FLOAT_EQ(199999.0f, e.radius);
  EXPECT_FLOAT_EQ(-199999.0f, e.p0.x);
  EXPECT_FLOAT_EQ(199999.0f, e.p1.z);
  EXPECT_EQ(1, this->tree->GetRoot()->all_num_elms);
  EXPECT_EQ(4, this->tree->GetSubdivNum());
}

// Six elements are more than the default of 4, so balancing splits the root; an update with radius
// 0 or a negative radius resets the element to the huge box in the root, and a box that reaches x
// = 150000 also stays in the root.
TEST_F(OctreeTest, NonPositiveRadiusAndOversizedBoxesStayInTheRoot) {
  for (int i = 0; i < 6; i++) this->Place(i, vector3(10.0f * (float)i, 5.0f, 5.0f), 1.0f);
  this->tree->BalanceTree();
  ASSERT_NE(nullptr, this->tree->GetRoot()->c[0]);
  for (float r : {0.0f, -3.0f}) {
    this->tree->UpdateElement(&this->items[0].elm, vector3(1.0f, 1.0f, 1.0f), r);
    EXPECT_EQ(this->tree->GetRoot(), this->items[0].elm.octnode) << r;
    EXPECT_FLOAT_EQ(199999.0f, this->items[0].elm.radius);
  }
  bbox3 big;
  big.SetCorners(vector3(-5.0f, -5.0f, -5.0f), vector3(150000.0f, 5.0f, 5.0f));
  this->tree->UpdateElement(&this->items[1].elm, vector3(0.0f, 0.0f, 0.0f), big);
  EXPECT_EQ(this->tree->GetRoot(), this->items[1].elm.octnode);
  this->Check(this->tree->GetRoot());
}

// Updates alone never split. One balance splits the five elements into eight children, using 1 + 8
// nodes, hence NumNodes - 9 free. Child index: bit 1 = lower x, 2 = lower y, 4 = lower z, so
// (-50,-50,-50) goes to 1+2+4 = 7. After two removals the 3 left are not more than 4, so balancing
// collapses the root back to a leaf.
TEST_F(OctreeTest, FiveInDistinctOctantsSplitThenCollapse) {
  const vector3 pos[5] = {{50, 50, 50}, {-50, 50, 50}, {50, -50, 50}, {50, 50, -50}, {-50, -50, -50}};
  for (int i = 0; i < 5; i++) this->Place(i, pos[i], 1.0f);
  EXPECT_EQ(nullptr, this->tree->GetRoot()->c[0]);  // updates never split
  this->tree->BalanceTree();
  zOctNode* root = this->tree->GetRoot();
  ASSERT_NE(nullptr, root->c[0]);
  EXPECT_EQ(0, root->num_elms);
  // child 0 lies above the centre on every axis, bit 1 selects the lower x half, 2 y, 4 z
  EXPECT_EQ(root->c[0], this->items[0].elm.octnode);
  EXPECT_EQ(root->c[1], this->items[1].elm.octnode);
  EXPECT_EQ(root->c[2], this->items[2].elm.octnode);
  EXPECT_EQ(root->c[4], this->items[3].elm.octnode);
  EXPECT_EQ(root->c[7], this->items[4].elm.octnode);
  EXPECT_EQ(zOctree::NumNodes - 9, this->tree->GetNumFreeNodes());
  this->tree->RemElement(&this->items[3].elm);
  this->tree->RemElement(&this->items[4].elm);
  this->tree->BalanceTree();
  EXPECT_EQ(nullptr, root->c[0]);
  EXPECT_EQ(3, root->num_elms);
  EXPECT_EQ(zOctree::NumNodes - 1, this->tree->GetNumFreeNodes());
  this->Check(root);
}

// Each element spans -2..2 on y and z and so crosses the root's centre planes; all five stay in
// the root after the split, and a second balance uses no more nodes.
TEST_F(OctreeTest, StraddlersStayInTheRootAndTheRootIsNotSplitAgain) {
  for (int i = 0; i < 5; i++) this->Place(i, vector3((float)i, 0.0f, 0.0f), 2.0f);
  this->tree->BalanceTree();
  zOctNode* root = this->tree->GetRoot();
  ASSERT_NE(nullptr, root->c[0]);
  EXPECT_EQ(5, root->num_elms);
  const int freeNodes = this->tree->GetNumFreeNodes();
  this->tree->BalanceTree();
  EXPECT_EQ(freeNodes, this->tree->GetNumFreeNodes());
  for (int i = 0; i < 5; i++) EXPECT_EQ(root, this->items[i].elm.octnode);
}

// The five elements lie within 0.4 of each other, so a single balance keeps splitting until they
// separate, below depth 5. Setting the number to 10 collapses the whole tree at once; setting it
// to 1 splits it again.
TEST_F(OctreeTest, ClusterCascadesInOneBalanceAndSubdivNumRebalances) {
  for (int i = 0; i < 5; i++) this->Place(i, vector3(1000.0f + 0.1f * (float)i, 1000.0f, 1000.0f), 0.01f);
  this->tree->BalanceTree();
  EXPECT_GT(Depth(this->items[0].elm.octnode), 5);
  this->Check(this->tree->GetRoot());
  this->tree->SetSubdivNum(10);
  EXPECT_EQ(nullptr, this->tree->GetRoot()->c[0]);
  EXPECT_EQ(zOctree::NumNodes - 1, this->tree->GetNumFreeNodes());
  this->tree->SetSubdivNum(1);
  EXPECT_NE(nullptr, this->tree->GetRoot()->c[0]);
  this->Check(this->tree->GetRoot());
}

// The five elements near 50000 drive splits along the positive octant, so the [0,10] box lands in
// a leaf whose corner is exactly the origin; its radius is the largest half extent, 5. Moving item
// 1 by half a unit keeps it in the same node and leaves that node's list head unchanged.
TEST_F(OctreeTest, BoundaryTouchFitsAndMovesInsideANodeKeepOrder) {
  for (int i = 0; i < 5; i++) this->Place(i, vector3(50000.0f, 50000.0f, 50000.0f + (float)i), 1.0f);
  this->tree->BalanceTree();
  // a box that touches the lower boundary of child 0 (and of its children) exactly still fits
  bbox3 touch;
  touch.SetCorners(vector3(0.0f, 0.0f, 0.0f), vector3(10.0f, 10.0f, 10.0f));
  this->tree->AddElement(&this->items[10].elm);
  this->tree->UpdateElement(&this->items[10].elm, vector3(5.0f, 5.0f, 5.0f), touch);
  const zOctNode* at = this->items[10].elm.octnode;
  ASSERT_NE(this->tree->GetRoot(), at);
  EXPECT_EQ(0.0f, at->p0.x);
  EXPECT_EQ(0.0f, at->p0.y);
  EXPECT_EQ(0.0f, at->p0.z);
  EXPECT_EQ(nullptr, at->c[0]);
  EXPECT_FLOAT_EQ(5.0f, this->items[10].elm.radius);
  zOctNode* n = this->items[1].elm.octnode;
  zNode* before = n->elm_list.GetHead();
  this->tree->UpdateElement(&this->items[1].elm, vector3(50000.5f, 50000.0f, 50001.0f), 1.0f);
  EXPECT_EQ(n, this->items[1].elm.octnode);
  EXPECT_EQ(before, n->elm_list.GetHead());
}

// With no balance all five are in the root and all lie in the sphere; only the first two are
// stored, and one overflow line is logged for each of the 3 left over.
TEST_F(OctreeTest, CollectOverflowStoresTheFirstInDepthFirstOrder) {
  for (int i = 0; i < 5; i++) this->Place(i, vector3((float)i, 0.0f, 0.0f), 0.5f);
  int count = 0;
  std::vector<zOctElement*> got = this->Sphere(vector3(2.0f, 0.0f, 0.0f), 100.0f, 2, &count);
  EXPECT_EQ(2, count);
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(&this->items[0].elm, got[0]);
  EXPECT_EQ(&this->items[1].elm, got[1]);
  EXPECT_EQ(3, this->log.Count("zOctVisitor::collect(): Overflow in collect array!\n"));
}

// The box's half extents are 10, 1 and 1, so its radius is 10. The sphere at 10.5 meets it (10.5 ≤
// 10 + 1), but the one at 11.5 does not. The first query box spans x 10..12 and only touches the
// element, which still counts; the one at 12 spans 11..13 and misses.
TEST_F(OctreeTest, SphereUsesTheRadiusAndBoxQueryCountsTouching) {
  bbox3 flat;
  flat.SetCorners(vector3(-10.0f, -1.0f, -1.0f), vector3(10.0f, 1.0f, 1.0f));
  this->tree->AddElement(&this->items[0].elm);
  this->tree->UpdateElement(&this->items[0].elm, vector3(0.0f, 0.0f, 0.0f), flat);
  // radius 10 (largest half extent): a sphere at distance 10.5 with radius 1 meets it
  EXPECT_EQ(1u, this->Sphere(vector3(0.0f, 0.0f, 10.5f), 1.0f, 4).size());
  EXPECT_EQ(0u, this->Sphere(vector3(0.0f, 0.0f, 11.5f), 1.0f, 4).size());
  zOctBBox* b = static_cast<zOctBBox*>(this->ks->NewUnnamed("zoctbbox"));
  b->SetBBox(bbox3(vector3(11.0f, 0.0f, 0.0f), vector3(1.0f, 1.0f, 1.0f)));  // touches x = 10
  zOctElement* out[4];
  EXPECT_EQ(1, this->tree->Collect(b, out, 4));
  EXPECT_EQ(2, this->items[0].elm.collect_flags);
  b->SetBBox(bbox3(vector3(12.0f, 0.0f, 0.0f), vector3(1.0f, 1.0f, 1.0f)));
  EXPECT_EQ(0, this->tree->Collect(b, out, 4));
  b->Release();
}

TEST_F(OctreeTest, FrustumCutsByNearAndFarPlanes) {
  zOctFrustum* f = static_cast<zOctFrustum*>(this->ks->NewUnnamed("zoctfrustum"));
  // an orthographic box: clip z = view z / 100 looking down +z, x and y within +-10
  matrix44 m;
  m.m[0][0] = 0.1f;
  m.m[1][1] = 0.1f;
  m.m[2][2] = 0.01f;
  f->SetupPlanes(m);
  int mask = 0;
  EXPECT_FALSE(f->BoxPasses(vector3(-1, -1, -5), vector3(1, 1, -1), 63, mask));    // behind the near plane
  EXPECT_FALSE(f->BoxPasses(vector3(-1, -1, 101), vector3(1, 1, 105), 63, mask));  // beyond the far plane
  EXPECT_TRUE(f->BoxPasses(vector3(-1, -1, 10), vector3(1, 1, 20), 63, mask));
  EXPECT_EQ(0, mask);
  // This box spans z -1..1, so it crosses the near plane while lying within the far plane and the
  // side planes.
  EXPECT_TRUE(f->BoxPasses(vector3(-1, -1, -1), vector3(1, 1, 1), 63, mask));
  EXPECT_EQ(1, mask);  // straddles the near plane only
  f->Release();
}

TEST_F(OctreeTest, ScriptCommands) {
  // A value of 0 is ignored and 7 is kept.
  ztest::ScriptCmd(this->tree, "setsubdivnum").I(7).Run();
  EXPECT_EQ(7, this->tree->GetSubdivNum());
  ztest::ScriptCmd(this->tree, "setsubdivnum").I(0).Run();
  EXPECT_EQ(7, this->tree->GetSubdivNum());
  // Elements at x 0, 3 and 6 with radius 1: a sphere of 2.5 at the origin reaches 3.5, so it finds
  // the first two and misses x = 6.
  for (int i = 0; i < 3; i++) this->Place(i, vector3((float)i * 3.0f, 0.0f, 0.0f), 1.0f);
  zOctSphere* s = static_cast<zOctSphere*>(this->ks->NewUnnamed("zoctsphere"));
  ztest::ScriptCmd(s, "setsphere").F(0.0f).F(0.0f).F(0.0f).F(2.5f).Run();
  EXPECT_EQ(2, ztest::ScriptCmd(this->tree, "collect").O(s).Run().Out()->GetI());
  s->Release();
}

// Random adds, moves, removes and balances; after every step the counts
// equal the list sizes, every element fits its node and a huge sphere finds all.
TEST_F(OctreeTest, RandomizedPropertyTest) {
  // A fixed seed makes every run take the same steps. Sizes go down to -1, so some updates take
  // the reset path for non-positive radii into the root.
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> coord(-120000.0f, 120000.0f);
  std::uniform_real_distribution<float> local(-100.0f, 100.0f);
  std::uniform_real_distribution<float> size(-1.0f, 500.0f);
  std::uniform_int_distribution<int> pick(0, (int)this->items.size() - 1);
  std::uniform_int_distribution<int> op(0, 9);
  int inTree = 0;
  for (int step = 0; step < 6000; step++) {
    Item& it = this->items[(size_t)pick(rng)];
    const int o = op(rng);
    // An item not in the tree is always added. Otherwise o selects a removal (0–1), a move with a
    // small radius (2–7) or a balance (8–9).
    if (!it.elm.octnode) {
      this->tree->AddElement(&it.elm);
      inTree++;
      const bool clustered = rng() % 2;
      const vector3 p = clustered ? vector3(local(rng), local(rng), local(rng)) : vector3(coord(rng), coord(rng), coord(rng));
      this->tree->UpdateElement(&it.elm, p, size(rng));
    } else if (o < 2) {
      this->tree->RemElement(&it.elm);
      inTree--;
    } else if (o < 8) {
      this->tree->UpdateElement(&it.elm, vector3(local(rng), coord(rng), local(rng)), size(rng) * 0.01f);
    } else {
      this->tree->BalanceTree();
    }
    // The tree is checked every 50 steps and on each of the last steps; a 1e7 sphere covers even
    // the ±199999 default boxes, so it must find every element.
    if (step % 50 == 0 || step > 5950) {
      ASSERT_EQ(inTree, this->Check(this->tree->GetRoot())) << step;
      ASSERT_EQ(inTree, (int)this->Sphere(vector3(0, 0, 0), 1e7f, (int)this->items.size()).size()) << step;
    }
  }
  this->tree->BalanceTree();
  EXPECT_EQ(inTree, this->Check(this->tree->GetRoot()));
  // a brute-force scan agrees with a small sphere query
  const vector3 c(0.0f, 0.0f, 0.0f);
  const float r = 60.0f;
  int brute = 0;
  for (Item& it : this->items) {
    if (!it.elm.octnode) continue;
    // This is the same rule the sphere query follows: a centre distance of at most r plus the
    // element's radius. Elements reset to radius 199999 therefore always count.
    const vector3 d = it.elm.pos - c;
    const float rr = r + it.elm.radius;
    if (d.x * d.x + d.y * d.y + d.z * d.z <= rr * rr) brute++;
  }
  EXPECT_EQ(brute, (int)this->Sphere(c, r, (int)this->items.size()).size());
}

TEST_F(OctreeTest, FullPoolLeavesLeavesUnsplitWithALogLine) {
  // With the number set to 1, a node splits whenever it holds two elements.
  this->tree->SetSubdivNum(1);
  // pairs of close elements spread over many cells need far more than 4096 nodes
  std::vector<Item> many(600);
  int n = 0;
  for (Item& it : many) {
    this->tree->AddElement(&it.elm);
    // Each pair shares a cell (cell = n / 2) on a 20-wide grid 7000 apart, for example n = 0 and 1
    // at x -70000 and -69999.999. Separating the pairs takes deep splits in 300 places, which uses
    // up the pool.
    const int cell = n / 2;
    const float x = (float)(cell % 20) * 7000.0f - 70000.0f, y = (float)(cell / 20) * 7000.0f - 70000.0f;
    this->tree->UpdateElement(&it.elm, vector3(x + 0.001f * (float)(n % 2), y, 12345.0f), 0.0001f);
    n++;
  }
  this->tree->BalanceTree();
  // Fewer than 8 free nodes means no further split is possible, yet the tree still holds and
  // counts all 600. After they are all removed, balancing returns every node except the root.
  EXPECT_LT(this->tree->GetNumFreeNodes(), 8);
  EXPECT_TRUE(this->log.Has("node pool of 4096 exhausted"));
  EXPECT_EQ(600, this->Check(this->tree->GetRoot()));
  for (Item& it : many) this->tree->RemElement(&it.elm);
  this->tree->BalanceTree();
  EXPECT_EQ(zOctree::NumNodes - 1, this->tree->GetNumFreeNodes());
}

TEST(OctreeDeathTest, FatalPreconditions) {
  // Setting a radius of 0 directly on an element is fatal, unlike UpdateElement on the tree, which
  // resets it. Removing an element that was never added also fails its octnode check.
  EXPECT_DEATH(
      {
        zOctElement e;
        e.Set(vector3(0, 0, 0), 0.0f);
      },
      "expression: r > 0.0f");
  EXPECT_DEATH(
      {
        zKernelServer* ks = new zKernelServer;
        ks->AddPackage(zoctree_package);
        zOctree* t = static_cast<zOctree*>(ks->New("zoctree", "/t"));
        zOctElement e;
        t->RemElement(&e);
      },
      "expression: oe->octnode");
}

}  // namespace
