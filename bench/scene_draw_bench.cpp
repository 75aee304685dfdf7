// The same scene drawn two ways in one run: through the engine (scene server,
// transform and shape nodes, a light node, the render path) and through a
// minimal raw OpenGL 3.3 program (one VAO, one program, per cube one matrix
// upload and one glDrawElements). N cubes of edge 1, each its own node with
// its own transform, on a grid in the x-y plane, turned every frame (the
// engine's nodes by their euler angles, the raw side by the same matrix); one
// shared cube mesh and one shared 256 x 256 checker texture; one white
// directional light, per pixel. 640 x 480 offscreen, 30 warm-up and 300
// timed frames a side, each ended with glFinish; the timed frames make 5
// rounds, in which the two sides take turns in blocks of 30 frames (the side
// that starts a round alternates), so that a change in the machine's load
// while the benchmark runs falls on both alike. Prints
//   RESULT draw.zolvan.n<N> mean_ms=<ms> fps=<fps>
//   RESULT draw.rawgl.n<N> mean_ms=<ms>
//   RESULT draw.n<N>.ratio <engine/raw over the rounds>
//   RESULT draw.n<N>.ratio.median <median of the rounds' ratios>
// for N = 500, 2000, 8000 (or the counts given on the command line), and
//   RESULT draw.cpuratio.n<N> <engine/raw>
// the ratio of the process CPU time over the timed frames (the driver's
// rasterizer threads included): on a machine loaded by other work the wall
// time also counts the time the benchmark waited for a core.
//
// For profiling (callgrind, perf), ZOLVAN_BENCH_SIDE=engine or raw draws one
// side only (no ratios printed) and ZOLVAN_BENCH_FRAMES=<n> times n frames
// (rounded up to 5 rounds of whole blocks of 30) in place of 300.
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_gl.h"
#include "gfx2/zcamera2.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/ztexture2.h"
#include "kernel/zenv.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "packages/zd3d9package.h"
#include "packages/zmainpackage.h"
#include "platform/zpdevice.h"
#include "scene/zlightnode.h"
#include "scene/zrendercontext.h"
#include "scene/zsceneserver.h"
#include "scene/zshapenode.h"
#include "shadow2/zshadowserver2.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kWarmup = 30;
// Frames a side draws before the other takes its turn (kWarmup and the timed frames are multiples).
constexpr int kBlock = 30;

// Rounds of timed frames; each has the same number of frames a side.
constexpr int kRounds = 5;

// The number of timed frames: 300, or ZOLVAN_BENCH_FRAMES rounded up to rounds of whole blocks.
int TimedFrames() {
  const char* v = std::getenv("ZOLVAN_BENCH_FRAMES");
  const int n = v ? std::atoi(v) : 0;
  const int unit = kRounds * kBlock;
  return n > 0 ? (n + unit - 1) / unit * unit : 300;
}

// The grid and the camera of a cube count.
struct Layout {
  int cols = 1, rows = 1;
  float distance = 1.0f;
  float farPlane = 11.0f;
  explicit Layout(int n) {
    this->cols = (int)std::ceil(std::sqrt((double)n));
    this->rows = (n + this->cols - 1) / this->cols;
    const double t = std::tan(30.0 * 3.14159265358979 / 180.0);
    const double halfW = (this->cols - 1) + 1, halfH = (this->rows - 1) + 1;
    const double d = std::max(halfH / t, halfW / (t * double(kWidth) / double(kHeight)));
    this->distance = float(1.05 * d + 1.0);
    this->farPlane = this->distance + 10.0f;
  }
  vector3 Position(int i) const {
    const int c = i % this->cols, r = i / this->cols;
    return vector3(2.0f * (float(c) - 0.5f * float(this->cols - 1)), 2.0f * (float(r) - 0.5f * float(this->rows - 1)),
                   0.0f);
  }
};

// The turn of cube i in frame f as euler angles: pitch about x, then yaw about y.
vector3 Turn(int i, int f) {
  return vector3(0.11f * float(i) + 0.005f * float(f), 0.37f * float(i) + 0.010f * float(f), 0.0f);
}

// The rotation of cube i in frame f: the turn's pitch about x, then its yaw about y (the order in
// which a transform node applies its euler angles).
matrix44 Rotation(int i, int f) {
  const vector3 t = Turn(i, f);
  matrix44 m;
  m.RotateX(t.x);
  m.RotateY(t.y);
  return m;
}

// The checker texel at x, y as 0xAARRGGBB.
uint32_t Checker(int x, int y) {
  const bool light = ((x / 32) + (y / 32)) % 2 == 0;
  const uint32_t r = light ? 230 : uint32_t(60 + x / 4), g = light ? 200 : uint32_t(60 + y / 4), b = light ? 90 : 200;
  return 0xff000000u | (r << 16) | (g << 8) | b;
}

// ---- the engine ----

struct Engine {
  zKernelServer* ks = nullptr;
  zLogHandler quiet;
  zD3D9Server* gfx = nullptr;
  zSceneServer* scene = nullptr;
  zTexture2* texture = nullptr;
  int lastDrawn = 0;
  double cpuMs = 0.0;  // mean process CPU time of a timed frame
  uint64_t apiCalls = 0, uniformWords = 0;  // the device's GL calls and uniform words over the timed frames

  bool Open(const std::string& root) {
    this->ks = new zKernelServer;
    this->ks->SetLogHandler(&this->quiet);
    this->ks->AddPackage(zmain_package);
    this->ks->AddPackage(zd3d9_package);
    this->ks->GetFileServer()->SetAssign("proj", root.c_str());
    this->ks->New("zresourceserver", "/sys/servers/resource");
    this->ks->New("zvariableserver", "/sys/servers/variable");
    this->gfx = dynamic_cast<zD3D9Server*>(this->ks->New("zd3d9server", "/sys/servers/gfx"));
    this->ks->New("zshadowserver2", "/sys/servers/shadow2");
    this->scene = dynamic_cast<zSceneServer*>(this->ks->New("zsceneserver", "/sys/servers/scene"));
    this->gfx->SetDisplayMode(zDisplayMode2("scene bench", zDisplayMode2::Windowed, 0, 0, kWidth, kHeight, false,
                                            false, "Icon"));
    this->scene->SetRenderPathFilename((root + "/data/shaders/renderpath.xml").c_str());
    this->scene->SetOcclusionQuery(false);
    if (!this->scene->Open()) return false;
    // The shared checker, found by name by every node's texture entry.
    this->texture = this->gfx->NewTexture("benchchecker");
    this->texture->SetUsage(zTexture2::CreateEmpty);
    this->texture->SetType(zTexture2::TEXTURE_2D);
    this->texture->SetFormat(zTexture2::A8R8G8B8);
    this->texture->SetWidth(256);
    this->texture->SetHeight(256);
    if (!this->texture->Load()) return false;
    zTexture2::LockInfo info;
    if (!this->texture->Lock(zTexture2::WriteOnly, 0, info)) return false;
    for (int y = 0; y < 256; y++) {
      uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<char*>(info.surfPointer) + y * info.surfPitch);
      for (int x = 0; x < 256; x++) row[x] = Checker(x, y);
    }
    this->texture->Unlock(0);
    return true;
  }

  // The scene of one cube count, made by Begin and released by End.
  zTransformNode* root = nullptr;
  zLightNode* light = nullptr;
  std::vector<zShapeNode*> cubes;
  std::unique_ptr<zRenderContext> shapes, lightContext;
  matrix44 viewer;
  double total = 0.0, cpu = 0.0;
  double firstOfBlock = 0.0, restOfBlock = 0.0;  // the timed frames that start a block, and the others

  void Begin(int n) {
    const Layout layout(n);
    this->root = dynamic_cast<zTransformNode*>(this->ks->New("ztransformnode", "/usr/bench"));
    this->cubes.clear();
    for (int i = 0; i < n; i++) {
      zShapeNode* s = dynamic_cast<zShapeNode*>(this->ks->New("zshapenode", ("/usr/bench/c" + std::to_string(i)).c_str()));
      s->SetShader("static");
      s->SetMesh("proj:data/meshes/cube.zvx2");
      s->SetTexture(zShaderState::DiffMap0, "benchchecker");
      s->SetPosition(layout.Position(i));
      this->cubes.push_back(s);
    }
    this->light = dynamic_cast<zLightNode*>(this->ks->New("zlightnode", "/usr/benchlight"));
    this->light->SetType(zLight::Directional);
    this->light->SetFloat(zShaderState::LightRange, 1000.0f);
    this->light->SetVector(zShaderState::LightDiffuse, vector4(1.0f, 1.0f, 1.0f, 1.0f));
    this->light->SetVector(zShaderState::LightSpecular, vector4(1.0f, 1.0f, 1.0f, 1.0f));
    this->light->SetVector(zShaderState::LightAmbient, vector4(0.25f, 0.25f, 0.25f, 1.0f));
    this->shapes = std::make_unique<zRenderContext>();
    this->lightContext = std::make_unique<zRenderContext>();
    this->shapes->SetRootNode(this->root);
    this->lightContext->SetRootNode(this->light);
    // The light travels along (-0.3, -0.5, -1): its z axis points back towards it.
    vector3 z(0.3f, 0.5f, 1.0f);
    z.Normalize();
    vector3 x = vector3::Cross(vector3(0.0f, 1.0f, 0.0f), z);
    x.Normalize();
    const vector3 y = vector3::Cross(z, x);
    this->lightContext->SetTransform(matrix44(vector4(x.x, x.y, x.z, 0), vector4(y.x, y.y, y.z, 0),
                                             vector4(z.x, z.y, z.z, 0), vector4(0, 0, 0, 1)));
    this->gfx->SetCamera(zCamera2(60.0f, float(kWidth) / float(kHeight), 1.0f, layout.farPlane));
    this->viewer = matrix44();
    this->viewer.SetTranslation(vector3(0.0f, 0.0f, layout.distance));
    this->total = this->cpu = this->firstOfBlock = this->restOfBlock = 0.0;
    this->apiCalls = this->uniformWords = 0;
  }

  // Draws frames first .. first + count - 1, each ended with glFinish; adds
  // their times to the totals when timed.
  void Frames(int first, int count, bool timed) {
    const int n = (int)this->cubes.size();
    for (int f = first; f < first + count; f++) {
      const double c0 = zbench::CpuMs();
      const uint64_t calls0 = this->gfx->GetDevice()->GetNumApiCalls();
      const uint64_t words0 = this->gfx->GetDevice()->GetNumUniformWords();
      const auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < n; i++) this->cubes[(size_t)i]->SetEuler(Turn(i, f));
      if (this->scene->BeginScene(this->viewer)) {
        this->scene->Attach(this->lightContext.get());
        this->scene->Attach(this->shapes.get());
        this->scene->EndScene();
        this->scene->RenderScene();
        this->scene->PresentScene();
      }
      glFinish();
      const auto t1 = std::chrono::steady_clock::now();
      if (timed) {
        this->total += zbench::Ms(t0, t1);
        (f == first ? this->firstOfBlock : this->restOfBlock) += zbench::Ms(t0, t1);
        this->cpu += zbench::CpuMs() - c0;
        this->apiCalls += this->gfx->GetDevice()->GetNumApiCalls() - calls0;
        this->uniformWords += this->gfx->GetDevice()->GetNumUniformWords() - words0;
      }
    }
  }

  // The mean wall time of a timed frame; releases the scene.
  double End(int n, int timedFrames) {
    this->cpuMs = this->cpu / timedFrames;
    if (const char* shots = std::getenv("ZOLVAN_BENCH_SHOTS")) {
      this->gfx->SaveScreenshot((std::string(shots) + "/engine_n" + std::to_string(n) + ".png").c_str());
    }
    // What the last frame drew, as a check that every cube was drawn.
    zEnv* drawn = dynamic_cast<zEnv*>(this->ks->Lookup("/sys/var/sceneInstances"));
    this->lastDrawn = drawn ? drawn->GetI() : -1;
    this->root->Release();
    this->light->Release();
    this->shapes.reset();
    this->lightContext.reset();
    this->cubes.clear();
    return this->total / timedFrames;
  }

  void Close() {
    if (this->texture) this->texture->Release();
    if (this->scene) {
      if (this->scene->IsOpen()) this->scene->Close();
      this->scene->Release();
    }
    this->ks->SetLogHandler(nullptr);
    delete this->ks;
  }
};

// ---- raw OpenGL ----

const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv0;
uniform mat4 viewProj;
uniform mat4 model;
out vec3 vNormal;
out vec2 vUv;
void main() {
  gl_Position = viewProj * (model * vec4(position, 1.0));
  vNormal = mat3(model) * normal;
  vUv = uv0;
}
)";

const char* const kFragment = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
uniform sampler2D diffMap;
uniform vec3 lightDir;
out vec4 fragColor;
void main() {
  float d = max(dot(normalize(vNormal), lightDir), 0.0);
  vec4 c = texture(diffMap, vUv);
  fragColor = vec4(c.rgb * (0.25 + 1.0 * d), c.a);
}
)";

// Reads the cube mesh file: 24 vertices of 8 floats, 36 indices.
bool ReadCube(const std::string& file, std::vector<float>& verts, std::vector<unsigned short>& idx) {
  FILE* f = fopen(file.c_str(), "rb");
  if (!f) return false;
  std::vector<char> bytes(4096);
  const size_t n = fread(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  const size_t header = 7 * 4 + 6 * 4;
  if (n < header + 24 * 8 * 4 + 36 * 2) return false;
  verts.resize(24 * 8);
  idx.resize(36);
  memcpy(verts.data(), bytes.data() + header, verts.size() * 4);
  memcpy(idx.data(), bytes.data() + header + verts.size() * 4, idx.size() * 2);
  return true;
}

// The raw program of one cube count: Begin makes its buffers, texture,
// program and framebuffer; each block of frames runs between Enter and
// Leave, which save and put back the engine's GL state.
struct Raw {
  zbench::SavedGlState saved;
  zbench::OffscreenTarget target;
  GLuint vao = 0, vbo = 0, ibo = 0, tex = 0, vs = 0, fs = 0, prog = 0;
  GLint locModel = -1;
  std::vector<vector3> pos;
  double total = 0.0, cpu = 0.0;
  double firstOfBlock = 0.0, restOfBlock = 0.0;

  void Begin(int n, const std::vector<float>& verts, const std::vector<unsigned short>& idx) {
    const Layout layout(n);
    this->saved.Save();
    this->target.Create(kWidth, kHeight);
    glGenVertexArrays(1, &this->vao);
    glBindVertexArray(this->vao);
    glGenBuffers(1, &this->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, this->vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * 4), verts.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glGenBuffers(1, &this->ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, this->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 2), idx.data(), GL_STATIC_DRAW);

    std::vector<uint32_t> texels(256 * 256);
    for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++) texels[size_t(y * 256 + x)] = Checker(x, y);
    this->tex = zbench::UploadTexture(256, 256, texels.data());

    this->vs = zbench::CompileShader(GL_VERTEX_SHADER, kVertex);
    this->fs = zbench::CompileShader(GL_FRAGMENT_SHADER, kFragment);
    this->prog = zbench::LinkProgram(this->vs, this->fs);
    this->locModel = glGetUniformLocation(this->prog, "model");
    vector3 l(0.3f, 0.5f, 1.0f);
    l.Normalize();
    glUniform3f(glGetUniformLocation(this->prog, "lightDir"), l.x, l.y, l.z);
    glUniform1i(glGetUniformLocation(this->prog, "diffMap"), 0);
    matrix44 view;
    view.SetTranslation(vector3(0.0f, 0.0f, -layout.distance));
    // The engine's projection maps depth to 0..1; here GL's default -1..1 is used, same view volume.
    const float t = std::tan(30.0f * 3.14159265f / 180.0f), a = float(kWidth) / float(kHeight);
    const float nearP = 1.0f, farP = layout.farPlane;
    const matrix44 proj(1.0f / (t * a), 0, 0, 0, 0, 1.0f / t, 0, 0, 0, 0, (farP + nearP) / (nearP - farP), -1.0f, 0,
                        0, 2.0f * farP * nearP / (nearP - farP), 0);
    const matrix44 viewProj = view * proj;
    glUniformMatrix4fv(glGetUniformLocation(this->prog, "viewProj"), 1, GL_FALSE, &viewProj.m[0][0]);
    this->pos.resize((size_t)n);
    for (int i = 0; i < n; i++) this->pos[(size_t)i] = layout.Position(i);
    this->total = this->cpu = this->firstOfBlock = this->restOfBlock = 0.0;
    this->saved.Restore();
  }

  // Binds the raw program's framebuffer, buffers, program and states.
  void Enter() {
    this->saved.Save();
    glBindFramebuffer(GL_FRAMEBUFFER, this->target.fbo);
    glBindVertexArray(this->vao);
    glUseProgram(this->prog);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, this->tex);
    glBindSampler(0, 0);  // the texture's own filters, not the engine's sampler object
    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glClearColor(0.1f, 0.1f, 0.3f, 1.0f);
    glClearDepth(1.0);
  }

  // Draws frames first .. first + count - 1 (between Enter and Leave).
  void Frames(int first, int count, bool timed) {
    const int n = (int)this->pos.size();
    for (int f = first; f < first + count; f++) {
      const double c0 = zbench::CpuMs();
      const auto t0 = std::chrono::steady_clock::now();
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      for (int i = 0; i < n; i++) {
        matrix44 m = Rotation(i, f);
        m.Translate(this->pos[(size_t)i]);
        glUniformMatrix4fv(this->locModel, 1, GL_FALSE, &m.m[0][0]);
        glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
      }
      glFinish();
      const auto t1 = std::chrono::steady_clock::now();
      if (timed) {
        this->total += zbench::Ms(t0, t1);
        (f == first ? this->firstOfBlock : this->restOfBlock) += zbench::Ms(t0, t1);
        this->cpu += zbench::CpuMs() - c0;
      }
    }
  }

  void Leave() { this->saved.Restore(); }

  // The mean wall time of a timed frame (its CPU time in cpuMs); deletes
  // what Begin made.
  double End(int n, int timedFrames, double& cpuMs) {
    cpuMs = this->cpu / timedFrames;
    this->Enter();
    if (const char* shots = std::getenv("ZOLVAN_BENCH_SHOTS")) {
      // The last frame as a PPM picture, rows from the top. The context keeps
      // the engine's clip control (upper-left origin), so GL's row 0 is the top.
      std::vector<unsigned char> px(size_t(kWidth) * kHeight * 3);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, px.data());
      const std::string file = std::string(shots) + "/raw_n" + std::to_string(n) + ".ppm";
      if (FILE* out = fopen(file.c_str(), "wb")) {
        fprintf(out, "P6\n%d %d\n255\n", kWidth, kHeight);
        for (int y = 0; y < kHeight; y++) fwrite(px.data() + size_t(y) * kWidth * 3, 1, size_t(kWidth) * 3, out);
        fclose(out);
      }
    }
    zbench::DeleteProgram(this->prog, this->vs, this->fs);
    glDeleteVertexArrays(1, &this->vao);
    glDeleteBuffers(1, &this->vbo);
    glDeleteBuffers(1, &this->ibo);
    glDeleteTextures(1, &this->tex);
    this->target.Destroy();
    this->saved.Restore();
    return this->total / timedFrames;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string root = zbench::SourceRoot(ZOLVAN_BENCH_SOURCE_DIR);
  const std::vector<int> counts = zbench::Counts(argc, argv, {500, 2000, 8000});
  Engine engine;
  if (!engine.Open(root)) {
    fprintf(stderr, "scene_draw_bench: the engine could not open its display and render path\n");
    return 1;
  }
  std::vector<float> verts;
  std::vector<unsigned short> idx;
  if (!ReadCube(root + "/data/meshes/cube.zvx2", verts, idx)) {
    fprintf(stderr, "scene_draw_bench: cannot read the cube mesh\n");
    return 1;
  }
  const int timedFrames = TimedFrames();
  const char* side = std::getenv("ZOLVAN_BENCH_SIDE");
  const bool drawEngine = !side || 0 == strcmp(side, "engine");
  const bool drawRaw = !side || 0 == strcmp(side, "raw");
  if (!drawEngine && !drawRaw) {
    fprintf(stderr, "scene_draw_bench: ZOLVAN_BENCH_SIDE is engine or raw\n");
    return 1;
  }
  for (int n : counts) {
    if (n < 1) continue;
    // The two sides take turns in blocks of frames, so that a change in the
    // machine's load falls on both alike: a warm-up block each, then timed
    // blocks. Frame f turns the cubes the same way on both sides.
    engine.Begin(n);
    Raw raw;
    raw.Begin(n, verts, idx);
    auto drawRawBlock = [&](int first, int count, bool timed) {
      raw.Enter();
      raw.Frames(first, count, timed);
      raw.Leave();
    };
    if (drawEngine) engine.Frames(0, kWarmup, false);
    if (drawRaw) drawRawBlock(0, kWarmup, false);
    zbench::Rounds rounds;
    const int roundFrames = timedFrames / kRounds;
    for (int r = 0; r < kRounds; r++) {
      const double engineBefore = engine.total, rawBefore = raw.total;
      for (int done = 0; done < roundFrames; done += kBlock) {
        const int first = kWarmup + r * roundFrames + done;
        for (int turn = 0; turn < 2; turn++) {
          if ((turn == 0) == (r % 2 == 0)) {
            if (drawEngine) engine.Frames(first, kBlock, true);
          } else if (drawRaw) {
            drawRawBlock(first, kBlock, true);
          }
        }
      }
      rounds.Add(engine.total - engineBefore, raw.total - rawBefore);
    }
    double rawCpuMs = 0.0;
    const double engineMs = engine.End(n, timedFrames);
    const double rawMs = raw.End(n, timedFrames, rawCpuMs);
    if (drawEngine) {
      printf("# n%d: the engine drew %d cubes a frame with %.0f GL calls and %.0f uniform words\n", n,
             engine.lastDrawn, double(engine.apiCalls) / timedFrames, double(engine.uniformWords) / timedFrames);
      printf("RESULT draw.zolvan.n%d mean_ms=%.3f fps=%.1f\n", n, engineMs, 1000.0 / engineMs);
    }
    if (drawRaw) printf("RESULT draw.rawgl.n%d mean_ms=%.3f\n", n, rawMs);
    if (drawEngine && drawRaw) {
      rounds.Print("draw.n" + std::to_string(n));
      printf("# n%d: CPU ms a frame, engine %.3f, raw %.3f\n", n, engine.cpuMs, rawCpuMs);
      const int blocks = timedFrames / kBlock;
      printf("# n%d: ms of the first frame of a block / of the others, engine %.3f / %.3f, raw %.3f / %.3f\n", n,
             engine.firstOfBlock / blocks, engine.restOfBlock / (timedFrames - blocks), raw.firstOfBlock / blocks,
             raw.restOfBlock / (timedFrames - blocks));
      printf("RESULT draw.cpuratio.n%d %.2f\n", n, rawCpuMs > 0.0 ? engine.cpuMs / rawCpuMs : 0.0);
    }
    fflush(stdout);
  }
  engine.Close();
  return 0;
}
