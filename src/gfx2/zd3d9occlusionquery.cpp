//------------------------------------------------------------------------------
//  zd3d9occlusionquery.cpp
//  Occlusion queries on the graphics device.
//------------------------------------------------------------------------------
#include "gfx2/zd3d9occlusionquery.h"

#include "gfx2/zd3d9server.h"
#include "kernel/ztypes.h"
#include "platform/zpdevice.h"

//------------------------------------------------------------------------------
zD3D9OcclusionQuery::zD3D9OcclusionQuery() : queries(256, 256), inBegin(false) {
  this->queries.SetFlags(zArray<Entry>::DoubleGrowSize);
}

//------------------------------------------------------------------------------
zD3D9OcclusionQuery::~zD3D9OcclusionQuery() {
  // Frees the device queries; the shader reference is given back only if Begin ever took one.
  this->Clear();
  if (this->refShader.isvalid()) {
    this->refShader->Release();
    this->refShader.invalidate();
  }
}

//------------------------------------------------------------------------------
void zD3D9OcclusionQuery::Begin() {
  // Begin and End must not nest, because inBegin is a single flag.
  z_assert(!this->inBegin);
  zGfxServer2* gfx = zGfxServer2::Instance();
  // Clears the bound mesh before any shape is drawn.
  gfx->SetMesh(nullptr, nullptr);

  // The shader is made and loaded once, then reused by every later Begin.
  if (!this->refShader.isvalid()) {
    zShader2* shader = gfx->NewShader("shaders:occlusionquery.fx");
    z_assert(shader);
    if (!shader->IsLoaded()) {
      shader->SetFilename("shaders:occlusionquery.fx");
      bool occlusionShaderLoaded = shader->Load();
      z_assert(occlusionShaderLoaded);
    }
    this->refShader = shader;
  }

  // Drops the previous round's queries and their user data, so results must be read before the
  // next Begin.
  this->Clear();

  zShader2* shader = this->refShader.get();
  gfx->SetShader(shader);
  int numPasses = shader->Begin(true);
  // The effect must have exactly one pass; pass 0 stays open across every AddShapeQuery until End.
  z_assert(1 == numPasses);
  shader->BeginPass(0);
  this->inBegin = true;
}

//------------------------------------------------------------------------------
void zD3D9OcclusionQuery::AddShapeQuery(zGfxServer2::ShapeType shapeType, const matrix44& modelMatrix,
                                        const void* userData) {
  z_assert(this->inBegin);
  zD3D9Server* gfx = static_cast<zD3D9Server*>(zGfxServer2::Instance());
  zpDevice* d3d9Dev = gfx->GetDevice();
  z_assert(d3d9Dev);

  zpQueryError error = zpQueryError::None;
  zpQuery* query = d3d9Dev->CreateOcclusionQuery(&error);
  if (query) {
    // The entry is appended before the draw, so its index follows the order of successful calls.
    this->AppendEntry(query, userData);
    bool hr = query->Begin();
    z_assert2(hr, "SUCCEEDED(hr)");
    gfx->DrawShapeNS(shapeType, modelMatrix);
    hr = query->End();
    z_assert2(hr, "SUCCEEDED(hr)");
  } else if (error == zpQueryError::NotAvailable) {
    // no queries on this device: the shape counts as visible
    this->AppendEntry(nullptr, userData);
  } else {
    // No entry is appended in this case, so later indices no longer match the count of
    // AddShapeQuery calls.
    z_printf("zD3D9OcclusionQuery::AddShapeQuery(): CreateQuery failed!\n");
  }
}

//------------------------------------------------------------------------------
void zD3D9OcclusionQuery::End() {
  // Results can be read only after this, as GetNumQueries and GetOcclusionStatus assert.
  z_assert(this->inBegin);
  zShader2* shader = this->refShader.get();
  shader->EndPass();
  shader->End();
  this->inBegin = false;
}

//------------------------------------------------------------------------------
int zD3D9OcclusionQuery::GetNumQueries() const {
  z_assert(!this->inBegin);
  return this->queries.Size();
}

//------------------------------------------------------------------------------
const void* zD3D9OcclusionQuery::GetUserData(int index) { return this->queries[index].userData; }

//------------------------------------------------------------------------------
/**
  A result that cannot be read leaves the shape visible: reporting it
  occluded would make objects vanish on a device error.
*/
bool zD3D9OcclusionQuery::GetOcclusionStatus(int index) {
  // Returns true only when the shape drew zero visible pixels; an entry without a device query
  // counts as visible.
  z_assert(!this->inBegin);
  Entry& entry = this->queries[index];
  if (!entry.query) return false;
  zpQuery* d3dQuery = entry.query;
  z_assert(d3dQuery->GetDataSize() == sizeof(uint32_t));
  uint32_t numVisiblePixels = 0;
  int result;
  // A result of 0 means the data is not ready yet. The loop spins, with the flush flag set, until
  // the device answers, blocking the caller.
  while (0 == (result = d3dQuery->GetData(numVisiblePixels, true))) {
  }
  if (result < 0) {
    z_printf("zD3D9OcclusionQuery::GetOcclusionStatus(): GetData failed!\n");
    return false;
  }
  return 0 == numVisiblePixels;
}

//------------------------------------------------------------------------------
void zD3D9OcclusionQuery::Clear() {
  for (int i = 0; i < this->queries.Size(); i++) {
    Entry& entry = this->queries[i];
    delete entry.query;
    entry.query = nullptr;
    entry.userData = nullptr;
  }
  // Reset empties the array after every query is deleted, so no entry outlives its query.
  this->queries.Reset();
}

//------------------------------------------------------------------------------
void zD3D9OcclusionQuery::AppendEntry(zpQuery* query, const void* userData) {
  Entry entry;
  entry.query = query;
  entry.userData = userData;
  this->queries.Append(entry);
}

//------------------------------------------------------------------------------
zOcclusionQuery* zD3D9Server::NewOcclusionQuery() { return new zD3D9OcclusionQuery; }
