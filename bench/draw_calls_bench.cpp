// GL calls per draw through the graphics server: N cubes drawn with the
// one-pass shape effect, once all sharing one mesh and once each with its own
// mesh, in the two ways the server draws (the effect begun once around all
// objects with DrawIndexedNS, and DrawIndexed beginning the effect per object).
// The reference is what raw GL needs for the same frame: a matrix upload and a
// draw per object, plus a vertex-array bind when the mesh changes. It prints
// `RESULT draw.glcalls.<case> <calls per draw>` and the time per draw of the
// server path against a raw GL loop doing the same work in the same context.
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_gl.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/zmesh2.h"
#include "gfx2/zshader2.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "mathlib/matrix44.h"
#include "platform/zpdevice.h"
#include "resource/zresourceserver.h"

// Each module declared here is registered with Z_ADD_MODULE at the top of main, before any object
// of its classes is created.
Z_DECLARE_MODULE(zresource);
Z_DECLARE_MODULE(zresourceserver);
Z_DECLARE_MODULE(zgfxserver2);
Z_DECLARE_MODULE(zd3d9server);
Z_DECLARE_MODULE(zshader2);
Z_DECLARE_MODULE(zd3d9shader);
Z_DECLARE_MODULE(zmesh2);
Z_DECLARE_MODULE(zd3d9mesh);

namespace {

// Objects drawn per frame. Place lays them out on a 16 x 16 grid, so 256 fills it exactly.
const int kObjects = 256;

// A unit cube: 24 vertices (position, normal), 36 indices.
zMesh2* MakeCube(zGfxServer2* gfx, const char* name) {
  zMesh2* mesh = gfx->NewMesh(name);
  mesh->SetUsage(zMesh2::WriteOnce);
  mesh->SetVertexComponents(zMesh2::Coord | zMesh2::Normal);
  mesh->SetNumVertices(24);
  mesh->SetNumIndices(36);
  if (!mesh->Load()) return nullptr;
  float* v = mesh->LockVertices();
  unsigned short* idx = mesh->LockIndices();
  // Face f lies on axis f / 2, on the negative side for even f and the positive side for odd f.
  // Bit 0 of corner c picks the second axis's coordinate and bit 1 picks the third's. For example,
  // f = 3 and c = 2 give position (0.5, 0.5, -0.5) and normal (0, 1, 0), written at float offset
  // (12 + 2) * 6 = 84.
  for (int f = 0; f < 6; f++) {
    const int axis = f / 2;
    const float sign = (f & 1) ? 1.0f : -1.0f;
    for (int c = 0; c < 4; c++) {
      float p[3];
      p[axis] = sign * 0.5f;
      p[(axis + 1) % 3] = (c & 1) ? 0.5f : -0.5f;
      p[(axis + 2) % 3] = (c & 2) ? 0.5f : -0.5f;
      // Six floats per vertex, position then normal, matching Coord | Normal.
      float* dst = v + (f * 4 + c) * 6;
      for (int k = 0; k < 3; k++) dst[k] = p[k];
      for (int k = 0; k < 3; k++) dst[3 + k] = (k == axis) ? sign : 0.0f;
    }
    // Each face's two triangles reuse its corners b+1 and b+2, so 4 vertices give 6 indices, at
    // idx[f * 6] through idx[f * 6 + 5].
    const unsigned short b = static_cast<unsigned short>(f * 4);
    const unsigned short tri[6] = {b, static_cast<unsigned short>(b + 1), static_cast<unsigned short>(b + 2),
                                   static_cast<unsigned short>(b + 2), static_cast<unsigned short>(b + 1),
                                   static_cast<unsigned short>(b + 3)};
    for (int k = 0; k < 6; k++) idx[f * 6 + k] = tri[k];
  }
  mesh->UnlockIndices();
  mesh->UnlockVertices();
  return mesh;
}

// Column i % 16 and row i / 16, stepped 0.11 from -0.9, all at depth 0.5. For example, i = 17
// gives x = y = -0.9 + 0.11 = -0.79.
matrix44 Place(int i) {
  matrix44 m;
  m.Scale(vector3(0.05f, 0.05f, 0.05f));
  m.Translate(vector3(-0.9f + 0.11f * float(i % 16), -0.9f + 0.11f * float(i / 16), 0.5f));
  return m;
}

// Averages per draw over the timed frames only.
struct Result {
  double callsPerDraw = 0;
  double nsPerDraw = 0;
};

// One frame of all objects; `shared`: every object draws mesh 0; `perObjectPass`: DrawIndexed per object.
Result Frame(zD3D9Server* gfx, zShader2* shape, const std::vector<zMesh2*>& meshes, bool shared, bool perObjectPass,
             int frames) {
  zpDevice* dev = gfx->GetDevice();
  Result r;
  uint64_t calls = 0;
  double ns = 0;
  for (int f = 0; f < frames; f++) {
    gfx->BeginFrame();
    gfx->BeginScene();
    gfx->Clear(zGfxServer2::AllBuffers, 0, 0, 0, 1, 1, 0);
    gfx->SetShader(shape);
    // In the non-pass cases the effect is begun before the counter and clock are read and ended
    // after them, so the measured span holds only the per-object calls.
    if (!perObjectPass) {
      shape->Begin(true);
      shape->BeginPass(0);
    }
    // The device's running count of API calls. The difference over the loop is the cost of these
    // draws alone, including DrawIndexed's own effect begin and end in the pass cases.
    const uint64_t before = dev->GetNumApiCalls();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kObjects; i++) {
      zMesh2* m = meshes[shared ? 0 : size_t(i)];
      gfx->SetMesh(m, m);
      gfx->SetVertexRange(0, 24);
      gfx->SetIndexRange(0, 36);
      gfx->SetTransform(zGfxServer2::Model, Place(i));
      if (perObjectPass) {
        gfx->DrawIndexed(zGfxServer2::TriangleList);
      } else {
        gfx->DrawIndexedNS(zGfxServer2::TriangleList);
      }
    }
    // Waits for the GPU so that the time includes work the driver deferred. RawFrame waits the
    // same way.
    glFinish();
    const auto t1 = std::chrono::steady_clock::now();
    // Calls and time of the first frame are left out, so frames must be at least 2. With 1, the
    // divisors below are 0.
    if (f > 0) {  // the first frame makes the device objects
      calls += dev->GetNumApiCalls() - before;
      ns += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
    }
    if (!perObjectPass) {
      shape->EndPass();
      shape->End();
    }
    gfx->EndScene();
    gfx->PresentScene();
    gfx->EndFrame();
  }
  // With the default 20 frames the divisor is 256 * 19 = 4864 draws.
  r.callsPerDraw = double(calls) / double(kObjects * (frames - 1));
  r.nsPerDraw = ns / double(kObjects * (frames - 1));
  return r;
}

// The same objects in raw GL: its own program, one vertex-array object per mesh, a matrix and a draw each.
double RawFrame(bool shared, int frames) {
  // Reads only the position at location 0. The 24-byte stride skips the normal, so it uses the
  // same vertex layout as MakeCube.
  const char* vs =
      "#version 330 core\nlayout(location = 0) in vec3 position;\nuniform mat4 mvp;\n"
      "void main() { gl_Position = mvp * vec4(position, 1.0); }\n";
  const char* fs = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
  const GLuint v = zbench::CompileShader(GL_VERTEX_SHADER, vs), f = zbench::CompileShader(GL_FRAGMENT_SHADER, fs);
  const GLuint p = zbench::LinkProgram(v, f);
  const GLint loc = glGetUniformLocation(p, "mvp");
  std::vector<GLuint> vaos(kObjects), bufs(2 * kObjects);
  glGenVertexArrays(kObjects, vaos.data());
  glGenBuffers(2 * kObjects, bufs.data());
  // Only the sizes matter here: 144 floats (576 bytes) and 36 shorts (72 bytes), as in a cube
  // mesh.
  std::vector<float> verts(24 * 6, 0.1f);
  std::vector<unsigned short> idx(36);
  for (int i = 0; i < 36; i++) idx[size_t(i)] = static_cast<unsigned short>(i % 24);
  for (int i = 0; i < kObjects; i++) {
    // The element array binding is part of the vertex-array object's state, so binding a VAO later
    // also brings back its index buffer.
    glBindVertexArray(vaos[size_t(i)]);
    glBindBuffer(GL_ARRAY_BUFFER, bufs[size_t(2 * i)]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * 4), verts.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    glEnableVertexAttribArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bufs[size_t(2 * i + 1)]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, 72, idx.data(), GL_STATIC_DRAW);
  }
  glUseProgram(p);
  double ns = 0;
  for (int fr = 0; fr < frames; fr++) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kObjects; i++) {
      // In the shared case only object 0 binds, and the rest reuse its VAO. This gives the
      // reference of one bind per mesh change.
      if (!shared || i == 0) glBindVertexArray(vaos[size_t(i)]);
      const matrix44 m = Place(i);
      glUniformMatrix4fv(loc, 1, GL_FALSE, &m.m[0][0]);
      glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
    }
    glFinish();
    const auto t1 = std::chrono::steady_clock::now();
    if (fr > 0) ns += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
  }
  // Unbinds, then deletes everything made here before returning to the engine's calls for the next
  // case.
  glBindVertexArray(0);
  glUseProgram(0);
  glDeleteVertexArrays(kObjects, vaos.data());
  glDeleteBuffers(2 * kObjects, bufs.data());
  glDeleteProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  // Averaged over the same frames - 1 timed frames as Frame.
  return ns / double(kObjects * (frames - 1));
}

}  // namespace

int main(int argc, char** argv) {
  // The environment variable overrides the built-in source tree. Its data/shaders becomes the
  // "shaders:" assign used by the filenames below.
  const char* src = std::getenv("ZOLVAN_SOURCE_DIR");
  const std::string root = src ? src : ZOLVAN_BENCH_SOURCE_DIR;
  // Frames per case, 20 by default. A non-numeric argument becomes 0 through atoi.
  const int frames = argc > 1 ? std::atoi(argv[1]) : 20;
  zKernelServer* ks = new zKernelServer;
  zLogHandler quiet;
  ks->SetLogHandler(&quiet);
  Z_ADD_MODULE(ks, zresource);
  Z_ADD_MODULE(ks, zresourceserver);
  Z_ADD_MODULE(ks, zgfxserver2);
  Z_ADD_MODULE(ks, zd3d9server);
  Z_ADD_MODULE(ks, zshader2);
  Z_ADD_MODULE(ks, zd3d9shader);
  Z_ADD_MODULE(ks, zmesh2);
  Z_ADD_MODULE(ks, zd3d9mesh);
  zFileServer2::Instance()->SetAssign("shaders", (root + "/data/shaders").c_str());
  zResourceServer* rs = static_cast<zResourceServer*>(ks->New("zresourceserver", "/sys/servers/resource"));
  zD3D9Server* gfx = static_cast<zD3D9Server*>(ks->New("zd3d9server", "/sys/servers/gfx"));
  gfx->SetDisplayMode(zDisplayMode2("draw bench", zDisplayMode2::Windowed, 0, 0, 256, 256, false, true, "Icon"));
  if (!gfx->OpenDisplay()) {
    fprintf(stderr, "no display\n");
    return 1;
  }
  // Both effects are loaded, but only shape is passed to Frame.
  zShader2* shape = gfx->NewShader("shape");
  shape->SetFilename("shaders:shape.fx");
  zShader2* shared = gfx->NewShader("shared");
  shared->SetFilename("shaders:shared.fx");
  if (!shape->Load() || !shared->Load()) {
    fprintf(stderr, "the shape effect does not load\n");
    return 1;
  }
  std::vector<zMesh2*> meshes;
  // One mesh per object, named cube0 to cube255. The shared cases draw only meshes[0].
  for (int i = 0; i < kObjects; i++) meshes.push_back(MakeCube(gfx, ("cube" + std::to_string(i)).c_str()));

  const struct {
    const char* name;
    bool shared;
    bool perObjectPass;
  } cases[] = {{"shared", true, false}, {"separate", false, false}, {"shared.pass", true, true},
               {"separate.pass", false, true}};
  // For each case the server path runs first, then the raw loop in the same GL context.
  for (const auto& c : cases) {
    const Result r = Frame(gfx, shape, meshes, c.shared, c.perObjectPass, frames);
    const double raw = RawFrame(c.shared, frames);
    // A ratio above 1 means the server path takes longer per draw than raw GL.
    printf("%-14s %6.2f GL calls/draw  %8.1f ns/draw (raw GL %8.1f ns/draw, ratio %.2f)\n", c.name, r.callsPerDraw,
           r.nsPerDraw, raw, r.nsPerDraw / raw);
    printf("RESULT draw.glcalls.%s %.2f\n", c.name, r.callsPerDraw);
    printf("RESULT draw.ratio.%s %.2f\n", c.name, r.nsPerDraw / raw);
  }
  // The meshes and shaders made through gfx are released before gfx itself.
  for (zMesh2* m : meshes) m->Release();
  shape->Release();
  shared->Release();
  gfx->Release();
  rs->Release();
  ks->SetLogHandler(nullptr);
  delete ks;
  return 0;
}
