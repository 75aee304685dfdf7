// zCharSkinRenderer: palette upload and fragment drawing.
#include "character/zcharskinrenderer.h"

#include "gfx2/zgfxserver2.h"
#include "gfx2/zshader2.h"
#include "kernel/ztypes.h"

namespace {

// The palette shared by every renderer (main thread only): 72 mat3x4 as vec4 triples.
vector4 paletteBuffer[zCharSkinRenderer::paletteVectors];

// Slot `slot` := the first three columns of `m` (each over the four rows).
void PutMatrix(int slot, const matrix44& m) {
  for (int c = 0; c < 3; c++) paletteBuffer[3 * slot + c] = vector4(m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]);
}

}  // namespace

zCharSkinRenderer::zCharSkinRenderer()
    : initialized(false), inBegin(false), skeleton(nullptr), loggedPalette(false), loggedGroup(false) {}

zCharSkinRenderer::~zCharSkinRenderer() { this->srcMesh.invalidate(); }

bool zCharSkinRenderer::Initialize(zMesh2* srcMesh) {
  z_assert(!this->initialized);
  z_assert(srcMesh);
  z_assert(srcMesh->HasAllVertexComponents(zMesh2::Weights | zMesh2::JIndices));
  this->srcMesh.set(srcMesh);
  this->skeleton = nullptr;
  this->initialized = true;
  return true;
}

void zCharSkinRenderer::Begin(const zCharSkeleton* skel) {
  z_assert(!this->inBegin);
  z_assert(skel);
  this->skeleton = skel;
  this->inBegin = true;
  zMesh2* mesh = this->srcMesh.getunsafe();
  zGfxServer2::Instance()->SetMesh(mesh, mesh);
}

bool zCharSkinRenderer::Render(int meshGroupIndex, const zCharJointPalette& jointPalette) {
  z_assert(this->inBegin);
  zMesh2* mesh = this->srcMesh.getunsafe();
  if (!mesh) return false;
  const int paletteSize = jointPalette.GetNumJoints();
  // A bad palette or group comes from the files and fails again every frame: each is said once per mesh.
  if (paletteSize > maxJointPaletteSize) {
    if (!this->loggedPalette) {
      z_printf("zCharSkinRenderer::Render(): Error: joint palette of %d joints, at most %d can be drawn.\n",
               paletteSize, maxJointPaletteSize);
      this->loggedPalette = true;
    }
    return false;
  }
  if (meshGroupIndex < 0 || meshGroupIndex >= mesh->GetNumGroups()) {
    if (!this->loggedGroup) {
      z_printf("zCharSkinRenderer::Render(): Error: mesh group %d outside the %d groups of '%s'.\n", meshGroupIndex,
               mesh->GetNumGroups(), mesh->GetName());
      this->loggedGroup = true;
    }
    return false;
  }
  const int numJoints = this->skeleton->GetNumJoints();
  for (int i = 0; i < paletteSize; i++) {
    const int j = jointPalette.GetJointIndexAt(i);
    if (j >= 0 && j < numJoints) {
      PutMatrix(i, this->skeleton->GetJointAt(j).GetSkinMatrix());
    } else {
      // A joint the skeleton does not have leaves its vertices unskinned.
      PutMatrix(i, matrix44());
    }
  }
  zGfxServer2* gfx = zGfxServer2::Instance();
  zShader2* shd = gfx->GetShader();
  z_assert(shd);
  if (shd->IsParameterUsed(zShaderState::JointPalette)) {
    shd->SetVector4Array(zShaderState::JointPalette, paletteBuffer, 3 * paletteSize);
    // Effects take new values at BeginPass or CommitChanges, and this runs inside a pass.
    shd->CommitChanges();
  }
  const zMeshGroup& group = mesh->GetGroupAt(meshGroupIndex);
  gfx->SetVertexRange(group.GetFirstVertex(), group.GetNumVertices());
  gfx->SetIndexRange(group.GetFirstIndex(), group.GetNumIndices());
  gfx->DrawIndexedNS(zGfxServer2::TriangleList);
  return true;
}

void zCharSkinRenderer::End() {
  z_assert(this->inBegin);
  this->inBegin = false;
  this->skeleton = nullptr;
}
