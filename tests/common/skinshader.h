// The GLSL vertex stage of the GPU skinning effects of the tests and of
// bench/skin_bench.cpp: each vertex is skinned by up to four joints of
// "JointPalette" (three float4 rows per joint, indices in jindices, weights in
// weights) and projected with "ModelViewProjection". A test wraps it in its
// own effect:
//
//     const std::string fx = std::string("<effect>...<vertex><![CDATA[") + ztest::kSkinVertexGlsl + "]]></vertex>...";
#pragma once

namespace ztest {

inline constexpr const char* kSkinVertexGlsl = R"(
layout(location = 0) in vec3 position;
layout(location = 14) in vec4 weights;
layout(location = 15) in vec4 jindices;
void main() {
  vec4 p = vec4(position, 1.0);
  vec3 s = vec3(0.0);
  for (int k = 0; k < 4; k++) {
    int i = int(jindices[k]);
    mat3x4 m = mat3x4(JointPalette[3 * i], JointPalette[3 * i + 1], JointPalette[3 * i + 2]);
    s += weights[k] * (p * m);
  }
  gl_Position = ModelViewProjection * vec4(s, 1.0);
}
)";

}  // namespace ztest
