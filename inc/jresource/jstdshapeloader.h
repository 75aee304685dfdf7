/*
  jStdShapeLoader: the resource loader that builds a mesh from a shape name
  instead of a file (script class "jstdshapeloader", no commands).

  A shape node names the loader by path and a shape as its mesh:

      new jstdshapeloader /sys/loaders/shapes
      /usr/ball.setmeshresourceloader /sys/loaders/shapes
      /usr/ball.setmesh sphere_0.5_16_12

  Names are split at "_" (runs count once): "sphere" radius slices stacks,
  "box" width height depth, "cylinder" radius1 radius2 length slices stacks,
  "teapot". Reals and integers are read from the start of their token (a
  token that starts with neither reads 0); keywords are case-sensitive;
  further tokens are ignored. The mesh, which must be of class exactly
  "zd3d9mesh", gets one group of position-and-normal vertices (24 bytes) and
  16-bit indices from zShapeGen.

  Names come from data: a name of 256 characters or more, too few
  parameters, sizes that are negative, not finite or above MaxSize, and
  slice or stack counts above MaxSegments are refused with a log line.
*/
#pragma once

#include "resource/zresourceloader.h"
#include "util/zstring.h"

struct zShapeGeometry;

class jStdShapeLoader : public zResourceLoader {
 public:
  enum { MaxNameLength = 255, MaxSegments = 1024 };
  // The largest size (radius, width, length) a name may give.
  static constexpr float MaxSize = 1.0e6f;

  // What a shape name asks for.
  struct ShapeDesc {
    enum Type { None, Sphere, Box, Cylinder, Teapot };
    Type type = None;
    float reals[3] = {0.0f, 0.0f, 0.0f};
    int ints[2] = {0, 0};
  };

  jStdShapeLoader();
  ~jStdShapeLoader() override;
  // Fills the mesh `resource` with the shape `name`; false (logged) when refused.
  bool Load(const char* name, zResource* resource) override;

  // Parses a shape name; false with the reason in `why` when it is refused.
  static bool ParseShapeName(const char* name, ShapeDesc& out, zString& why);
  // Generates the described shape; false when the generator refuses it.
  static bool Generate(const ShapeDesc& desc, zShapeGeometry& out);
};
