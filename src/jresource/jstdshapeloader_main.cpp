// The procedural shape loader: shape names parsed and checked, shapes made
// by zShapeGen and copied into the mesh.
#include "jresource/jstdshapeloader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx2/zmesh2.h"
#include "gfx2/zshapegen.h"
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"

// Registered under "zresourceloader" with no script commands.
Z_IMPLEMENT_CLASS_NOCMDS(jStdShapeLoader, jstdshapeloader, "zresourceloader")

namespace {

// The tokens of a name split at runs of '_'.
std::vector<std::string> SplitName(const char* name) {
  std::vector<std::string> tokens;
  std::string cur;
  for (const char* p = name; *p; p++) {
    if ('_' == *p) {
      // Runs of underscores yield no empty tokens: "box__1_2_3" gives "box", "1", "2" and "3".
      if (!cur.empty()) tokens.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(*p);
    }
  }
  if (!cur.empty()) tokens.push_back(cur);
  return tokens;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The longest decimal real at the start of `t` (sign, digits, point, exponent); 0 when there is none.
double ReadReal(const std::string& t) {
  size_t i = 0;
  if (i < t.size() && ('+' == t[i] || '-' == t[i])) i++;
  size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) i++, digits++;
  if (i < t.size() && '.' == t[i]) {
    i++;
    while (i < t.size() && IsDigit(t[i])) i++, digits++;
  }
  // A token with no digits before or after the point, such as "." or "-", reads as 0.
  if (0 == digits) return 0.0;
  size_t end = i;
  // An exponent counts only if digits follow it: "2e3" gives 2000, but "2e" and "2e+" read as 2.
  if (i < t.size() && ('e' == t[i] || 'E' == t[i])) {
    size_t j = i + 1;
    if (j < t.size() && ('+' == t[j] || '-' == t[j])) j++;
    if (j < t.size() && IsDigit(t[j])) {
      while (j < t.size() && IsDigit(t[j])) j++;
      end = j;
    }
  }
  // strtod gets only the checked prefix, so trailing text is ignored: "1.5abc" gives 1.5.
  return std::strtod(t.substr(0, end).c_str(), nullptr);
}

// The longest signed decimal integer at the start of `t`, 0 when there is none; saturates far beyond any cap.
long long ReadInt(const std::string& t) {
  size_t i = 0;
  bool neg = false;
  if (i < t.size() && ('+' == t[i] || '-' == t[i])) neg = ('-' == t[i++]);
  long long v = 0;
  while (i < t.size() && IsDigit(t[i])) {
    // Digits past 10^12 are consumed but no longer added, so the long long cannot overflow and the
    // result stays above any int-sized cap.
    if (v < 1000000000000LL) v = v * 10 + (t[i] - '0');
    i++;
  }
  return neg ? -v : v;
}

}  // namespace

jStdShapeLoader::jStdShapeLoader() {}

jStdShapeLoader::~jStdShapeLoader() {}

bool jStdShapeLoader::ParseShapeName(const char* name, ShapeDesc& out, zString& why) {
  // The output starts from a default ShapeDesc, so no values from an earlier call remain.
  out = ShapeDesc();
  // A null name is refused with the same message as a name that is too long.
  if (!name || std::strlen(name) > MaxNameLength) {
    why = "the name is longer than 255 characters";
    return false;
  }
  const std::vector<std::string> tokens = SplitName(name);
  if (tokens.empty()) {
    why = "the name is empty";
    return false;
  }
  const std::string& kind = tokens[0];
  int numReals = 0, numInts = 0;
  // Parameter counts per kind: sphere takes one size and two counts, box three sizes, cylinder
  // three sizes and two counts, and teapot none.
  if ("sphere" == kind) {
    out.type = ShapeDesc::Sphere, numReals = 1, numInts = 2;
  } else if ("box" == kind) {
    out.type = ShapeDesc::Box, numReals = 3;
  } else if ("cylinder" == kind) {
    out.type = ShapeDesc::Cylinder, numReals = 3, numInts = 2;
  } else if ("teapot" == kind) {
    out.type = ShapeDesc::Teapot;
  } else {
    // Load matches this exact text to choose its message.
    why = "unrecognized";
    return false;
  }
  // Too few tokens are refused, such as "box_1_2", which gives 2 of 3. Tokens beyond the needed
  // count are ignored.
  if ((int)tokens.size() - 1 < numReals + numInts) {
    why.Format("'%s' needs %d parameters, the name gives %d", kind.c_str(), numReals + numInts, (int)tokens.size() - 1);
    // Each failure after the kind is known resets type to None, so Generate on the result returns
    // false.
    out.type = ShapeDesc::None;
    return false;
  }
  // Sizes come first, then counts: "sphere_1.5_16_8" gives size 1.5 and counts 16 and 8.
  for (int i = 0; i < numReals; i++) {
    const double v = ReadReal(tokens[size_t(1 + i)]);
    // strtod gives infinity for a token like "1e999". This check refuses it, along with negatives
    // and sizes above MaxSize.
    if (!std::isfinite(v) || v < 0.0 || v > (double)MaxSize) {
      why.Format("size '%s' is not between 0 and %g", tokens[size_t(1 + i)].c_str(), (double)MaxSize);
      out.type = ShapeDesc::None;
      return false;
    }
    out.reals[i] = (float)v;
  }
  // Each count must lie between 1 and MaxSegments.
  for (int i = 0; i < numInts; i++) {
    const long long v = ReadInt(tokens[size_t(1 + numReals + i)]);
    if (v < 1 || v > MaxSegments) {
      why.Format("count '%s' is not between 1 and %d", tokens[size_t(1 + numReals + i)].c_str(), (int)MaxSegments);
      out.type = ShapeDesc::None;
      return false;
    }
    out.ints[i] = (int)v;
  }
  return true;
}

bool jStdShapeLoader::Generate(const ShapeDesc& d, zShapeGeometry& out) {
  // Each kind passes its parsed sizes and counts to zShapeGen in the order they were parsed.
  switch (d.type) {
    case ShapeDesc::Sphere: return zShapeGen::Sphere(d.reals[0], d.ints[0], d.ints[1], out);
    case ShapeDesc::Box: return zShapeGen::Box(d.reals[0], d.reals[1], d.reals[2], out);
    case ShapeDesc::Cylinder: return zShapeGen::Cylinder(d.reals[0], d.reals[1], d.reals[2], d.ints[0], d.ints[1], out);
    case ShapeDesc::Teapot: return zShapeGen::Teapot(out);
    case ShapeDesc::None: break;
  }
  return false;
}

bool jStdShapeLoader::Load(const char* name, zResource* resource) {
  z_assert(resource);
  const char* cls = resource->GetClass()->GetName();
  // Only an exact class-name match is accepted, and only then is the resource cast to zMesh2.
  if (0 != std::strcmp(cls, "zd3d9mesh")) {
    z_printf("jStdShapeLoader::Load() - Error: Resource '%s' is not of type zd3d9mesh, it is of class '%s'.  This is required for proper jStdShapeLoader functioning.  Resource load failed.\n",
             resource->GetFullName().Get(), cls);
    return false;
  }
  zMesh2* mesh = static_cast<zMesh2*>(resource);
  ShapeDesc desc;
  zString why;
  if (!ParseShapeName(name, desc, why)) {
    if (0 == std::strcmp(why.Get(), "unrecognized")) {
      z_printf("jStdShapeLoader::Load() - Error: Resource '%s' is requesting a load of the shape '%s' - which is unrecognized.  Resource load failed.\n",
               resource->GetFullName().Get(), name ? name : "");
    } else {
      z_printf("jStdShapeLoader::Load() - Error: Resource '%s': the shape name '%.255s' is refused: %s.  Resource load failed.\n",
               resource->GetFullName().Get(), name ? name : "", why.Get());
    }
    return false;
  }
  zShapeGeometry geo;
  // A failed generator call and empty output are both refused before the mesh is touched. name is
  // non-null here, since parsing succeeded.
  if (!Generate(desc, geo) || geo.GetNumVertices() <= 0 || geo.indices.empty()) {
    z_printf("jStdShapeLoader::Load() - Error: Resource '%s': the shape '%s' cannot be built with these parameters.  Resource load failed.\n",
             resource->GetFullName().Get(), name);
    return false;
  }

  // One group over the whole mesh; position and normal; no edges.
  mesh->SetVertexComponents(zMesh2::Coord | zMesh2::Normal);
  // The mesh's width for position and normal must equal the generator's vertex layout, because the
  // vertices are copied below as one block.
  z_assert(mesh->GetVertexWidth() * 4 == int(zShapeGeometry::VertexWidth * sizeof(float)));
  mesh->SetNumVertices(geo.GetNumVertices());
  mesh->SetNumIndices(int(geo.indices.size()));
  mesh->SetNumEdges(0);
  // One group covers every vertex and index of the shape.
  mesh->SetNumGroups(1);
  zMeshGroup& g = mesh->GetGroupAt(0);
  g.SetFirstVertex(0);
  g.SetNumVertices(mesh->GetNumVertices());
  g.SetFirstIndex(0);
  g.SetNumIndices(mesh->GetNumIndices());
  mesh->CreateEmpty();
  float* v = mesh->LockVertices();
  // A null lock skips the copy into that buffer.
  if (v) std::memcpy(v, geo.vertices.data(), geo.vertices.size() * sizeof(float));
  mesh->UnlockVertices();
  unsigned short* i = mesh->LockIndices();
  if (i) std::memcpy(i, geo.indices.data(), geo.indices.size() * sizeof(unsigned short));
  mesh->UnlockIndices();
  return true;
}
