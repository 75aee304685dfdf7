/*
  zOcclusionQuery: tests, in one batch, whether simple shapes drawn at given
  transforms would produce any visible pixel against the depth buffer that
  is already drawn. The scene server culls shape groups whose bounding
  boxes are hidden with it.

  Not a resource and not a script class: a reference-counted object made by
  the graphics server (zGfxServer2::NewOcclusionQuery) and released by its
  holder. One batch, inside a scene, after the occluders are drawn:

      query->Begin();
      query->AddShapeQuery(zGfxServer2::Box, boxMatrix, group);  // per shape
      query->End();
      for (int i = 0; i < query->GetNumQueries(); i++) {
        if (!query->GetOcclusionStatus(i)) draw(query->GetUserData(i));
      }
      query->Clear();

  This base does nothing: no queries, nothing occluded. The Direct3D 9
  server's implementation is zD3D9OcclusionQuery (gfx2/zd3d9occlusionquery.h).
*/
#pragma once

#include "gfx2/zgfxserver2.h"
#include "kernel/zrefcounted.h"
#include "mathlib/matrix44.h"

class zOcclusionQuery : public zRefCounted {
 public:
  // Nothing to release.
  ~zOcclusionQuery() override;
  // Starts a batch; base nothing.
  virtual void Begin();
  // Queries one shape at a model matrix with the caller's user data; base nothing.
  virtual void AddShapeQuery(zGfxServer2::ShapeType shapeType, const matrix44& modelMatrix, const void* userData);
  // Ends the batch; base nothing.
  virtual void End();
  // The number of queries of the batch; base 0.
  virtual int GetNumQueries() const;
  // The user data of query `index`; base null.
  virtual const void* GetUserData(int index);
  // True when the shape of query `index` produced no visible sample; base false.
  virtual bool GetOcclusionStatus(int index);
  // Forgets the batch; base nothing.
  virtual void Clear();
};
