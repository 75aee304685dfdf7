// zRenderContext: the root node reference.
#include "scene/zrendercontext.h"

#include "scene/zscenenode.h"

void zRenderContext::SetRootNode(zSceneNode* node) {
  // A null node is refused by assertion; GetRootNode returns whatever the reference holds.
  z_assert(node);
  this->rootNode.set(node);
}

zSceneNode* zRenderContext::GetRootNode() const { return this->rootNode.get(); }
