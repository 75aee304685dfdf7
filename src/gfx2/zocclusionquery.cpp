//------------------------------------------------------------------------------
//  zocclusionquery.cpp
//  The abstract occlusion query: no queries, nothing occluded.
//------------------------------------------------------------------------------
#include "gfx2/zocclusionquery.h"

zOcclusionQuery::~zOcclusionQuery() {}

// Every call does nothing. GetNumQueries reports 0, so callers have no index to pass to
// GetUserData (null) or GetOcclusionStatus (false, not occluded).
void zOcclusionQuery::Begin() {}

void zOcclusionQuery::AddShapeQuery(zGfxServer2::ShapeType, const matrix44&, const void*) {}

void zOcclusionQuery::End() {}

int zOcclusionQuery::GetNumQueries() const { return 0; }

const void* zOcclusionQuery::GetUserData(int) { return nullptr; }

bool zOcclusionQuery::GetOcclusionStatus(int) { return false; }

void zOcclusionQuery::Clear() {}
