// The octree's node pool, element placement, splitting, collapsing and
// balancing, and the drawing of the tree.
#include "octree/zoctree.h"

#include "gfx2/zgfxserver2.h"
#include "kernel/zkernelserver.h"

// Keeps the tree in a fixed pool whose free nodes form a list threaded through their parent
// pointers, so AllocNode and FreeNode never allocate. Elements enter through AddElement and move
// through UpdateElement, which sets the box and hands it to ReplaceElement: climb with FindNodeUp
// to a node that holds the box, then descend with FindNodeDown. Elements leave through RemElement.
// AddToNode and RemFromNode are where elements are linked to and unlinked from node lists and
// where the per-node counts change. Only BalanceNode changes the shape: it splits leaves holding
// more than subdiv_num elements and collapses subtrees holding that many or fewer.
Z_IMPLEMENT_CLASS(zOctree, zoctree, "zroot")

zOctElement::~zOctElement() {
  if (this->octnode) z_assert_failed("octnode == NULL", __FILE__, __LINE__);
}

void zOctElement::Set(const vector3& p, float r) {
  if (!(r > 0.0f)) z_assert_failed("r > 0.0f", __FILE__, __LINE__);
  this->pos = p;
  this->radius = r;
  // Example: pos (1,2,3) with r 2 gives the cube from (-1,0,1) to (3,4,5).
  this->p0 = vector3(p.x - r, p.y - r, p.z - r);
  this->p1 = vector3(p.x + r, p.y + r, p.z + r);
}

void zOctElement::Set(const vector3& p, float r, const vector3& v0, const vector3& v1) {
  if (!(r > 0.0f)) z_assert_failed("r > 0.0f", __FILE__, __LINE__);
  this->pos = p;
  this->radius = r;
  // The corners are stored unchecked; placement and the box and frustum tests use them, while the
  // sphere test uses r.
  this->p0 = v0;
  this->p1 = v1;
}

zOctNode::zOctNode() : parent(nullptr), num_elms(0), all_num_elms(0) {
  for (zOctNode*& child : this->c) child = nullptr;
}

zOctNode::~zOctNode() {
  if (0 != this->all_num_elms) z_assert_failed("0 == all_num_elms", __FILE__, __LINE__);
  if (!this->elm_list.IsEmpty()) z_assert_failed("elm_list.IsEmpty()", __FILE__, __LINE__);
}

zOctree::zOctree()
    : subdiv_num(4),
      visualize(false),
      tree_root(nullptr),
      free_root(nullptr),
      ext_array_index(0),
      ext_array_size(0),
      ext_collect_array(nullptr),
      ref_gfx("/sys/servers/gfx"),
      pool_warned(0) {
  // Node i's parent points to node i + 1 and the last node's stays null, so the free list runs
  // through the whole pool; the root then takes node 0, leaving 4095 free.
  for (int i = 0; i < NumNodes - 1; i++) this->node_pool[i].parent = &this->node_pool[i + 1];
  this->free_root = &this->node_pool[0];
  const float e = RootExtent;
  this->tree_root = this->AllocNode(nullptr, vector3(-e, -e, -e), vector3(e, e, e));
}

zOctree::~zOctree() {
  if (0 != this->tree_root->all_num_elms) z_assert_failed("0 == this->tree_root->all_num_elms", __FILE__, __LINE__);
  // Every node goes back to the pool empty, so the pool's destructors find nothing.
  this->CollapseNode(this->tree_root);
  this->tree_root->parent = nullptr;
  for (zOctNode& n : this->node_pool) n.parent = nullptr;
}

zOctNode* zOctree::AllocNode(zOctNode* parent, const vector3& p0, const vector3& p1) {
  zOctNode* n = this->free_root;
  // An empty pool gives null; SplitNode checks for eight free nodes before it allocates.
  if (!n) return nullptr;
  this->free_root = n->parent;
  n->parent = parent;
  n->p0 = p0;
  n->p1 = p1;
  return n;
}

void zOctree::FreeNode(zOctNode* n) {
  // Only empty leaves may come back. all_num_elms is reset and parent becomes the free-list link,
  // so the caller must also clear its own c[] entry.
  z_assert(n->elm_list.IsEmpty());
  z_assert(0 == n->num_elms);
  for (zOctNode* child : n->c) z_assert(nullptr == child);
  n->all_num_elms = 0;
  n->parent = this->free_root;
  this->free_root = n;
}

int zOctree::GetNumFreeNodes() const {
  int num = 0;
  // Walks the whole free list, so the cost grows with the number of free nodes.
  for (zOctNode* n = this->free_root; n; n = n->parent) num++;
  return num;
}

bool zOctree::ElementFits(const zOctElement* oe, const zOctNode* n) {
  return n->p0.x <= oe->p0.x && oe->p1.x <= n->p1.x && n->p0.y <= oe->p0.y && oe->p1.y <= n->p1.y &&
         n->p0.z <= oe->p0.z && oe->p1.z <= n->p1.z;
}

void zOctree::AddToNode(zOctElement* oe, zOctNode* n) {
  // num_elms counts this node's own list and all_num_elms its whole subtree, so every ancestor up
  // to the root gains one; RemFromNode undoes exactly this.
  n->num_elms++;
  for (zOctNode* p = n; p; p = p->parent) p->all_num_elms++;
  oe->octnode = n;
  n->elm_list.AddTail(oe);
}

void zOctree::RemFromNode(zOctElement* oe) {
  zOctNode* n = oe->octnode;
  n->num_elms--;
  for (zOctNode* p = n; p; p = p->parent) p->all_num_elms--;
  oe->octnode = nullptr;
  oe->Remove();
}

zOctNode* zOctree::FindNodeDown(zOctElement* oe, zOctNode* n) {
  // Takes the first child in index order that holds the whole box, and stops at a leaf or where no
  // child holds it. n itself is not checked, so the root can keep boxes larger than itself.
  // Example: a box of [9,11] on every axis under the root goes to c[0], the octant that is high on
  // all axes; a box x [-1,1] fits no child and stays.
  while (n->c[0]) {
    zOctNode* next = nullptr;
    for (zOctNode* child : n->c) {
      if (ElementFits(oe, child)) {
        next = child;
        break;
      }
    }
    if (!next) break;
    n = next;
  }
  return n;
}

zOctNode* zOctree::FindNodeUp(zOctElement* oe, zOctNode* n) {
  while (n && !ElementFits(oe, n)) n = n->parent;
  return n;
}

void zOctree::InsertElement(zOctElement* oe) {
  if (oe->octnode) z_assert_failed("NULL == oe->octnode", __FILE__, __LINE__);
  this->AddToNode(oe, this->FindNodeDown(oe, this->tree_root));
}

void zOctree::ReplaceElement(zOctElement* oe) {
  if (!oe->octnode) z_assert_failed("oe->octnode", __FILE__, __LINE__);
  // The climb starts at the current node; a box that fits nothing, such as one of radius 199999,
  // ends at the root before descending.
  zOctNode* n = this->FindNodeUp(oe, oe->octnode);
  if (!n) n = this->tree_root;
  n = this->FindNodeDown(oe, n);
  // Lists and counts are touched only when the node changes.
  if (n != oe->octnode) {
    this->RemFromNode(oe);
    this->AddToNode(oe, n);
  }
}

bool zOctree::SplitNode(zOctNode* n) {
  if (n->c[0]) z_assert_failed("NULL == n->c[0]", __FILE__, __LINE__);
  // A split takes eight nodes at once; with fewer free the leaf stays whole.
  if (this->GetNumFreeNodes() < 8) {
    this->pool_warned++;
    z_printf("zOctree::SplitNode(): node pool of %d exhausted, leaf left unsplit\n", NumNodes);
    return false;
  }
  const vector3 cen((n->p0.x + n->p1.x) * 0.5f, (n->p0.y + n->p1.y) * 0.5f, (n->p0.z + n->p1.z) * 0.5f);
  for (int i = 0; i < 8; i++) {
    vector3 q0, q1;
    // Bits 0, 1 and 2 of i choose the low half on x, y and z, and a clear bit the high half, so
    // c[0] is high on every axis and c[7] low.
    if (i & 1) { q0.x = n->p0.x; q1.x = cen.x; } else { q0.x = cen.x; q1.x = n->p1.x; }
    if (i & 2) { q0.y = n->p0.y; q1.y = cen.y; } else { q0.y = cen.y; q1.y = n->p1.y; }
    if (i & 4) { q0.z = n->p0.z; q1.z = cen.z; } else { q0.z = cen.z; q1.z = n->p1.z; }
    n->c[i] = this->AllocNode(n, q0, q1);
  }
  zNode* node = n->elm_list.GetHead();
  while (node) {
    // next is read first because moving an element unlinks it; elements that fit no child, such as
    // those across the centre, stay in n.
    zNode* next = node->GetSucc();
    zOctElement* oe = static_cast<zOctElement*>(node);
    for (zOctNode* child : n->c) {
      if (ElementFits(oe, child)) {
        this->RemFromNode(oe);
        this->AddToNode(oe, child);
        break;
      }
    }
    node = next;
  }
  return true;
}

void zOctree::CollapseNode(zOctNode* n) {
  if (!n->c[0]) return;
  // Depth first: each child first gathers its own subtree's elements, then they move up into n.
  // The counts of n and its ancestors end unchanged, since each move takes one off and adds it
  // back.
  for (int i = 0; i < 8; i++) {
    zOctNode* child = n->c[i];
    this->CollapseNode(child);
    while (zNode* node = child->elm_list.GetHead()) {
      zOctElement* oe = static_cast<zOctElement*>(node);
      this->RemFromNode(oe);
      this->AddToNode(oe, n);
    }
    if (!child->elm_list.IsEmpty()) z_assert_failed("n->elm_list.IsEmpty()", __FILE__, __LINE__);
    if (0 != child->num_elms) z_assert_failed("0 == n->num_elms", __FILE__, __LINE__);
    this->FreeNode(child);
    n->c[i] = nullptr;
  }
}

void zOctree::BalanceNode(zOctNode* n) {
  // Example with subdiv_num 4: an inner node whose subtree holds 4 collapses, and a leaf holding 5
  // splits.
  if (n->c[0] && n->all_num_elms <= this->subdiv_num) {
    this->CollapseNode(n);
  } else if (!n->c[0] && n->num_elms > this->subdiv_num) {
    this->SplitNode(n);
  }
  // Children are balanced right after a split, so a crowded octant splits again in the same pass;
  // after a collapse there are none to visit.
  if (n->c[0]) {
    for (zOctNode* child : n->c) this->BalanceNode(child);
  }
}

void zOctree::SetSubdivNum(int n) {
  // There is no range check here; the script command refuses values below 1.
  this->subdiv_num = n;
  this->BalanceTree();
}

int zOctree::GetSubdivNum() { return this->subdiv_num; }

void zOctree::SetVisualize(bool b) { this->visualize = b; }

bool zOctree::GetVisualize() { return this->visualize; }

void zOctree::AddElement(zOctElement* oe) {
  if (oe->octnode) z_assert_failed("NULL == oe->octnode", __FILE__, __LINE__);
  // A box of radius 199999 around the origin is wider than the root, so the element stays in the
  // root until an update gives it a real size.
  oe->Set(vector3(0.0f, 0.0f, 0.0f), HugeRadius);
  this->InsertElement(oe);
}

void zOctree::RemElement(zOctElement* oe) {
  if (!oe->octnode) z_assert_failed("oe->octnode", __FILE__, __LINE__);
  this->RemFromNode(oe);
}

void zOctree::UpdateElement(zOctElement* oe, const vector3& pos, float radius) {
  if (!oe->octnode) z_assert_failed("oe->octnode", __FILE__, __LINE__);
  // NaN fails the comparison as well and is treated like a missing size.
  if (!(radius > 0.0f)) radius = HugeRadius;
  oe->Set(pos, radius);
  this->ReplaceElement(oe);
}

void zOctree::UpdateElement(zOctElement* oe, const vector3& pos, const bbox3& box) {
  if (!oe->octnode) z_assert_failed("oe->octnode", __FILE__, __LINE__);
  // The radius is the largest half extent; an empty or inverted box falls back to 199999 while its
  // corners are still stored as given.
  const vector3 half = (box.vmax - box.vmin) * 0.5f;
  float r = half.x;
  if (half.y > r) r = half.y;
  if (half.z > r) r = half.z;
  if (!(r > 0.0f)) r = HugeRadius;
  oe->Set(pos, r, box.vmin, box.vmax);
  this->ReplaceElement(oe);
}

void zOctree::BalanceTree() {
  if (!this->tree_root) z_assert_failed("this->tree_root", __FILE__, __LINE__);
  this->BalanceNode(this->tree_root);
}

void zOctree::Visualize() {
  if (!this->visualize) return;
  if (!this->tree_root) z_assert_failed("this->tree_root", __FILE__, __LINE__);
  // Without a graphics server, drawing is skipped silently.
  if (!this->ref_gfx.isvalid()) return;
  zGfxServer2* gfx = this->ref_gfx.get();
  // The identity model transform makes each shape matrix a world transform.
  gfx->SetTransform(zGfxServer2::Model, matrix44());
  gfx->BeginShapes();
  this->VisualizeNode(this->tree_root, gfx);
  gfx->EndShapes();
}

void zOctree::VisualizeNode(zOctNode* n, zGfxServer2* gfx) {
  matrix44 m;
  // Each shape is scaled to the box's size and moved to its centre; nodes are drawn faint green
  // and elements red.
  m.Scale(n->p1 - n->p0);
  m.Translate((n->p0 + n->p1) * 0.5f);
  gfx->DrawShape(zGfxServer2::Box, m, vector4(0.0f, 1.0f, 0.0f, 0.2f));
  for (zNode* node = n->elm_list.GetHead(); node; node = node->GetSucc()) {
    zOctElement* oe = static_cast<zOctElement*>(node);
    matrix44 em;
    em.Scale(oe->p1 - oe->p0);
    em.Translate((oe->p0 + oe->p1) * 0.5f);
    gfx->DrawShape(zGfxServer2::Box, em, vector4(1.0f, 0.0f, 0.0f, 0.4f));
  }
  if (n->c[0]) {
    for (zOctNode* child : n->c) this->VisualizeNode(child, gfx);
  }
}
