// The mesh check both skinned shape nodes make before their first draw: a
// mesh with weights and joint indices gets the node's GPU skinning renderer,
// one without them is refused (logged once) and the node draws nothing.
//
//     return zPrepareSkinRenderer(mesh, this->charSkinRenderer, this->loggedNoSkin, "zSkinShapeNode2", ...);
#pragma once

#include <memory>

#include "character/zcharskinrenderer.h"
#include "gfx2/zmesh2.h"
#include "kernel/ztypes.h"

// True when `renderer` is ready for `mesh` (made and initialised on first use).
// Messages name the node's class `cls`, its name and the mesh's.
inline bool zPrepareSkinRenderer(zMesh2* mesh, std::unique_ptr<zCharSkinRenderer>& renderer, bool& loggedNoSkin,
                                 const char* cls, const char* nodeName, const char* meshName) {
  if (!mesh || !mesh->IsValid()) return false;
  if (renderer) return true;
  // The mesh comes from a file: one without skinning data is refused once instead of stopping.
  if (!mesh->HasAllVertexComponents(zMesh2::Weights | zMesh2::JIndices)) {
    if (!loggedNoSkin) {
      z_printf("%s '%s': mesh '%s' has no Weights and JIndices, not drawn\n", cls, nodeName, meshName);
      loggedNoSkin = true;
    }
    return false;
  }
  renderer = std::make_unique<zCharSkinRenderer>();
  renderer->Initialize(mesh);
  return true;
}
