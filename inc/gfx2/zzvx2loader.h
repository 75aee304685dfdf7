/*
  zZvx2Loader: reads the engine's binary zvx2 mesh files (little-endian).

  Layout: the magic 0x5A565832 ("2XVZ" in file order), six 32-bit signed
  counts (groups, vertices, vertex width, triangles, edges) and the vertex
  component mask, 24 bytes per group (first vertex, vertices, first
  triangle, triangles, first edge, edges), then the float vertices, the
  16-bit indices (three per triangle) and the 8-byte edge records, without
  padding. Used as described in gfx2/zmeshloader.h.
*/
#pragma once

#include "gfx2/zmeshloader.h"

class zZvx2Loader : public zMeshLoader {
 public:
  // The zvx2 magic as a 32-bit little-endian value.
  static const int Magic = 0x5A565832;

  // A closed reader.
  zZvx2Loader();
  // Closes the reader when still open.
  ~zZvx2Loader() override;
  // Opens the file, reads and checks the header and groups; false (logged) on any fault.
  bool Open(zFileServer2* fs) override;
  // Closes and releases the file; nothing when closed.
  void Close() override;
  // Reads the vertex block, dropping components not delivered; false on a short file.
  bool ReadVertices(void* buffer, int bufferSize) override;
  // Reads the index block as 16-bit or widened to 32-bit; false on a short file or a bad vertex number.
  bool ReadIndices(void* buffer, int bufferSize) override;
  // Reads the edge block; false without edges, on a short file or a bad edge.
  bool ReadEdges(void* buffer, int bufferSize) override;

 private:
  // Reads exactly `bytes` bytes; false (logged) on a short read.
  bool ReadExactly(void* dst, long long bytes, const char* what);
};
