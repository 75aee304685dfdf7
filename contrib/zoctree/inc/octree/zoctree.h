/*
  zOctree: a spatial index of axis-aligned boxes (script class "zoctree").

  The tree's nodes come from a fixed pool of 4096 inside the octree object;
  elements (zOctElement) are embedded in the objects they index, so adding,
  moving and removing never allocates. The root covers +-100000 on every
  axis. The tree's shape changes only in BalanceTree: a leaf holding more
  than `subdiv_num` elements splits into eight octants, a subtree holding
  that many or fewer collapses into its node. Queries are visitors
  (zOctSphere, zOctBBox, zOctFrustum) that gather element pointers into an
  array the caller provides:

      zOctree* tree = (zOctree*)ks->New("zoctree", "/usr/tree");
      tree->AddElement(&obj->elm);                 // lands in the root
      tree->UpdateElement(&obj->elm, pos, radius); // placed by its box
      tree->BalanceTree();
      zOctSphere* s = (zOctSphere*)ks->NewUnnamed("zoctsphere");
      s->SetSphere(sphere(centre, r));
      int n = tree->Collect(s, array, capacity);

  Every element must be removed before the tree dies. Main thread only.
*/
#pragma once

#include <cstdint>

#include "kernel/zautoref.h"
#include "kernel/zroot.h"
#include "mathlib/bbox3.h"
#include "mathlib/sphere.h"
#include "mathlib/vector.h"
#include "util/zlist.h"
#include "util/znode.h"

class zClass;
class zKernelServer;
class zGfxServer2;
class zOctNode;
class zOctree;

// The element embedded in each indexed object; its list node's user pointer is the owner.
class zOctElement : public zNode {
 public:
  // All zero, in no tree.
  zOctElement() : octnode(nullptr), radius(0.0f), collect_flags(0) {}
  // Asserts "octnode == NULL".
  ~zOctElement();
  zOctElement(const zOctElement&) = delete;
  zOctElement& operator=(const zOctElement&) = delete;

  // Position and radius; the box is pos +- r (asserts "r > 0.0f").
  void Set(const vector3& p, float r);
  // Position, radius and box corners stored as given (asserts "r > 0.0f").
  void Set(const vector3& p, float r, const vector3& v0, const vector3& v1);

  zOctNode* octnode;
  vector3 pos;
  vector3 p0;
  vector3 p1;
  float radius;
  int collect_flags;
};

// One record of the node pool.
class zOctNode {
 public:
  // Zero corners, no parent, no children, empty list.
  zOctNode();
  // Asserts "0 == all_num_elms" and "elm_list.IsEmpty()".
  ~zOctNode();
  zOctNode(const zOctNode&) = delete;
  zOctNode& operator=(const zOctNode&) = delete;

  zOctNode* parent;
  zOctNode* c[8];
  vector3 p0;
  vector3 p1;
  int32_t num_elms;
  int32_t all_num_elms;
  zList elm_list;
};

// Base of the visitors: remembers the tree; collects nothing.
class zOctVisitor : public zRoot {
 public:
  zOctVisitor() : octree(nullptr) {}
  // Runs the query on `tree` (the base only remembers it).
  virtual void Visit(zOctree* tree);
  // Appends one element to the tree's current collection.
  void collect(zOctElement* oe);

 protected:
  zOctree* octree;
};

// Sphere query: elements whose spheres meet the query sphere.
class zOctSphere : public zOctVisitor {
 public:
  zOctSphere() : sph(vector3(0.0f, 0.0f, 0.0f), 1.0f) {}
  // Sets the query sphere.
  void SetSphere(const sphere& s) { this->sph = s; }
  // The query sphere.
  const sphere& GetSphere() const { return this->sph; }
  // Runs the sphere query.
  void Visit(zOctree* tree) override;

 private:
  // Visits one node and its subtree.
  void VisitNode(zOctNode* n);
  sphere sph;
};

// Box query: elements whose boxes are not outside the query box.
class zOctBBox : public zOctVisitor {
 public:
  // Sets the query box.
  void SetBBox(const bbox3& b) { this->box = b; }
  // The query box.
  const bbox3& GetBBox() const { return this->box; }
  // Runs the box query.
  void Visit(zOctree* tree) override;
  // Classifies [a0,a1]x... against the query box: 0 outside, 1 equal, 2 inside, 4 containing, 8 partial.
  int Classify(const vector3& a0, const vector3& a1) const;

 private:
  // Visits one node and its subtree.
  void VisitNode(zOctNode* n);
  bbox3 box;
};

// Frustum query: elements whose boxes pass the six view planes of the graphics server's view and projection.
class zOctFrustum : public zOctVisitor {
 public:
  zOctFrustum();
  // Computes the planes from View x Projection (row-vector matrices).
  void SetupPlanes(const matrix44& viewProj);
  // Runs the frustum query with the graphics server's current transforms.
  void Visit(zOctree* tree) override;
  // The plane i (a, b, c, d) after SetupPlanes.
  const vector4& GetPlane(int i) const { return this->planes[i]; }
  // Tests a box against the planes of `mask`; false when outside, else `outMask` holds the straddled planes.
  bool BoxPasses(const vector3& p0, const vector3& p1, int mask, int& outMask) const;

 private:
  // Visits one node with the parent's plane mask.
  void VisitNode(zOctNode* n, int mask);
  vector4 planes[32];
};

class zOctree : public zRoot {
 public:
  // Number of nodes in the pool.
  static const int NumNodes = 4096;
  // Half size of the root box.
  static constexpr float RootExtent = 100000.0f;
  // Radius given to elements without a size of their own.
  static constexpr float HugeRadius = 199999.0f;

  // Links the pool and takes the root.
  zOctree();
  // Asserts "0 == this->tree_root->all_num_elms".
  ~zOctree() override;

  // Stores the number and re-balances at once.
  virtual void SetSubdivNum(int n);
  // The subdivision number (default 4).
  virtual int GetSubdivNum();
  // Switches drawing of the tree.
  virtual void SetVisualize(bool b);
  // Whether drawing is on.
  virtual bool GetVisualize();
  // Inserts an element that is in no tree (asserts "NULL == oe->octnode"); it lands in the root.
  virtual void AddElement(zOctElement* oe);
  // Removes an element from its node (asserts "oe->octnode").
  virtual void RemElement(zOctElement* oe);
  // Re-places an element by position and box; the radius is the largest half extent.
  virtual void UpdateElement(zOctElement* oe, const vector3& pos, const bbox3& box);
  // Re-places an element by position and radius (radius <= 0 becomes 199999).
  virtual void UpdateElement(zOctElement* oe, const vector3& pos, float radius);
  // Splits full leaves and collapses sparse subtrees, from the root.
  virtual void BalanceTree();
  // Runs a visitor and returns the number of elements stored in `array` (at most `size`).
  virtual int Collect(zOctVisitor* visitor, zOctElement** array, int size);
  // Draws the nodes and elements when visualize is set.
  virtual void Visualize();

  // The root node.
  zOctNode* GetRoot() const { return this->tree_root; }
  // Appends every element of the node's subtree to the collection, setting their flags.
  void recurse_collect_nodes_with_flags(zOctNode* n, int flags);
  // Stores an element in the collection; false (with `overflowMsg` printed) when full.
  bool StoreCollected(zOctElement* oe, const char* overflowMsg);
  // Number of pool nodes on the free list.
  int GetNumFreeNodes() const;
  // True when the element's box lies inside the node's box, boundaries included.
  static bool ElementFits(const zOctElement* oe, const zOctNode* n);

 private:
  // Takes a node from the pool with a parent and a box; null when the pool is empty.
  zOctNode* AllocNode(zOctNode* parent, const vector3& p0, const vector3& p1);
  // Returns an empty leaf to the pool.
  void FreeNode(zOctNode* n);
  // Links an element into a node, counting up to the root.
  void AddToNode(zOctElement* oe, zOctNode* n);
  // Unlinks an element from its node, counting down to the root.
  void RemFromNode(zOctElement* oe);
  // The deepest node below `n` that the element fits (first child in index order).
  zOctNode* FindNodeDown(zOctElement* oe, zOctNode* n);
  // The first node from `n` upward that the element fits, or null.
  zOctNode* FindNodeUp(zOctElement* oe, zOctNode* n);
  // Inserts an element that is in no tree.
  void InsertElement(zOctElement* oe);
  // Moves an element to the node that fits its current box.
  void ReplaceElement(zOctElement* oe);
  // Splits a leaf into eight children; false when the pool is short.
  bool SplitNode(zOctNode* n);
  // Moves a subtree's elements into `n` and returns its children to the pool.
  void CollapseNode(zOctNode* n);
  // One balancing step and recursion.
  void BalanceNode(zOctNode* n);
  // Draws one node and its subtree.
  void VisualizeNode(zOctNode* n, zGfxServer2* gfx);

  int subdiv_num;
  bool visualize;
  zOctNode* tree_root;
  zOctNode* free_root;
  zOctNode node_pool[NumNodes];
  int ext_array_index;
  int ext_array_size;
  zOctElement** ext_collect_array;
  zAutoRef<zGfxServer2> ref_gfx;
  int pool_warned;
};
