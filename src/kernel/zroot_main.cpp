// zRoot: named hierarchy object with parent, ordered children and own mutex.
#include "kernel/zroot.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernel/zkernelserver.h"

// Registers zRoot under the class name "zroot" with "zobject" as its superclass name.
Z_IMPLEMENT_CLASS(zRoot, zroot, "zobject")

zRoot::zRoot() : siblingNode(this), parent(nullptr) {}

zRoot::~zRoot() {
  // An object is only destroyed once its reference count reached zero, normally through Release.
  z_assert(this->refCount == 0);
  // The kernel server, when one exists, hears of the death before the children are torn down, so
  // the object and its subtree are still intact at that point.
  if (zKernelServer::ks) zKernelServer::ks->ObjectDying(this);

  // Children die with their parent, whatever their counts.
  zRoot* child;
  while ((child = this->GetHead())) {
    // A child is released until it dies: its own destructor then unlinks it through Remove, so
    // GetHead moves on to the next child. A child released only once would stay linked while it
    // had further references.
    while (!child->Release()) {
    }
  }
  // Unlinks this object from its parent's child list, so that the parent never keeps a node of a
  // deleted object.
  if (this->parent) this->Remove();
}

// Returns true only when this call deleted the object; the caller must not touch it afterwards.
bool zRoot::Release() {
  z_assert(this->refCount > 0);
  this->refCount--;
  if (this->refCount == 0) {
    // Wait for a loader thread that still works on this object.
    this->mutex.Lock();
    delete this;
    return true;
  }
  return false;
}

void zRoot::Initialize() {}

zRoot* zRoot::GetHead() const {
  zNode* n = this->children.GetHead();
  return n ? static_cast<zRoot*>(n->GetPtr()) : nullptr;
}

zRoot* zRoot::GetTail() const {
  zNode* n = this->children.GetTail();
  return n ? static_cast<zRoot*>(n->GetPtr()) : nullptr;
}

zRoot* zRoot::GetSucc() const {
  // An object without a parent has no siblings, and an unlinked node is never walked.
  if (!this->siblingNode.IsLinked()) return nullptr;
  zNode* n = this->siblingNode.GetSucc();
  return n ? static_cast<zRoot*>(n->GetPtr()) : nullptr;
}

zRoot* zRoot::GetPred() const {
  if (!this->siblingNode.IsLinked()) return nullptr;
  zNode* n = this->siblingNode.GetPred();
  return n ? static_cast<zRoot*>(n->GetPtr()) : nullptr;
}

// Sets the parent without unlinking the child from a former parent; Sort calls Remove first.
void zRoot::AddHead(zRoot* child) {
  z_assert(child);
  child->parent = this;
  this->children.AddHead(&child->siblingNode);
  ChangeEpoch();
}

void zRoot::AddTail(zRoot* child) {
  z_assert(child);
  child->parent = this;
  this->children.AddTail(&child->siblingNode);
  ChangeEpoch();
}

void zRoot::Remove() {
  // On an object that is not linked, only the parent is cleared.
  if (this->siblingNode.IsLinked()) this->siblingNode.Remove();
  this->parent = nullptr;
  ChangeEpoch();
}

zRoot* zRoot::Find(const char* str) {
  z_assert(str);
  // "." is this object and ".." the parent, which is null at the root. Any other name is matched
  // exactly against each child in order, and the first child with that name wins.
  if (str[0] == '.') {
    if (str[1] == 0) return this;
    if (str[1] == '.' && str[2] == 0) return this->parent;
  }
  for (zNode* n = this->children.GetHead(); n; n = n->GetSucc()) {
    zRoot* child = static_cast<zRoot*>(n->GetPtr());
    if (0 == strcmp(child->GetName(), str)) return child;
  }
  return nullptr;
}

zString zRoot::GetFullName() const {
  // Every ancestor takes part, however deep the tree.
  std::vector<const zRoot*> chain;
  for (const zRoot* o = this; o; o = o->parent) chain.push_back(o);
  zString result;
  // Walks from the root down. Example: root "/", child "usr", grandchild "bin" gives "/" with no
  // slash added, then "usr/", then "bin" without a slash, making "/usr/bin".
  for (size_t k = chain.size(); k-- > 0;) {
    const zRoot* o = chain[k];
    const char* n = o->GetName();
    result.Append(n);
    if (n[0] != '/' && o != this) result.Append("/");
  }
  return result;
}

zString zRoot::GetRelPath(const zRoot* other) const {
  z_assert(other);
  if (other == this) return zString(".");
  if (other == this->parent) return zString("..");
  if (other->parent == this) return zString(other->GetName());

  std::vector<const zRoot*> mine, theirs;
  for (const zRoot* o = this; o; o = o->parent) mine.insert(mine.begin(), o);
  for (const zRoot* o = other; o; o = o->parent) theirs.insert(theirs.begin(), o);
  // Example: from /a/b/c to /a/d the shared prefix is [/, a], so two "../" are added and then
  // "d/", which gives "../../d" once the trailing slash is dropped. Objects in separate trees
  // share nothing, so the path climbs all the way up.
  size_t common = 0;
  while (common < mine.size() && common < theirs.size() && mine[common] == theirs[common]) common++;

  zString path;
  for (size_t k = common; k < mine.size(); k++) path.Append("../");
  for (size_t k = common; k < theirs.size(); k++) {
    path.Append(theirs[k]->GetName());
    path.Append("/");
  }
  const int len = path.Length();
  if (len > 0 && (path[len - 1] == '/' || path[len - 1] == '\\')) {
    path = path.ExtractRange(0, len - 1);
  }
  return path;
}

namespace {

// Descending order of names, so that relinking each at the head gives ascending order.
int CompareDescending(const void* a, const void* b) {
  const zRoot* ra = *static_cast<zRoot* const*>(a);
  const zRoot* rb = *static_cast<zRoot* const*>(b);
  return strcmp(rb->GetName(), ra->GetName());
}

}  // namespace

void zRoot::Sort() {
  int num = 0;
  for (zRoot* c = this->GetHead(); c; c = c->GetSucc()) num++;
  // No children means nothing to sort and no allocation is made.
  if (num == 0) return;
  zRoot** c_array = static_cast<zRoot**>(malloc(num * sizeof(zRoot*)));
  z_assert(c_array);
  int k = 0;
  for (zRoot* c = this->GetHead(); c; c = c->GetSucc()) c_array[k++] = c;
  qsort(c_array, num, sizeof(zRoot*), CompareDescending);
  // Example: children b, a, c sort to c, b, a, and linking each at the head gives c, then b c,
  // then a b c. qsort is not stable, so children with equal names end up in no set order.
  for (k = 0; k < num; k++) {
    c_array[k]->Remove();
    this->AddHead(c_array[k]);
  }
  free(c_array);
}

int zRoot::GetTreeSize() const {
  int size = this->GetInstanceSize();
  // Recurses once per level, so the stack depth grows with the depth of the tree.
  for (zRoot* c = this->GetHead(); c; c = c->GetSucc()) size += c->GetTreeSize();
  return size;
}

bool zRoot::Save() {
  return this->SaveAs(this->GetName());
}
