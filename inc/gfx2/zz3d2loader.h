/*
  zZ3d2Loader: reads the engine's z3d2 text mesh files.

  Lines of at most 1023 characters, tokens separated by blanks. The header
  lines are recognised by their first token ("type z3d2", "numgroups",
  "numvertices", "numedges", "vertexcomps coord normal ...", "numtris",
  "vertexwidth", and one "g" line per group: first vertex, vertices, first
  triangle, triangles and optionally first edge and edges); other lines are
  skipped. The header ends with the last group's "g" line. Then follow one
  "v" line per vertex, one "t" line per triangle and one "e" line per edge.
  Numbers read like atoi and atof. Used as described in gfx2/zmeshloader.h;
  a line that does not say what it must (a missing number, a wrong keyword,
  a missing line) makes Open or the read log and return false.
*/
#pragma once

#include "gfx2/zmeshloader.h"

class zZ3d2Loader : public zMeshLoader {
 public:
  // A closed reader.
  zZ3d2Loader();
  // Closes the reader when still open.
  ~zZ3d2Loader() override;
  // Opens the file and reads the header lines; false (logged) on any fault.
  bool Open(zFileServer2* fs) override;
  // Closes and releases the file; nothing when closed.
  void Close() override;
  // Reads the "v" lines, dropping components not delivered.
  bool ReadVertices(void* buffer, int bufferSize) override;
  // Reads the "t" lines as 16-bit or 32-bit indices.
  bool ReadIndices(void* buffer, int bufferSize) override;
  // Reads the "e" lines.
  bool ReadEdges(void* buffer, int bufferSize) override;

 private:
  // Reads the next line, takes its first token and checks it is `keyword`; false (logged) otherwise.
  bool ReadBodyLine(const char* keyword);
  // The next token of the current line, or null.
  const char* NextToken();
  // Reads the next integer token into `value` like atoi; false (logged) when the token is missing or out of range.
  bool NextInt(long long& value, const char* what);

  char line[1024];
  char* tokenPos;
};
