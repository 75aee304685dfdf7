// The cost of a particle per frame, measured two ways in one run: through
// the engine (particle server, a particle shape node's emitter, the scene
// server and the render path with shaders:particle.fx) and through a
// minimal raw OpenGL 3.3 program doing the same work (the same motion with
// the same piecewise-linear curves on a CPU array, six 13-float vertices
// per particle streamed into one buffer, one billboard program).
//
// N particles (all emitted in the first frames, living for the whole run)
// move under gravity and wind; each frame updates and draws them all, at
// 640 x 480 offscreen, each frame ended with glFinish. After 20 warm-up
// frames a side, the two sides take turns in 5 rounds of 40 timed frames
// (the side that starts a round alternates), so that a change in the
// machine's load falls on both alike. Prints, per N (1000, 4000, 10000 or
// the counts given):
//   RESULT particles.zolvan.n<N> ns_per_particle=<ns> mean_ms=<ms>   (per particle drawn)
//   RESULT particles.rawgl.n<N> ns_per_particle=<ns> mean_ms=<ms>
//   RESULT particles.n<N>.ratio <engine/raw over the rounds>
//   RESULT particles.n<N>.ratio.median <median of the rounds' ratios>
//
// For profiling, ZOLVAN_BENCH_SIDE=engine or raw runs one side only (no
// ratios printed).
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
#include "kernel/zenv.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "mathlib/envelopecurve.h"
#include "packages/zd3d9package.h"
#include "packages/zmainpackage.h"
#include "particle/zparticleserver.h"
#include "particle/zparticleshapenode.h"
#include "scene/zrendercontext.h"
#include "scene/zsceneserver.h"
#include "variable/zvariableserver.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kWarmup = 20;
constexpr int kRounds = 5;
constexpr int kRoundFrames = 40;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kLifeTime = 1000.0f;

// The curves both sides use: rotation 1 rad/s, scale 0.1 -> 0.2, weight 0.2, alpha 1 -> 0.5,
// air resistance 0.5, velocity factor 1, colour white -> orange.
const envelopecurve kRotation(1, 1, 1, 1, 0.2f, 0.8f, 0, 0, 0);
const envelopecurve kScale(0.1f, 0.15f, 0.2f, 0.2f, 0.2f, 0.8f, 0, 0, 0);
const envelopecurve kWeight(0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.8f, 0, 0, 0);
const envelopecurve kAlpha(1, 1, 0.5f, 0.5f, 0.2f, 0.8f, 0, 0, 0);
const envelopecurve kAir(0.5f, 0.5f, 0.5f, 0.5f, 0.2f, 0.8f, 0, 0, 0);
const envelopecurve kVelocityFactor(1, 1, 1, 1, 0.2f, 0.8f, 0, 0, 0);
const vector3envelopecurve kRgb(vector3(1, 1, 1), vector3(1, 1, 1), vector3(1, 0.5f, 0), vector3(1, 0.5f, 0), 0.2f,
                                0.8f);
const vector4 kWind(1, 0, 0, 0.3f);

// A 64 x 64 soft round sprite (white, alpha falling off to the edge), as 0xAARRGGBB.
uint32_t Sprite(int x, int y) {
  const float dx = (float(x) - 31.5f) / 31.5f, dy = (float(y) - 31.5f) / 31.5f;
  const float a = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
  return (uint32_t(a * 255.0f) << 24) | 0x00ffffffu;
}

// ---- the engine ----

struct Engine {
  zKernelServer* ks = nullptr;
  zLogHandler quiet;
  zD3D9Server* gfx = nullptr;
  zSceneServer* scene = nullptr;
  zParticleServer* particles = nullptr;
  zVariableServer* vars = nullptr;
  std::string dir;
  int drawnParticles = 0;

  bool Open(const std::string& root) {
    char tmpl[] = "/tmp/particle_bench_XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    this->dir = tmpl;
    this->ks = new zKernelServer;
    this->ks->SetLogHandler(&this->quiet);
    this->ks->AddPackage(zmain_package);
    this->ks->AddPackage(zd3d9_package);
    this->ks->GetFileServer()->SetAssign("proj", root.c_str());
    this->ks->New("zresourceserver", "/sys/servers/resource");
    this->vars = dynamic_cast<zVariableServer*>(this->ks->New("zvariableserver", "/sys/servers/variable"));
    this->gfx = dynamic_cast<zD3D9Server*>(this->ks->New("zd3d9server", "/sys/servers/gfx"));
    this->ks->New("zshadowserver2", "/sys/servers/shadow2");
    this->scene = dynamic_cast<zSceneServer*>(this->ks->New("zsceneserver", "/sys/servers/scene"));
    this->particles = dynamic_cast<zParticleServer*>(this->ks->New("zparticleserver", "/sys/servers/particle"));
    if (!this->vars || !this->gfx || !this->scene || !this->particles) return false;
    this->particles->SeedRandomTables(1);
    this->particles->SetGlobalAcceleration(vector3(0.0f, -1.0f, 0.0f));
    const std::string path = this->dir + "/renderpath.xml";
    if (FILE* f = fopen(path.c_str(), "w")) {
      fprintf(f,
              "<RenderPath name=\"bench\" shaderPath=\"proj:data/shaders\">\n"
              "  <Shader name=\"passes\" file=\"shaders:passes.fx\"/>\n"
              "  <Shader name=\"particle\" file=\"shaders:particle.fx\"/>\n"
              "  <Section name=\"default\">\n"
              "    <Pass name=\"main\" shader=\"passes\" clearColor=\"0.1 0.1 0.3 1\" clearDepth=\"1\">\n"
              "      <Phase name=\"ph\" shader=\"passes\" sort=\"None\" lightMode=\"Off\">\n"
              "        <Sequence shader=\"particle\"/>\n"
              "      </Phase>\n"
              "    </Pass>\n"
              "  </Section>\n"
              "</RenderPath>\n");
      fclose(f);
    } else {
      return false;
    }
    // The emitter mesh: one point at the origin, pointing up.
    if (FILE* f = fopen((this->dir + "/point.z3d2").c_str(), "w")) {
      fprintf(f, "type z3d2\nnumgroups 1\nnumvertices 3\nvertexwidth 6\nnumtris 1\nnumedges 0\n"
                 "vertexcomps coord normal\ng 0 3 0 1 0 0\n"
                 "v 0 0 0 0 1 0\nv 0 0 0 0 1 0\nv 0 0 0 0 1 0\nt 0 1 2\n");
      fclose(f);
    } else {
      return false;
    }
    this->gfx->SetDisplayMode(zDisplayMode2("particle bench", zDisplayMode2::Windowed, 0, 0, kWidth, kHeight, false,
                                            false, "Icon"));
    this->scene->SetRenderPathFilename(path.c_str());
    this->scene->SetOcclusionQuery(false);
    if (!this->scene->Open()) return false;
    // The sprite texture, found by name by the node's texture entry.
    zTexture2* tex = this->gfx->NewTexture("benchsprite");
    tex->SetUsage(zTexture2::CreateEmpty);
    tex->SetType(zTexture2::TEXTURE_2D);
    tex->SetFormat(zTexture2::A8R8G8B8);
    tex->SetWidth(64);
    tex->SetHeight(64);
    if (!tex->Load()) return false;
    zTexture2::LockInfo info;
    if (!tex->Lock(zTexture2::WriteOnly, 0, info)) return false;
    for (int y = 0; y < 64; y++) {
      uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<char*>(info.surfPointer) + y * info.surfPitch);
      for (int x = 0; x < 64; x++) row[x] = Sprite(x, y);
    }
    tex->Unlock(0);
    return true;
  }

  // The particle node of one count, made by Begin and released by End.
  zParticleShapeNode* node = nullptr;
  std::unique_ptr<zRenderContext> rc;
  zVariable* timeVar = nullptr;
  matrix44 viewer;
  float t = 0.0f;

  // Makes the node of n particles and runs its emission frames.
  void Begin(int n) {
    this->node = dynamic_cast<zParticleShapeNode*>(this->ks->New("zparticleshapenode", "/usr/bench"));
    zParticleShapeNode* node = this->node;
    node->SetShader("particle");
    node->SetMesh((this->dir + "/point.z3d2").c_str());
    node->SetTexture(zShaderState::DiffMap0, "benchsprite");
    // n particles in the first 0.1 s; they live for the whole run.
    const float freq = float(n) * 10.0f;
    node->SetCurve(zParticleEmitter::EmissionFrequency, envelopecurve(freq, freq, freq, freq, 0.2f, 0.8f, 0, 0, 0));
    node->SetCurve(zParticleEmitter::ParticleLifeTime,
                   envelopecurve(kLifeTime, kLifeTime, kLifeTime, kLifeTime, 0.2f, 0.8f, 0, 0, 0));
    node->SetCurve(zParticleEmitter::ParticleStartVelocity, envelopecurve(2, 2, 2, 2, 0.2f, 0.8f, 0, 0, 0));
    node->SetCurve(zParticleEmitter::ParticleRotationVelocity, kRotation);
    node->SetCurve(zParticleEmitter::ParticleScale, kScale);
    node->SetCurve(zParticleEmitter::ParticleWeight, kWeight);
    node->SetCurve(zParticleEmitter::ParticleAlpha, kAlpha);
    node->SetCurve(zParticleEmitter::ParticleAirResistance, kAir);
    node->SetCurve(zParticleEmitter::ParticleVelocityFactor, kVelocityFactor);
    node->SetRGBCurve(kRgb);
    node->SetSpreadAngle(60.0f);
    node->SetActivityDistance(1000.0f);
    node->SetEmissionDuration(0.1 + 1e-3);
    node->SetLoop(false);
    this->rc = std::make_unique<zRenderContext>();
    this->rc->SetRootNode(node);
    this->rc->AddVariable(zVariable(this->vars->GetVariableHandleByName("time"), 0.0f));
    this->rc->AddVariable(zVariable(this->vars->GetVariableHandleByName("wind"), kWind));
    node->RenderContextCreated(this->rc.get());
    this->timeVar = this->rc->GetVariable(this->vars->GetVariableHandleByName("time"));
    this->gfx->SetCamera(zCamera2(60.0f, float(kWidth) / float(kHeight), 0.5f, 100.0f));
    this->viewer = matrix44();
    this->viewer.SetTranslation(vector3(0.0f, 0.0f, 12.0f));
    this->t = 0.0f;
    // The emission frames (about 0.1 s).
    this->Frames(8);
  }

  // Updates and draws `count` frames, each ended with glFinish; their wall time in ms.
  double Frames(int count) {
    double total = 0.0;
    for (int f = 0; f < count; f++) {
      const auto t0 = std::chrono::steady_clock::now();
      this->timeVar->SetFloat(this->t);
      this->particles->Trigger();
      if (this->scene->BeginScene(this->viewer)) {
        this->scene->Attach(this->rc.get());
        this->scene->EndScene();
        this->scene->RenderScene();
        this->scene->PresentScene();
      }
      glFinish();
      total += zbench::Ms(t0, std::chrono::steady_clock::now());
      this->t += kDt;
    }
    return total;
  }

  // Releases the node.
  void End(int n) {
    if (const char* shots = std::getenv("ZOLVAN_BENCH_SHOTS")) {
      this->gfx->SaveScreenshot((std::string(shots) + "/particles_engine_n" + std::to_string(n) + ".png").c_str());
    }
    zEnv* drawn = dynamic_cast<zEnv*>(this->ks->Lookup("/sys/var/parNumDrawnParticles"));
    this->drawnParticles = drawn ? drawn->GetI() : -1;
    this->node->RenderContextDestroyed(this->rc.get());
    this->node->Release();
    this->node = nullptr;
    this->rc.reset();
    this->particles->Trigger();  // the emitter was not triggered since: deleted, its particles back in the pool
    this->particles->Trigger();
  }

  void Close() {
    if (this->particles) this->particles->Release();
    if (this->scene) {
      if (this->scene->IsOpen()) this->scene->Close();
      this->scene->Release();
    }
    this->ks->SetLogHandler(nullptr);
    delete this->ks;
    std::remove((this->dir + "/renderpath.xml").c_str());
    std::remove((this->dir + "/point.z3d2").c_str());
    std::remove(this->dir.c_str());
  }
};

// ---- raw OpenGL ----

const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 2) in vec4 color;
layout(location = 4) in vec2 uv0;
layout(location = 5) in vec2 corner;
layout(location = 6) in vec2 rotationSize;
uniform mat4 view;
uniform mat4 proj;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec4 centre = view * vec4(position, 1.0);
  float s = sin(rotationSize.x);
  float c = cos(rotationSize.x);
  vec2 offset = vec2(corner.x * c - corner.y * s, corner.x * s + corner.y * c) * (0.5 * rotationSize.y);
  gl_Position = proj * vec4(centre.xy + offset, centre.z, centre.w);
  vUv = uv0;
  vColor = color;
}
)";

const char* const kFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D diffMap;
out vec4 fragColor;
void main() { fragColor = texture(diffMap, vUv) * vColor; }
)";

// The raw side's particle: the same fields as the engine's record.
struct RawParticle {
  vector3 position, velocity;
  float birth, rotation;
};

// The raw program of one count: Begin makes its buffers, texture, program and
// framebuffer and its particles; each turn of frames runs between Enter and
// Leave, which save and put back the engine's GL state.
struct Raw {
  zbench::SavedGlState saved;
  zbench::OffscreenTarget target;
  static constexpr int kFloatsPerVertex = 13;
  std::vector<float> vertices;
  std::vector<RawParticle> ps;
  GLuint vao = 0, vbo = 0, tex = 0, vs = 0, fs = 0, prog = 0;
  float now = 0.0f;

  void Begin(int n) {
    this->saved.Save();
    this->target.Create(kWidth, kHeight);
    this->vertices.assign(size_t(n) * 6 * kFloatsPerVertex, 0.0f);
    glGenVertexArrays(1, &this->vao);
    glBindVertexArray(this->vao);
    glGenBuffers(1, &this->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, this->vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(this->vertices.size() * 4), nullptr, GL_STREAM_DRAW);
    const GLsizei stride = kFloatsPerVertex * 4;
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glVertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(20));
    glVertexAttribPointer(6, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(28));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(36));
    for (GLuint a : {0u, 2u, 4u, 5u, 6u}) glEnableVertexAttribArray(a);

    std::vector<uint32_t> texels(64 * 64);
    for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++) texels[size_t(y * 64 + x)] = Sprite(x, y);
    this->tex = zbench::UploadTexture(64, 64, texels.data());

    this->vs = zbench::CompileShader(GL_VERTEX_SHADER, kVertex);
    this->fs = zbench::CompileShader(GL_FRAGMENT_SHADER, kFragment);
    this->prog = zbench::LinkProgram(this->vs, this->fs);
    glUniform1i(glGetUniformLocation(this->prog, "diffMap"), 0);
    matrix44 view;
    view.SetTranslation(vector3(0.0f, 0.0f, -12.0f));
    const float t = std::tan(30.0f * 3.14159265f / 180.0f), a = float(kWidth) / float(kHeight);
    const float nearP = 0.5f, farP = 100.0f;
    const matrix44 proj(1.0f / (t * a), 0, 0, 0, 0, 1.0f / t, 0, 0, 0, 0, (farP + nearP) / (nearP - farP), -1.0f, 0, 0,
                        2.0f * farP * nearP / (nearP - farP), 0);
    glUniformMatrix4fv(glGetUniformLocation(this->prog, "view"), 1, GL_FALSE, &view.m[0][0]);
    glUniformMatrix4fv(glGetUniformLocation(this->prog, "proj"), 1, GL_FALSE, &proj.m[0][0]);

    // The particles as the engine has them after its emission frames: born at the
    // origin, leaving upwards within 60 degrees at speed 2.
    this->ps.resize((size_t)n);
    for (int i = 0; i < n; i++) {
      const float az = 6.2831853f * float(i) / float(n), el = 1.0471976f * float((i * 7919) % n) / float(n);
      this->ps[(size_t)i] = {
          vector3(0, 0, 0),
          vector3(std::sin(el) * std::cos(az) * 2.0f, std::cos(el) * 2.0f, std::sin(el) * std::sin(az) * 2.0f), 0.05f,
          0.0f};
    }
    this->now = 8.0f * kDt;
    this->saved.Restore();
  }

  // Binds the raw program's framebuffer, buffers, program and states.
  void Enter() {
    this->saved.Save();
    glBindFramebuffer(GL_FRAMEBUFFER, this->target.fbo);
    glBindVertexArray(this->vao);
    glBindBuffer(GL_ARRAY_BUFFER, this->vbo);
    glUseProgram(this->prog);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, this->tex);
    glBindSampler(0, 0);  // the texture's own filters, not the engine's sampler object
    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.1f, 0.1f, 0.3f, 1.0f);
    glClearDepth(1.0);
  }

  void Leave() { this->saved.Restore(); }

  // Updates and draws `count` frames (between Enter and Leave), each ended with glFinish; their wall time in ms.
  double Frames(int count) {
    static const float corners[6][4] = {{0, 1, -1, -1}, {0, 0, -1, 1}, {1, 0, 1, 1},
                                        {0, 1, -1, -1}, {1, 0, 1, 1},  {1, 1, 1, -1}};
    const vector3 accel(0.0f, -1.0f, 0.0f);
    const int n = (int)this->ps.size();
    double total = 0.0;
    for (int f = 0; f < count; f++) {
      const auto t0 = std::chrono::steady_clock::now();
      // Update: the same curves and motion as the engine's particle update.
      for (RawParticle& p : this->ps) {
        const float r = (this->now - p.birth) / kLifeTime;
        p.rotation += kRotation.GetValue(r) * kDt;
        p.velocity += accel * (kWeight.GetValue(r) * kDt);
        const float s = kAir.GetValue(r) * kWind.w;
        p.position += (p.velocity * kVelocityFactor.GetValue(r) + vector3(kWind.x * s, kWind.y * s, kWind.z * s)) * kDt;
      }
      // Vertices: six per particle, as the engine streams them.
      float* dst = this->vertices.data();
      for (const RawParticle& p : this->ps) {
        float r = (this->now - p.birth) / kLifeTime;
        r = std::min(1.0f, std::max(0.0f, r));
        const float size = kScale.GetValue(r);
        const vector3 rgb = kRgb.GetValue(r);
        const float alpha = kAlpha.GetValue(r);
        for (const auto& c : corners) {
          dst[0] = p.position.x;
          dst[1] = p.position.y;
          dst[2] = p.position.z;
          dst[3] = c[0];
          dst[4] = c[1];
          dst[5] = c[2];
          dst[6] = c[3];
          dst[7] = p.rotation;
          dst[8] = size;
          dst[9] = rgb.x;
          dst[10] = rgb.y;
          dst[11] = rgb.z;
          dst[12] = alpha;
          dst += kFloatsPerVertex;
        }
      }
      // The depth clear needs depth writes on; the particles test depth but do not write it.
      glDepthMask(GL_TRUE);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glDepthMask(GL_FALSE);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(this->vertices.size() * 4), nullptr, GL_STREAM_DRAW);
      glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(this->vertices.size() * 4), this->vertices.data());
      glDrawArrays(GL_TRIANGLES, 0, n * 6);
      glFinish();
      total += zbench::Ms(t0, std::chrono::steady_clock::now());
      this->now += kDt;
    }
    return total;
  }

  // Deletes what Begin made.
  void End(int n) {
    this->Enter();
    if (const char* shots = std::getenv("ZOLVAN_BENCH_SHOTS")) {
      // The last frame as a PPM picture, rows from the top (the context keeps the engine's upper-left origin).
      std::vector<unsigned char> px(size_t(kWidth) * kHeight * 3);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, px.data());
      const std::string file = std::string(shots) + "/particles_raw_n" + std::to_string(n) + ".ppm";
      if (FILE* out = fopen(file.c_str(), "wb")) {
        fprintf(out, "P6\n%d %d\n255\n", kWidth, kHeight);
        fwrite(px.data(), 1, px.size(), out);
        fclose(out);
      }
    }
    zbench::DeleteProgram(this->prog, this->vs, this->fs);
    glDeleteVertexArrays(1, &this->vao);
    glDeleteBuffers(1, &this->vbo);
    glDeleteTextures(1, &this->tex);
    this->target.Destroy();
    this->saved.Restore();
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string root = zbench::SourceRoot(ZOLVAN_BENCH_SOURCE_DIR);
  const std::vector<int> counts = zbench::Counts(argc, argv, {1000, 4000, 10000});
  const char* side = std::getenv("ZOLVAN_BENCH_SIDE");
  const bool runEngine = !side || 0 == strcmp(side, "engine");
  const bool runRaw = !side || 0 == strcmp(side, "raw");
  if (!runEngine && !runRaw) {
    fprintf(stderr, "particle_bench: ZOLVAN_BENCH_SIDE is engine or raw\n");
    return 1;
  }
  Engine engine;
  if (!engine.Open(root)) {
    fprintf(stderr, "particle_bench: the engine could not open its display and render path\n");
    return 1;
  }
  for (int n : counts) {
    if (n < 1 || n > zParticleServer::ParticlePoolSize) continue;
    Raw raw;
    if (runEngine) {
      engine.Begin(n);
      engine.Frames(kWarmup);
    }
    if (runRaw) {
      raw.Begin(n);
      raw.Enter();
      raw.Frames(kWarmup);
      raw.Leave();
    }
    zbench::Rounds rounds;
    double engineTotal = 0.0, rawTotal = 0.0;
    for (int r = 0; r < kRounds; r++) {
      double e = 0.0, w = 0.0;
      for (int turn = 0; turn < 2; turn++) {
        if ((turn == 0) == (r % 2 == 0)) {
          if (runEngine) e = engine.Frames(kRoundFrames);
        } else if (runRaw) {
          raw.Enter();
          w = raw.Frames(kRoundFrames);
          raw.Leave();
        }
      }
      rounds.Add(e, w);
      engineTotal += e;
      rawTotal += w;
    }
    const int timed = kRounds * kRoundFrames;
    if (runEngine) {
      engine.End(n);
      printf("# n%d: the engine drew %d particles a frame\n", n, engine.drawnParticles);
      const int drawn = engine.drawnParticles > 0 ? engine.drawnParticles : n;
      const double ms = engineTotal / timed;
      printf("RESULT particles.zolvan.n%d ns_per_particle=%.1f mean_ms=%.3f\n", n, ms * 1e6 / drawn, ms);
    }
    if (runRaw) {
      raw.End(n);
      const double ms = rawTotal / timed;
      printf("RESULT particles.rawgl.n%d ns_per_particle=%.1f mean_ms=%.3f\n", n, ms * 1e6 / n, ms);
    }
    if (runEngine && runRaw) rounds.Print("particles.n" + std::to_string(n));
    fflush(stdout);
  }
  engine.Close();
  return 0;
}
