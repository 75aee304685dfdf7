// zSceneNode: resources, the forwarding protocol, animators and persistence.
#include "scene/zscenenode.h"

#include <cmath>
#include <cstring>
#include <typeinfo>

#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "scene/zanimator.h"
#include "scene/zrendercontext.h"

Z_IMPLEMENT_CLASS(zSceneNode, zscenenode, "zroot")

namespace {

// A child as a scene node, or null. Every frame walks every child: the
// answer of dynamic_cast (a walk up the class chain) is kept per dynamic
// type, which a vtable read finds.
zSceneNode* AsSceneNode(zRoot* obj) {
  struct Known {
    const std::type_info* type;
    bool isSceneNode;
  };
  static thread_local Known known[8] = {};
  static thread_local unsigned next = 0;
  const std::type_info* type = &typeid(*obj);
  for (const Known& k : known) {
    if (k.type == type) return k.isSceneNode ? static_cast<zSceneNode*>(obj) : nullptr;
  }
  zSceneNode* node = dynamic_cast<zSceneNode*>(obj);
  known[next++ % 8] = Known{type, node != nullptr};
  return node;
}

// How many siblings ahead of its attach a child's lines are fetched.
constexpr int kAttachAhead = 8;
// How many siblings ahead the further lines the split reads are fetched.
constexpr int kSplitAhead = 4;

}  // namespace

void zSceneNode::PrefetchAttachLines() const {
  // The object's first line (its class), the scene node's own fields, and the first lines of what a
  // derived class adds (a transform node's parts and flags); not the kernel's links, name and lock between.
  const char* p = reinterpret_cast<const char*>(this);
  __builtin_prefetch(p);
  const char* own = reinterpret_cast<const char*>(&this->renderPri);
  __builtin_prefetch(own);
  __builtin_prefetch(own + 63);
  const char* derived = p + sizeof(zSceneNode);
  for (int line = 0; line < 4; line++) __builtin_prefetch(derived + line * 64);
}

namespace {

// Fetches the lines an attach reads of a child.
void PrefetchChild(const zSceneNode* child) { child->PrefetchAttachLines(); }

}  // namespace

zSceneNode::zSceneNode() : renderPri(0), resourcesValid(false), hints(0), sceneChildrenEpoch(~uint64_t(0)) {}

zSceneNode::~zSceneNode() { this->animatorArray.clear(); }

bool zSceneNode::Release() {
  if (1 == this->GetRefCount()) this->UnloadResources();
  return zRoot::Release();
}

bool zSceneNode::LoadResources() {
  this->resourcesValid = true;
  return true;
}

void zSceneNode::UnloadResources() { this->resourcesValid = false; }

void zSceneNode::RenderContextCreated(zRenderContext* renderContext) {
  z_assert(renderContext);
  for (zRoot* c = this->GetHead(); c; c = c->GetSucc()) {
    if (zSceneNode* n = AsSceneNode(c)) n->RenderContextCreated(renderContext);
  }
}

void zSceneNode::RenderContextDestroyed(zRenderContext* renderContext) {
  z_assert(renderContext);
  for (zRoot* c = this->GetHead(); c; c = c->GetSucc()) {
    if (zSceneNode* n = AsSceneNode(c)) n->RenderContextDestroyed(renderContext);
  }
}

const std::vector<zSceneNode*>& zSceneNode::GetSceneChildren() {
  const uint64_t epoch = zObject::GetEpoch();
  if (epoch != this->sceneChildrenEpoch) {
    this->sceneChildren.clear();
    for (zRoot* c = this->GetHead(); c; c = c->GetSucc()) {
      if (zSceneNode* n = AsSceneNode(c)) this->sceneChildren.push_back(n);
    }
    this->sceneChildrenEpoch = epoch;
  }
  return this->sceneChildren;
}

void zSceneNode::Attach(zSceneServer* sceneServer, zRenderContext* renderContext) {
  z_assert(sceneServer);
  z_assert(renderContext);
  // Children lie wherever they were made, and each one's attach reads its links, its transform and
  // its own children: their lines are fetched a few siblings ahead, so that a long list of children
  // is walked at the pace of the work rather than of the memory.
  const std::vector<zSceneNode*>& children = this->GetSceneChildren();
  const size_t n = children.size();
  for (size_t i = 0; i < n && i < (size_t)kAttachAhead; i++) PrefetchChild(children[i]);
  for (size_t i = 0; i < n; i++) {
    if (i + kAttachAhead < n) PrefetchChild(children[i + kAttachAhead]);
    // The lines the scene server's split reads beyond the first ones (the child's first line is here by now).
    if (i + kSplitAhead < n) {
      const void* lines[2];
      children[i + kSplitAhead]->GetSplitLines(lines);
      if (lines[0]) __builtin_prefetch(lines[0]);
      if (lines[1]) __builtin_prefetch(lines[1]);
    }
    children[i]->Attach(sceneServer, renderContext);
  }
}

bool zSceneNode::HasTransform() const { return false; }
bool zSceneNode::HasGeometry() const { return false; }
bool zSceneNode::HasShader() const { return false; }
bool zSceneNode::HasLight() const { return false; }
bool zSceneNode::HasShadow() const { return false; }
bool zSceneNode::HasCamera() const { return false; }

bool zSceneNode::RenderTransform(zSceneServer*, zRenderContext*, const matrix44&) { return false; }
bool zSceneNode::ApplyGeometry(zSceneServer*) { return false; }
bool zSceneNode::RenderGeometry(zSceneServer*, zRenderContext*) { return false; }
bool zSceneNode::ApplyShader(zSceneServer*) { return false; }
bool zSceneNode::RenderShader(zSceneServer*, zRenderContext*) { return false; }

const zLight& zSceneNode::RenderLight(zSceneServer*, zRenderContext*, const matrix44&, const vector4&) {
  static const zLight defaultLight;
  return defaultLight;
}

const zLight& zSceneNode::ApplyLight(zSceneServer*, zRenderContext*, const matrix44&) {
  static const zLight defaultLight;
  return defaultLight;
}

bool zSceneNode::ApplyShadow(zSceneServer*) { return false; }
bool zSceneNode::RenderShadow(zSceneServer*, zRenderContext*, const matrix44&) { return false; }
bool zSceneNode::RenderCamera(const matrix44&, const matrix44&, const matrix44&) { return false; }

void zSceneNode::GatherInstanceParams(zInstanceStream::Declaration& decl) {
  for (zRoot* c = this->GetHead(); c; c = c->GetSucc()) {
    if (zSceneNode* n = AsSceneNode(c)) n->GatherInstanceParams(decl);
  }
}

int zSceneNode::GetShaderBucketIndex() { return -1; }

bool zSceneNode::GetPlainDraw(PlainDraw&) const { return false; }

void zSceneNode::GetSplitLines(const void* lines[2]) const { lines[0] = lines[1] = nullptr; }

void zSceneNode::SetRenderPri(int pri) {
  z_assert((pri >= -127) && (pri <= 127));
  this->renderPri = pri;
}

void zSceneNode::AddAnimator(const char* relPath) {
  z_assert(relPath);
  this->animatorArray.push_back(std::make_unique<zDynAutoRef<zRoot>>(relPath));
  this->AnimatorsChanged();
}

void zSceneNode::RemoveAnimator(const char* relPath) {
  z_assert(relPath);
  // Paths are relative to the node, as InvokeAnimators resolves them; an
  // entry that names no object is skipped.
  zKernelServer* ks = zKernelServer::Instance();
  ks->PushCwd(this);
  for (size_t i = 0; i < this->animatorArray.size(); i++) {
    zRoot* obj = this->animatorArray[i]->check();
    if (obj && 0 == strcmp(obj->GetName(), relPath)) {
      this->animatorArray[i]->invalidate();
      this->animatorArray.erase(this->animatorArray.begin() + (long)i);
      this->AnimatorsChanged();
      break;
    }
  }
  ks->PopCwd();
}

const char* zSceneNode::GetAnimatorAt(int index) const {
  z_assert((index >= 0) && (index < (int)this->animatorArray.size()));
  return this->animatorArray[(size_t)index]->getname();
}

void zSceneNode::InvokeAnimators(int animatorType, zRenderContext* renderContext) {
  if (this->animatorArray.empty()) return;
  z_assert(renderContext);
  zKernelServer* ks = zKernelServer::Instance();
  ks->PushCwd(this);
  for (auto& ref : this->animatorArray) {
    // Paths come from scripts and object files: one that names nothing, or
    // an object that is no animator, is logged and skipped.
    zRoot* obj = ref->check();
    zAnimator* animator = obj ? dynamic_cast<zAnimator*>(obj) : nullptr;
    if (!animator) {
      z_printf("zSceneNode '%s': animator '%s' %s, skipped\n", this->GetName(), ref->getname(),
               obj ? "is no animator" : "not found");
      continue;
    }
    if (animator->GetAnimatorType() == animatorType) animator->Animate(this, renderContext);
  }
  ks->PopCwd();
}

bool zSceneNode::SaveCmds(zPersistServer* ps) {
  if (!zRoot::SaveCmds(ps)) return false;
  zCmd* cmd;
  if (0 != this->renderPri) {
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'R', 'P', 'R'));
    cmd->In()->SetI(this->renderPri);
    ps->PutCmd(cmd);
  }
  const vector3& vmin = this->localBox.vmin;
  const vector3& vmax = this->localBox.vmax;
  const float e = 1e-6f;
  if (std::fabs(vmin.x) > e || std::fabs(vmin.y) > e || std::fabs(vmin.z) > e || std::fabs(vmax.x) > e ||
      std::fabs(vmax.y) > e || std::fabs(vmax.z) > e) {
    const vector3 c = (vmin + vmax) * 0.5f;
    const vector3 x = (vmax - vmin) * 0.5f;
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'L', 'C', 'B'));
    cmd->In()->SetF(c.x);
    cmd->In()->SetF(c.y);
    cmd->In()->SetF(c.z);
    cmd->In()->SetF(x.x);
    cmd->In()->SetF(x.y);
    cmd->In()->SetF(x.z);
    ps->PutCmd(cmd);
  }
  if (0 != this->hints) {
    cmd = ps->GetCmd(this, Z_FOURCC('A', 'D', 'D', 'H'));
    cmd->In()->SetI(this->hints);
    ps->PutCmd(cmd);
  }
  for (auto& ref : this->animatorArray) {
    cmd = ps->GetCmd(this, Z_FOURCC('A', 'D', 'D', 'A'));
    cmd->In()->SetS(ref->getname());
    ps->PutCmd(cmd);
  }
  return true;
}
