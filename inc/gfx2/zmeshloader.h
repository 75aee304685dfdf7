/*
  zMeshLoader: the common reader interface of the engine's mesh files.

  A reader opens a file, exposes its header (counts, vertex components,
  groups), then fills caller-provided buffers with vertices, indices and
  edges, in that order. It can drop vertex components the caller does not
  want and can widen indices to 32 bits. zZvx2Loader reads the binary zvx2
  format, zZ3d2Loader the text z3d2 format.

      zZvx2Loader loader;
      loader.SetFilename("meshes:box.zvx2");
      loader.SetIndexType(zMeshLoader::Index16);
      loader.SetValidVertexComponents(zMesh2::Coord);      // optional
      if (loader.Open(zFileServer2::Instance())) {
        std::vector<float> v(loader.GetNumVertices() * loader.GetVertexWidth());
        std::vector<unsigned short> i(loader.GetNumIndices());
        bool ok = loader.ReadVertices(v.data(), int(v.size() * 4)) &&
                  loader.ReadIndices(i.data(), int(i.size() * 2));
        loader.Close();
      }

  A reader can also take its data from a block of a file the caller keeps
  open (a resource bundle): SetBlock(file, offset, length) makes Open read
  from there instead of opening the file name, never reading outside the
  block; Close then leaves the caller's file open.

  Files are outside input: Open checks the header (counts not negative,
  sizes that fit, vertex width agreeing with the components, group ranges
  inside the mesh, a zvx2 file long enough for its blocks) and the reads
  check every byte and line they take, every vertex number against the
  vertex count (and 65535 for 16-bit indices) and every edge; a bad file
  makes Open or the read log and return false. Buffer sizes that disagree
  with the header are the caller's error and stay fatal assertions.
*/
#pragma once

#include <vector>

#include "gfx2/zmesh2.h"
#include "util/zarray.h"
#include "util/zstring.h"

class zFile;
class zFileServer2;

class zMeshLoader {
 public:
  // Index sizes a reader delivers.
  enum IndexType {
    Index16 = 0,
    Index32 = 1,
  };

  // Closed, Index16, every component accepted.
  zMeshLoader();
  // Asserts that the reader was closed.
  virtual ~zMeshLoader();

  // Reads the header; the base checks it and derives the delivered components.
  virtual bool Open(zFileServer2* fs);
  // Releases the file; the base is fatal.
  virtual void Close();
  // Fills `buffer` (bufferSize bytes) with the delivered vertices; base fatal.
  virtual bool ReadVertices(void* buffer, int bufferSize);
  // Fills `buffer` (bufferSize bytes) with 16- or 32-bit indices; base fatal.
  virtual bool ReadIndices(void* buffer, int bufferSize);
  // Fills `buffer` (bufferSize bytes) with edge records; base fatal.
  virtual bool ReadEdges(void* buffer, int bufferSize);

  // Reads from `length` bytes at `offset` of the open `file` (kept open, not released) instead of the file name.
  void SetBlock(zFile* file, int offset, int length);
  // Sets the file name (asserts a name).
  void SetFilename(const char* name);
  // The file name.
  const char* GetFilename() const { return this->filename.Get(); }
  // Sets the index size ReadIndices delivers.
  void SetIndexType(IndexType t) { this->indexType = t; }
  // The index size ReadIndices delivers.
  IndexType GetIndexType() const { return this->indexType; }
  // Sets the components the caller accepts (asserts a mask).
  void SetValidVertexComponents(int components);
  // The components the caller accepts.
  int GetValidVertexComponents() const { return this->validVertexComponents; }
  // The number of groups.
  int GetNumGroups() const { return this->numGroups; }
  // Group `i` as read from the header (all-zero bounding box).
  const zMeshGroup& GetGroupAt(int i) const { return this->groups[i]; }
  // The number of vertices.
  int GetNumVertices() const { return this->numVertices; }
  // Floats per delivered vertex.
  int GetVertexWidth() const { return this->vertexWidth; }
  // Floats per vertex in the file.
  int GetFileVertexWidth() const { return this->fileVertexWidth; }
  // The number of triangles.
  int GetNumTriangles() const { return this->numTriangles; }
  // The number of indices (3 per triangle).
  int GetNumIndices() const { return this->numIndices; }
  // The number of edges.
  int GetNumEdges() const { return this->numEdges; }
  // The delivered components.
  int GetVertexComponents() const { return this->vertexComponents; }
  // The components stored in the file.
  int GetFileVertexComponents() const { return this->fileVertexComponents; }
  // True while a file is open.
  bool IsOpen() const { return nullptr != this->file; }
  // Called with the 16-bit indices a reader reads, a piece at a time in order (the indices, the number of
  // the first, the count), while they are still in the caches; null: none. A reader that reads its
  // indices whole never calls it.
  typedef void (*IndexPieceFn)(void* context, const unsigned short* indices, int first, int count);
  // Sets the function ReadIndices hands each piece of indices to.
  void SetIndexObserver(IndexPieceFn fn, void* context) {
    this->indexObserver = fn;
    this->indexObserverContext = context;
  }

 protected:
  // A group record as the file gives it, checked against the counts by Open.
  struct FileGroup {
    long long firstVertex = 0;
    long long numVertices = 0;
    long long firstTriangle = 0;
    long long numTriangles = 0;
    long long firstEdge = 0;
    long long numEdges = 0;
  };

  // Checks the header's counts, component mask and vertex width, and that every
  // block a caller sizes from them fits a 32-bit byte count; sets numIndices.
  // False (logged) otherwise. Open calls it first; a reader may call it before
  // it sizes anything from the header.
  bool CheckCounts();
  // Checks that `numIndices` read indices (16-bit or 32-bit as indexType) name existing vertices; logs.
  bool CheckIndices(const void* buffer);
  // The largest of `count` 16-bit indices (0 for none).
  static unsigned LargestIndex(const unsigned short* indices, int count);
  // The observer of pieces of indices (see SetIndexObserver).
  IndexPieceFn indexObserver = nullptr;
  void* indexObserverContext = nullptr;
  // Checks that the edges name existing faces (or none) and vertices; logs.
  bool CheckEdges(const void* buffer);
  // Releases the file object (closing it when open); a block's file is only let go.
  void ReleaseFile();
  // Opens the file name in `mode`, or positions at the block's start; false when that fails (file then set or null).
  bool OpenSource(zFileServer2* fs, const char* mode);
  // Bytes of the source: the block's length or the file's size.
  long long SourceSize();
  // Reads up to `bytes` bytes, never past the block's end; the count read.
  int ReadSource(void* dst, int bytes);
  // Reads one line like zFile::GetS, cut at the block's end; false when no line is left.
  bool ReadSourceLine(char* buffer, int numChars);

  zFileServer2* fileServer;
  zString filename;
  zFile* file;
  IndexType indexType;
  int numGroups;
  int numVertices;
  int vertexWidth;
  int fileVertexWidth;
  int numTriangles;
  int numIndices;
  int numEdges;
  int vertexComponents;
  int fileVertexComponents;
  int validVertexComponents;
  zArray<zMeshGroup> groups;
  zFile* blockFile;  // the caller's open file holding the data, or null for the file name
  int blockOffset;
  int blockLength;
  std::vector<FileGroup> fileGroups;  // filled by the subclass's Open before the base Open
};
