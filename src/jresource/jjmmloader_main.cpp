// The merged-mesh loaders: "jmm <ids>" names checked, the fragments read
// into memory and merged into the mesh with rebased indices.
#include "jresource/jjmmloader.h"

#include <cstring>
#include <string>
#include <vector>

#include "gfx2/zmesh2.h"
#include "gfx2/zmeshloader.h"
#include "jresource/jjmmserver.h"
#include "kernel/zclass.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"

// Both loader classes are registered under "zresourceloader" with no script commands.
Z_IMPLEMENT_CLASS_NOCMDS(jJmmLoader, jjmmloader, "zresourceloader")
Z_IMPLEMENT_CLASS_NOCMDS(jJmtLoader, jjmtloader, "zresourceloader")

namespace {

// The tokens of a name separated by blanks, carriage returns, line feeds and tabs.
std::vector<std::string> SplitBlanks(const char* name) {
  std::vector<std::string> tokens;
  std::string cur;
  for (const char* p = name; *p; p++) {
    if (' ' == *p || '\r' == *p || '\n' == *p || '\t' == *p) {
      // Runs of separators yield no empty tokens, so "jmm  3\t4" splits into "jmm", "3" and "4".
      if (!cur.empty()) tokens.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(*p);
    }
  }
  // The last token has no separator after it, so it is added here.
  if (!cur.empty()) tokens.push_back(cur);
  return tokens;
}

// The signed decimal integer at the start of `t`, 0 when there is none; -1 when it does not fit an int.
int ReadId(const std::string& t) {
  size_t i = 0;
  bool neg = false;
  // One leading sign is taken: "-7" gives -7 and "+7" gives 7.
  if (i < t.size() && ('+' == t[i] || '-' == t[i])) neg = ('-' == t[i++]);
  long long v = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
    v = v * 10 + (t[i] - '0');
    // The check runs after each digit, so the magnitude never passes 2147483647 and the long long
    // never overflows. "-2147483648" also gives -1 because its magnitude exceeds the limit.
    if (v > 0x7fffffffLL) return -1;
    i++;
  }
  // Parsing stops at the first non-digit, so "12x" gives 12 and "x" gives 0.
  return int(neg ? -v : v);
}

// One fragment read into memory.
struct Fragment {
  // The registry's record for this fragment, as returned by GetMesh.
  const jJmmServer::MeshInfo* info;
  // Filled only after the file has been checked against the record: width floats per vertex and
  // three 16-bit indices per triangle.
  std::vector<float> vertices;
  std::vector<unsigned short> indices;
};

}  // namespace

jJmmLoader::jJmmLoader() : refFileServer("/sys/servers/file2") {}

jJmmLoader::~jJmmLoader() {}

bool jJmmLoader::Load(const char* name, zResource* resource) {
  z_assert(resource);
  const zString self = this->GetFullName();
  zMesh2* mesh = dynamic_cast<zMesh2*>(resource);
  if (!mesh) {
    z_printf("jJmmLoader::Load() - '%s' - Error: resource '%s' is no mesh.  Load failed.\n", self.Get(), resource->GetFullName().Get());
    return false;
  }
  // The loader fills a mesh that holds no data yet.
  z_assert(!mesh->IsValid());
  const char* shown = name ? name : "";
  const std::vector<std::string> tokens = SplitBlanks(shown);
  // A null name is treated as an empty one and fails here. The first token must be exactly "jmm",
  // and a name over MaxNameLength characters is refused before any id is read.
  if (std::strlen(shown) > MaxNameLength || tokens.empty() || "jmm" != tokens[0]) {
    z_printf("jJmmLoader::Load() - '%s' - Error: Given filename '%.255s' is not a valid jmm filename.  Load failed.\n", self.Get(), shown);
    return false;
  }
  jJmmServer* registry = jJmmServer::Instance();
  if (!registry) {
    z_printf("jJmmLoader::Load() - '%s' - Error: there is no jjmmserver to take '%s' from.  Load failed.\n", self.Get(), shown);
    return false;
  }

  // The fragments and their totals, checked before the mesh is touched.
  std::vector<Fragment> frags;
  long long totalVertices = 0, totalTriangles = 0;
  for (size_t t = 1; t < tokens.size(); t++) {
    const int id = ReadId(tokens[t]);
    // Id 0 is skipped rather than refused. So is any token without leading digits, since it reads
    // as 0.
    if (0 == id) continue;
    const jJmmServer::MeshInfo* info = registry->GetMesh(id);
    // Negative ids are refused, including the -1 that ReadId gives on overflow. So are ids that no
    // AddMesh returned.
    if (!info || id < 0) {
      z_printf("jJmmLoader::Load() - '%s' - Error: Jmm '%s' names id '%s', which no addmesh gave.  Load failed.\n", self.Get(), shown,
               tokens[t].c_str());
      return false;
    }
    // Every fragment must have the first fragment's vertex components, because all of them end up
    // in one vertex buffer with one layout.
    if (!frags.empty() && info->vertexComponents != frags[0].info->vertexComponents) {
      z_printf("jJmmLoader::Load() - '%s' - Error: Jmm '%s' is attempting to merge meshes with different vertex comps, an invalid operation.  Load failed.\n",
               self.Get(), shown);
      return false;
    }
    frags.push_back(Fragment{info, {}, {}});
    // Totals are summed as long long, so many large fragments cannot overflow before the
    // MaxVertices check.
    totalVertices += info->numVertices;
    totalTriangles += info->numTriangles;
  }
  if (frags.empty()) {
    z_printf("jJmmLoader::Load() - '%s' - Error: Jmm '%s' names no mesh.  Load failed.\n", self.Get(), shown);
    return false;
  }
  // Every vertex of the merged mesh must fit the MaxVertices limit for 16-bit indices. Zero totals
  // are refused too.
  if (totalVertices > MaxVertices || totalVertices <= 0 || totalTriangles <= 0) {
    z_printf("jJmmLoader::Load() - '%s' - Error: Jmm '%s' would have %lld vertices and %lld triangles; 16-bit indices reach %d vertices.  Load failed.\n",
             self.Get(), shown, totalVertices, totalTriangles, (int)MaxVertices);
    return false;
  }

  // Read every fragment; a file that changed since its registration is refused.
  const int comps = frags[0].info->vertexComponents;
  const int width = zMesh2::GetVertexWidthFromMask(comps);
  zFileServer2* fs = this->refFileServer.check();
  for (Fragment& f : frags) {
    const char* file = f.info->filename.c_str();
    zMeshLoader* reader = registry->ReaderFor(file);
    // The format name is used only in the error message.
    const char* format = (reader && std::strstr(file, ".z3d2")) ? "z3d2" : "zvx2";
    bool ok = reader && fs;
    if (ok) {
      reader->SetFilename(file);
      // Indices are requested as 16-bit to match the unsigned short buffers below.
      reader->SetIndexType(zMeshLoader::Index16);
      ok = reader->Open(fs);
    }
    if (!ok) {
      z_printf("jJmmLoader::Load() - '%s' - Error: could not load mesh '%s', invalid %s file, call failed.\n", self.Get(), file, format);
      return false;
    }
    // The file must still match its registration, width included, so the buffers sized from the
    // record are exactly what the reader fills.
    ok = reader->GetNumVertices() == f.info->numVertices && reader->GetNumTriangles() == f.info->numTriangles &&
         reader->GetVertexComponents() == comps && reader->GetVertexWidth() == width;
    if (ok) {
      // Example: width 6 and 4 vertices give 24 floats, and 2 triangles give 6 indices.
      f.vertices.resize(size_t(width) * size_t(f.info->numVertices));
      f.indices.resize(size_t(f.info->numTriangles) * 3);
      ok = reader->ReadVertices(f.vertices.data(), int(f.vertices.size() * sizeof(float))) &&
           reader->ReadIndices(f.indices.data(), int(f.indices.size() * sizeof(unsigned short)));
    }
    // The reader is closed on both paths, so the shared reader is free for the next fragment.
    reader->Close();
    if (!ok) {
      z_printf("jJmmLoader::Load() - '%s' - Error: mesh '%s' no longer matches its registration or cannot be read.  Load failed.\n",
               self.Get(), file);
      return false;
    }
  }

  // The merged mesh: one group per fragment, indices rebased by the vertices before it.
  mesh->SetUsage(zMesh2::WriteOnce);
  // Layout and counts are set before CreateEmpty allocates the buffers.
  mesh->SetVertexComponents(comps);
  mesh->SetNumVertices(int(totalVertices));
  mesh->SetNumIndices(int(totalTriangles * 3));
  mesh->SetNumEdges(0);
  mesh->SetNumGroups(int(frags.size()));
  // Example: fragments of 4 and 6 vertices with 2 and 3 triangles give group 0 at vertex 0, index
  // 0, with 6 indices. Group 1 starts at vertex 4, index 6, with 9 indices.
  int v = 0, t = 0;
  for (size_t i = 0; i < frags.size(); i++) {
    zMeshGroup& g = mesh->GetGroupAt(int(i));
    g.SetFirstVertex(v);
    g.SetNumVertices(frags[i].info->numVertices);
    g.SetFirstIndex(3 * t);
    g.SetNumIndices(3 * frags[i].info->numTriangles);
    v += frags[i].info->numVertices;
    t += frags[i].info->numTriangles;
  }
  mesh->CreateEmpty();
  float* vdst = mesh->LockVertices();
  unsigned short* idst = mesh->LockIndices();
  // base counts the vertices of all fragments copied so far.
  int base = 0;
  for (const Fragment& f : frags) {
    // A null lock skips the copy into that buffer, and the load still returns true.
    if (vdst) std::memcpy(vdst, f.vertices.data(), f.vertices.size() * sizeof(float));
    if (idst) {
      // Each index is shifted by the vertices of the earlier fragments, so index 2 of the second
      // fragment above becomes 6. The sum stays below totalVertices, which passed the MaxVertices
      // check.
      for (unsigned short index : f.indices) *idst++ = (unsigned short)(index + base);
    }
    if (vdst) vdst += f.vertices.size();
    base += f.info->numVertices;
  }
  mesh->UnlockIndices();
  mesh->UnlockVertices();
  return true;
}

jJmtLoader::jJmtLoader() : refFileServer("/sys/servers/file2") {}

jJmtLoader::~jJmtLoader() {}

bool jJmtLoader::Load(const char* name, zResource* resource) { return false; }
