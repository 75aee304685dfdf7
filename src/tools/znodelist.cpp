// zNodeList: loaded graphics objects with their render contexts.
#include "tools/znodelist.h"

#include <cstring>

#include "kernel/zkernelserver.h"
#include "kernel/ztimeserver.h"
#include "scene/zscenenode.h"
#include "variable/zvariableserver.h"

zNodeList* zNodeList::Singleton = nullptr;

// Only one list may exist. The stage flag starts on, so LoadStage also loads the light stage.
zNodeList::zNodeList()
    : numNodes(0),
      refScriptServer("/sys/servers/script"),
      isOpen(false),
      timeHandle(zVariable::InvalidHandle),
      stage(true) {
  z_assert(zNodeList::Singleton == 0);
  Singleton = this;
}

zNodeList::~zNodeList() {
  if (this->isOpen) this->Close();
  Singleton = nullptr;
}

zNodeList* zNodeList::Instance() {
  z_assert(0 != zNodeList::Singleton);
  return Singleton;
}

// A second Open does nothing. The time handle is fetched before LoadStage, because its AddNode
// gives every context a time variable.
void zNodeList::Open() {
  if (this->isOpen) return;
  z_assert(this->refScriptServer.isvalid());
  this->timeHandle = zVariableServer::Instance()->GetVariableHandleByName("time");
  this->Clear();
  this->LoadStage();
  this->isOpen = true;
}

void zNodeList::Close() {
  z_assert(this->IsOpen());
  // Clear makes a fresh /usr/scene, so it is released here. The checks after it report any scene
  // reference or list left behind.
  this->Clear();
  if (zTransformNode* scene = this->refUsrScene.getunsafe()) scene->Release();
  if (this->refUsrScene.isvalid()) z_assert_failed("this->refUsrScene == 0", __FILE__, __LINE__);
  if (!this->renderContexts.empty()) z_assert_failed("renderContexts.Size() == 0", __FILE__, __LINE__);
  if (!this->refNodes.empty()) z_assert_failed("refNodes.Size() == 0", __FILE__, __LINE__);
  this->isOpen = false;
}

// refNodes and renderContexts are parallel, entry i of one belonging to entry i of the other, and
// numNodes counts both.
void zNodeList::Clear() {
  for (int i = 0; i < this->numNodes; i++) {
    if (zTransformNode* node = this->refNodes[(size_t)i]->getunsafe()) {
      // Each live node hears that its context is going before the contexts are destroyed below.
      node->RenderContextDestroyed(this->renderContexts[(size_t)i].get());
    }
  }
  this->numNodes = 0;
  this->renderContexts.clear();
  this->refNodes.clear();

  if (zTransformNode* scene = this->refUsrScene.getunsafe()) scene->Release();
  // A new /usr/scene is created only once the old reference is empty.
  if (!this->refUsrScene.isvalid()) {
    zRoot* obj = zKernelServer::Instance()->New("ztransformnode", "/usr/scene");
    this->refUsrScene.set(dynamic_cast<zTransformNode*>(obj));
    z_assert(this->refUsrScene.isvalid());
  }
}

// Creates a transform node under /usr/scene. It appends the node's reference and a render context
// with time 0.5, one 1.0 and a wind vector. If the object made is not a transform node, it returns
// null and adds nothing.
zTransformNode* zNodeList::AddNode(const char* name) {
  zString path("/usr/scene/");
  path.Append(name);
  zTransformNode* node = dynamic_cast<zTransformNode*>(zKernelServer::Instance()->New("ztransformnode", path.Get()));
  if (!node) {
    z_printf("zNodeList: '%s' is not a transform node, nothing loaded there\n", path.Get());
    return nullptr;
  }
  auto ref = std::make_unique<zRef<zTransformNode>>();
  ref->set(node);
  this->refNodes.push_back(std::move(ref));

  zVariableServer* vs = zVariableServer::Instance();
  auto rc = std::make_unique<zRenderContext>();
  rc->AddVariable(zVariable(this->timeHandle, 0.5f));
  rc->AddVariable(zVariable(vs->GetVariableHandleByName("one"), 1.0f));
  rc->AddVariable(zVariable(vs->GetVariableHandleByName("wind"), float4{1.0f, 0.0f, 0.0f, 0.5f}));
  rc->SetRootNode(node);
  this->renderContexts.push_back(std::move(rc));

  node->RenderContextCreated(this->renderContexts.back().get());
  this->numNodes++;
  return node;
}

void zNodeList::LoadStage() {
  if (!this->refUsrScene.isvalid()) {
    z_printf("zNodeList::LoadStage(): not open, nothing loaded\n");
    return;
  }
  // The default node is always added first, at index 0 when the list was just cleared.
  this->AddNode("default");
  if (!this->stage) return;
  if (this->lightStage.IsEmpty()) {
    z_printf("WARNING: No light stage set.\n");
    return;
  }
  zKernelServer* ks = zKernelServer::Instance();
  if (zRoot* def = ks->Lookup("/usr/scene/default")) {
    // The light stage script runs with the default node as the working object.
    ks->PushCwd(def);
    ks->Load(this->lightStage.Get());
    ks->PopCwd();
  }
}

void zNodeList::LoadObject(const char* path) {
  if (!path || !path[0] || !this->refUsrScene.isvalid()) {
    z_printf("zNodeList::LoadObject(): nothing to load or not open\n");
    return;
  }
  // The file part without its extension, then the count.
  const char* file = path;
  // For example, "meshes:tree/oak.n2" with 3 nodes gives the name "oak.3".
  for (const char* p = path; *p; p++) {
    if (*p == '/' || *p == '\\' || *p == ':') file = p + 1;
  }
  zString name(file);
  const char* dot = std::strrchr(name.Get(), '.');
  if (dot) name.TerminateAtIndex((int)(dot - name.Get()));
  zString number;
  number.Format(".%d", this->numNodes);
  name.Append(number.Get());

  zTransformNode* node = this->AddNode(name.Get());
  if (!node) return;
  zKernelServer* ks = zKernelServer::Instance();
  // The file is loaded with the new node as the working object; PopCwd restores the previous one.
  ks->PushCwd(this->refUsrScene.get());
  ks->SetCwd(node);
  ks->Load(path);
  ks->PopCwd();
  // The node is told of its context again after loading, so that whatever the file built under it
  // hears of the context too.
  if (node == this->refNodes.back()->getunsafe()) {
    node->RenderContextCreated(this->renderContexts.back().get());
  }
  // Time restarts after each load.
  if (zTimeServer* ts = zTimeServer::Instance()) ts->ResetTime();
}

// Sets each context's time and frame id, then copies every global variable into it. A variable
// with the same handle is overwritten; otherwise the global is added.
void zNodeList::Trigger(double time, int frameId) {
  z_assert(this->refUsrScene.isvalid());
  zVariableContext& globals = zVariableServer::Instance()->GetGlobalVariableContext();
  for (auto& rc : this->renderContexts) {
    if (zVariable* t = rc->GetVariable(this->timeHandle)) {
      if (t->GetType() != zVariable::Float) t->SetType(zVariable::Float);
      t->SetFloat((float)time);
    }
    rc->SetFrameId(frameId);
    const int n = globals.GetNumVariables();
    for (int i = 0; i < n; i++) {
      const zVariable& g = globals.GetVariableAt(i);
      if (zVariable* v = rc->GetVariable(g.GetHandle())) {
        *v = g;
      } else {
        rc->AddVariable(g);
      }
    }
  }
}

zRenderContext* zNodeList::GetRenderContextAt(int i) const {
  // Out-of-range indices give null.
  if (i < 0 || i >= this->numNodes) return nullptr;
  return this->renderContexts[(size_t)i].get();
}

zTransformNode* zNodeList::GetNodeAt(int i) const {
  if (i < 0 || i >= this->numNodes) return nullptr;
  return this->refNodes[(size_t)i]->getunsafe();
}
