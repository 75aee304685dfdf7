/*
  zD3D9OcclusionQuery: occlusion queries of the Direct3D 9 graphics server,
  made by zD3D9Server::NewOcclusionQuery.

  One device query (samples passed) per shape. Begin loads the shader
  "shaders:occlusionquery.fx" on first use (its single pass writes neither
  colour nor depth), makes it the current shader and opens its pass; each
  AddShapeQuery draws its shape with DrawShapeNS between the query's begin
  and end; End closes the pass. Results are read after End: a shape is
  occluded when no sample of it passed.

  When the device has no occlusion queries, entries carry no query and
  report their shape visible; so does a query whose result cannot be read,
  so that a device error never makes objects vanish.
*/
#pragma once

#include "gfx2/zocclusionquery.h"
#include "gfx2/zshader2.h"
#include "kernel/zref.h"
#include "util/zarray.h"

class zpQuery;

class zD3D9OcclusionQuery : public zOcclusionQuery {
 public:
  // No shader yet; room for 256 entries.
  zD3D9OcclusionQuery();
  // Clears the batch and releases the shader.
  ~zD3D9OcclusionQuery() override;
  // Starts a batch: unbinds meshes, loads the shader once, clears, opens the shader's single pass.
  void Begin() override;
  // Draws the shape inside a device query (or records it unqueried when queries are unavailable).
  void AddShapeQuery(zGfxServer2::ShapeType shapeType, const matrix44& modelMatrix, const void* userData) override;
  // Closes the shader pass.
  void End() override;
  // The number of entries (asserts outside a batch).
  int GetNumQueries() const override;
  // The user data of entry `index`.
  const void* GetUserData(int index) override;
  // True when the entry's shape produced no visible sample (waits for the result).
  bool GetOcclusionStatus(int index) override;
  // Deletes the device queries and empties the entries (keeping their storage).
  void Clear() override;

  // Appends an entry for a device query issued by the caller (the entry owns it; null: unavailable).
  void AppendEntry(zpQuery* query, const void* userData);
  // The shader, null before the first Begin.
  zShader2* GetShader() const { return this->refShader.getunsafe(); }
  // True between Begin and End.
  bool InBegin() const { return this->inBegin; }

 private:
  struct Entry {
    zpQuery* query = nullptr;
    const void* userData = nullptr;
  };
  zArray<Entry> queries;
  zRef<zShader2> refShader;
  bool inBegin;
};
