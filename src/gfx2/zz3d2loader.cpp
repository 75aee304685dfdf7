// zZ3d2Loader: the text z3d2 mesh reader. Lines are outside input: a missing
// number, a wrong keyword or a missing line ends the read with a logged false.
#include "gfx2/zz3d2loader.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/ztypes.h"

namespace {
// Tokens are split only at spaces, tabs, carriage returns and line feeds.
const char* const kSeparators = " \t\r\n";
}  // namespace

// A null tokenPos makes NextToken return null until a line has been read into the buffer.
zZ3d2Loader::zZ3d2Loader() : tokenPos(nullptr) { this->line[0] = 0; }

zZ3d2Loader::~zZ3d2Loader() {
  if (this->file) this->Close();
}

// Splits the line buffer in place: it skips separators, writes a 0 after the token and leaves
// tokenPos behind it. For "v 1 2" the calls give "v", "1", "2", then null. Tokens point into the
// buffer, so they are only valid until the next line is read.
const char* zZ3d2Loader::NextToken() {
  if (!this->tokenPos) return nullptr;
  char* p = this->tokenPos;
  while (*p && strchr(kSeparators, *p)) p++;
  if (!*p) {
    this->tokenPos = p;
    return nullptr;
  }
  char* start = p;
  while (*p && !strchr(kSeparators, *p)) p++;
  // When the token ends at the buffer's end, p stays on the terminator, so the next call returns
  // null and does not step past it.
  if (*p) *p++ = 0;
  this->tokenPos = p;
  return start;
}

// On failure the line number and `what` are logged and `value` is left as it was, so callers see
// their own initial value.
bool zZ3d2Loader::NextInt(long long& value, const char* what) {
  const char* tok = this->NextToken();
  if (!tok) {
    z_printf("zZ3d2Loader: line %d of '%s' lacks its %s!\n", this->file->GetLineNumber(), this->filename.Get(), what);
    return false;
  }
  // Like atoi: the leading number counts, a token without one gives 0; but a value
  // beyond 32 bits is refused rather than left undefined.
  errno = 0;
  // A null end pointer means trailing text is ignored: "12abc" gives 12 and "abc" gives 0.
  const long long v = strtoll(tok, nullptr, 10);
  // ERANGE catches values beyond long long and the bounds catch those beyond int, so "3000000000"
  // is refused.
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX) {
    z_printf("zZ3d2Loader: line %d of '%s': %s '%s' is out of range!\n", this->file->GetLineNumber(),
             this->filename.Get(), what, tok);
    return false;
  }
  value = v;
  return true;
}

// Reads the next line and requires `keyword` as its first token; tokenPos is left after the
// keyword, so the caller reads the numbers next. A blank line fails here, since it has no keyword.
bool zZ3d2Loader::ReadBodyLine(const char* keyword) {
  if (!this->ReadSourceLine(this->line, int(sizeof(this->line)))) {
    z_printf("zZ3d2Loader: '%s' ends before its '%s' lines do!\n", this->filename.Get(), keyword);
    return false;
  }
  this->tokenPos = this->line;
  const char* keyWord = this->NextToken();
  if (!keyWord || 0 != strcmp(keyWord, keyword)) {
    z_printf("zZ3d2Loader: line %d of '%s' is not a '%s' line!\n", this->file->GetLineNumber(), this->filename.Get(),
             keyword);
    return false;
  }
  return true;
}

// All counts and groups are reset first, so a reused loader keeps nothing from an earlier file.
bool zZ3d2Loader::Open(zFileServer2* fs) {
  z_assert(!this->file);
  z_assert(fs);
  this->groups.Reset();
  this->fileGroups.clear();
  this->numGroups = this->numVertices = this->fileVertexWidth = this->numTriangles = this->numEdges = 0;
  this->numIndices = 0;
  this->fileVertexComponents = 0;

  if (!this->OpenSource(fs, "r")) {
    z_printf("zZ3d2Loader: could not open file '%s'!\n", this->filename.Get());
    this->Close();
    return false;
  }
  const long long fileSize = this->SourceSize();

  bool headerDone = false;
  bool ok = true;
  // Header lines may come in any order. Blank lines are skipped and unknown keywords are ignored.
  // The loop stops at the first error, at the end of the file, or once the last group line is
  // read.
  while (ok && !headerDone && this->ReadSourceLine(this->line, int(sizeof(this->line)))) {
    this->tokenPos = this->line;
    const char* keyWord = this->NextToken();
    if (!keyWord) continue;
    long long v = 0;
    if (0 == strcmp(keyWord, "type")) {
      const char* typeString = this->NextToken();
      if (!typeString) {
        z_printf("zZ3d2Loader: line %d of '%s' lacks its type!\n", this->file->GetLineNumber(), this->filename.Get());
        ok = false;
      } else if (0 != strcmp(typeString, "z3d2")) {
        z_printf("zZ3d2Loader: In file '%s' invalid type '%s', must be 'z3d2'\n", this->filename.Get(), typeString);
        ok = false;
      }
    } else if (0 == strcmp(keyWord, "numgroups")) {
      ok = this->NextInt(v, "number of groups");
      // After a failed NextInt, v is still 0, but ok is false and the loop ends anyway.
      this->numGroups = int(v);
    } else if (0 == strcmp(keyWord, "numvertices")) {
      ok = this->NextInt(v, "number of vertices");
      this->numVertices = int(v);
    } else if (0 == strcmp(keyWord, "numedges")) {
      ok = this->NextInt(v, "number of edges");
      this->numEdges = int(v);
    } else if (0 == strcmp(keyWord, "numtris")) {
      ok = this->NextInt(v, "number of triangles");
      this->numTriangles = int(v);
    } else if (0 == strcmp(keyWord, "vertexwidth")) {
      ok = this->NextInt(v, "vertex width");
      this->fileVertexWidth = int(v);
    } else if (0 == strcmp(keyWord, "vertexcomps")) {
      // Each name sets the bit of its place in `names`, so "coord normal uv0" gives 1|2|4 = 7.
      // Unknown names are ignored, and a later vertexcomps line replaces an earlier one.
      this->fileVertexComponents = 0;
      static const char* const names[] = {"coord",   "normal",  "uv0",      "uv1",     "uv2",     "uv3",
                                          "color",   "tangent", "binormal", "weights", "jindices"};
      for (const char* comp = this->NextToken(); comp; comp = this->NextToken()) {
        for (int bit = 0; bit < int(sizeof(names) / sizeof(names[0])); bit++) {
          if (0 == strcmp(comp, names[bit])) this->fileVertexComponents |= (1 << bit);
        }
      }
    } else if (0 == strcmp(keyWord, "g")) {
      // The four group numbers are required; any one missing or out of range ends the header with
      // false.
      FileGroup g;
      ok = this->NextInt(g.firstVertex, "group's first vertex") && this->NextInt(g.numVertices, "group's vertices") &&
           this->NextInt(g.firstTriangle, "group's first triangle") &&
           this->NextInt(g.numTriangles, "group's triangles");
      if (ok) {
        // The edge range is optional, and taken only when both numbers stand there.
        const char* firstEdgeString = this->NextToken();
        const char* numEdgesString = this->NextToken();
        if (firstEdgeString && numEdgesString) {
          // These two are parsed without the errno check NextInt makes; only the int bounds below
          // are tested.
          g.firstEdge = strtoll(firstEdgeString, nullptr, 10);
          g.numEdges = strtoll(numEdgesString, nullptr, 10);
          if (g.firstEdge < INT_MIN || g.firstEdge > INT_MAX || g.numEdges < INT_MIN || g.numEdges > INT_MAX) {
            z_printf("zZ3d2Loader: line %d of '%s' has an edge range out of range!\n", this->file->GetLineNumber(),
                     this->filename.Get());
            ok = false;
          }
        }
        this->fileGroups.push_back(g);
        // The header ends as soon as the group count reaches numGroups, so the numgroups line must
        // come before the g lines, and the body begins right after the last group.
        if ((long long)this->fileGroups.size() == this->numGroups) headerDone = true;
      }
    }
  }
  // The base Open runs only on a good header and works from the counts parsed here; either failure
  // releases the file.
  if (!ok || !zMeshLoader::Open(fs)) {
    this->Close();
    return false;
  }
  // Every body line takes at least one byte, so counts beyond the file's length cannot be right.
  const long long bodyLines = (long long)this->numVertices + this->numTriangles + this->numEdges;
  // A file naming 10 vertices, 20 triangles and 0 edges needs 30 body lines, so it must be at
  // least 30 bytes long.
  if (bodyLines > fileSize) {
    z_printf("zZ3d2Loader: '%s' is too short for %lld body lines!\n", this->filename.Get(), bodyLines);
    this->Close();
    return false;
  }
  return true;
}

void zZ3d2Loader::Close() { this->ReleaseFile(); }

// Each "v" line holds the file's components in bit order. Only components also set in
// vertexComponents are stored, in the same order. A component the file has but the caller did not
// ask for is still read, then dropped.
bool zZ3d2Loader::ReadVertices(void* buffer, int bufferSize) {
  z_assert(buffer);
  z_assert(this->file);
  z_assert((this->numVertices * this->vertexWidth * int(sizeof(float))) == bufferSize);
  float* vPtr = static_cast<float*>(buffer);
  const float* endOfBuffer = vPtr + (bufferSize / int(sizeof(float)));
  const bool allComponents = this->vertexComponents == this->fileVertexComponents;
  if (allComponents) z_assert(this->vertexWidth == this->fileVertexWidth);

  for (int v = 0; v < this->numVertices; v++) {
    if (!this->ReadBodyLine("v")) return false;
    // Numbers after the last file component on a line are never read, so they are ignored.
    for (int bit = 0; bit < zMesh2::NumVertexComponents; bit++) {
      const int comp = 1 << bit;
      if (0 == (this->fileVertexComponents & comp)) continue;
      const int width = zMesh2::GetVertexWidthFromMask(comp);
      z_assert(width > 0);
      const bool keep = 0 != (this->vertexComponents & comp);
      for (int i = 0; i < width; i++) {
        const char* curFloatStr = this->NextToken();
        if (!curFloatStr) {
          z_printf("zZ3d2Loader: line %d of '%s' has too few numbers for a vertex!\n", this->file->GetLineNumber(),
                   this->filename.Get());
          return false;
        }
        if (keep) {
          z_assert(vPtr < endOfBuffer);
          *vPtr++ = float(atof(curFloatStr));
        }
      }
    }
  }
  z_assert(vPtr <= endOfBuffer);
  return true;
}

bool zZ3d2Loader::ReadIndices(void* buffer, int bufferSize) {
  z_assert(buffer);
  z_assert(this->file);
  const bool index16 = Index16 == this->indexType;
  if (index16) {
    z_assert(bufferSize == (this->numIndices * int(sizeof(unsigned short))));
  } else {
    z_assert(bufferSize == (this->numIndices * int(sizeof(unsigned int))));
  }
  // Triangle t fills indices 3t, 3t+1 and 3t+2 with the three vertex numbers of its "t" line.
  for (int t = 0; t < this->numTriangles; t++) {
    if (!this->ReadBodyLine("t")) return false;
    for (int k = 0; k < 3; k++) {
      long long v = 0;
      if (!this->NextInt(v, "vertex number")) return false;
      // The 16-bit test comes first: with 70000 vertices, vertex 65536 is reported as not fitting
      // a 16-bit index.
      if (index16 && v > 0xFFFF) {
        z_printf("zZ3d2Loader: line %d of '%s': vertex %lld does not fit a 16-bit index!\n",
                 this->file->GetLineNumber(), this->filename.Get(), v);
        return false;
      }
      if (v < 0 || v >= this->numVertices) {
        z_printf("zZ3d2Loader: line %d of '%s': vertex %lld is not one of the %d vertices!\n",
                 this->file->GetLineNumber(), this->filename.Get(), v, this->numVertices);
        return false;
      }
      const int i = t * 3 + k;
      if (index16) {
        static_cast<unsigned short*>(buffer)[i] = (unsigned short)v;
      } else {
        static_cast<unsigned int*>(buffer)[i] = (unsigned int)v;
      }
    }
  }
  return true;
}

// Each "e" line gives two faces and then two vertices, stored in that order into one zMesh2::Edge;
// the buffer is then judged by CheckEdges.
bool zZ3d2Loader::ReadEdges(void* buffer, int bufferSize) {
  z_assert(buffer);
  z_assert(this->file);
  z_assert(bufferSize == (this->numEdges * 4 * int(sizeof(unsigned short))));
  zMesh2::Edge* edges = static_cast<zMesh2::Edge*>(buffer);
  for (int e = 0; e < this->numEdges; e++) {
    if (!this->ReadBodyLine("e")) return false;
    long long f0 = 0, f1 = 0, v0 = 0, v1 = 0;
    if (!this->NextInt(f0, "first face") || !this->NextInt(f1, "second face") || !this->NextInt(v0, "first vertex") ||
        !this->NextInt(v1, "second vertex")) {
      return false;
    }
    // A face of -1 or 65535 means none; anything else must fit 16 bits.
    if (f0 < -1 || f0 > 0xFFFF || f1 < -1 || f1 > 0xFFFF || v0 < 0 || v0 > 0xFFFF || v1 < 0 || v1 > 0xFFFF) {
      z_printf("zZ3d2Loader: line %d of '%s' holds an edge number out of range!\n", this->file->GetLineNumber(),
               this->filename.Get());
      return false;
    }
    // Masking turns -1 into 65535, so both spellings of "no face" are stored the same way.
    edges[e].fIndex[0] = (unsigned short)(f0 & 0xFFFF);
    edges[e].fIndex[1] = (unsigned short)(f1 & 0xFFFF);
    edges[e].vIndex[0] = (unsigned short)v0;
    edges[e].vIndex[1] = (unsigned short)v1;
  }
  // Every line has parsed by now, so the result is CheckEdges's verdict on the whole buffer.
  return this->CheckEdges(buffer);
}
