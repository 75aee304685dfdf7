// N skinned figures drawn two ways in one run: through the engine (a
// zSkinShapeNode2 per figure whose zAnimMixer blends two memory-animation
// timelines, the scene server and a render path) and through a minimal raw
// OpenGL 3.3 program that samples the same keys, blends the two poses,
// evaluates the joint chain, uploads each palette and draws. A figure is a
// strip of 20 bones (20 joints, 42 vertices, 40 triangles); its two
// timelines turn every joint by keyed quaternions (8 keys each). 640 x 480
// offscreen (the bench sets SDL's offscreen driver: neither side shows its
// frame), 30 warm-up and 200 timed frames, each ended with glFinish; three
// interleaved rounds per count. The ratio is taken between the median frame
// times, which a busy machine's preempted frames do not move; the ratio of
// the means is printed beside it, and the ratio of the CPU time the process
// (driver threads included) spent in the timed frames, which waiting for a
// shared core does not count.
// Prints
//   RESULT skin.zolvan.n<N> mean_ms=<ms> median_ms=<ms>
//   RESULT skin.rawgl.n<N> mean_ms=<ms> median_ms=<ms>
//   RESULT skin.ratio.n<N> <engine/raw, medians>
//   RESULT skin.ratio_mean.n<N> <engine/raw, means>
//   RESULT skin.ratio_cpu.n<N> <engine/raw, process CPU time of the timed frames>
// for N = 50 and 200 (or the counts given on the command line). With
// ZOLVAN_BENCH_VERBOSE set the engine log is printed, with ZOLVAN_BENCH_SHOTS
// set to a folder the last engine frame is saved there.
#include <epoxy/gl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "animmixer/zanimmixer.h"
#include "bench_common.h"
#include "bench_gl.h"
#include "gfx2/zcamera2.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/zmesh2.h"
#include "kernel/zenv.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "kernel/zscriptserver.h"
#include "packages/zd3d9package.h"
#include "packages/zmainpackage.h"
#include "scene/zrendercontext.h"
#include "scene/zsceneserver.h"
#include "scene/zskinshapenode2.h"
#include "tests/common/skinshader.h"
#include "variable/zvariableserver.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kWarmup = 30;
constexpr int kTimed = 200;
constexpr int kRounds = 3;
constexpr int kJoints = 20;
constexpr int kKeys = 8;
constexpr float kKeyTime = 0.25f;
constexpr float kBone = 0.1f;
constexpr float kFrameTime = 1.0f / 60.0f;

// The rotation key k of joint j in timeline g: about z (g = 0) or y (g = 1).
quaternion Key(int g, int j, int k) {
  const float a = 0.3f * std::sin(0.7f * float(k) + 0.4f * float(j) + 1.3f * float(g));
  quaternion q;
  q.SetRotateAxisAngle(g == 0 ? vector3(0, 0, 1) : vector3(0, 1, 0), a);
  return q;
}

// The animation: two groups of 60 curves (translation, rotation, scale per joint); rotations keyed.
std::string AnimText() {
  std::string s = "type zanim2\nnumgroups 2\nnumkeys " + std::to_string(2 * kJoints * kKeys) + "\n";
  char buf[160];
  for (int g = 0; g < 2; g++) {
    snprintf(buf, sizeof(buf), "group %d 0 %d %d %g repeat\n", 3 * kJoints, kKeys, kJoints, double(kKeyTime));
    s += buf;
    for (int j = 0; j < kJoints; j++) {
      snprintf(buf, sizeof(buf), "curve linear -1 %g 0 0 0\ncurve quat %d 0 0 0 1\ncurve linear -1 1 1 1 0\n",
               j == 0 ? 0.0 : double(kBone), g * kJoints * kKeys + j);
      s += buf;
    }
  }
  for (int g = 0; g < 2; g++) {
    for (int k = 0; k < kKeys; k++) {
      for (int j = 0; j < kJoints; j++) {
        const quaternion q = Key(g, j, k);
        snprintf(buf, sizeof(buf), "key %.9g %.9g %.9g %.9g\n", double(q.x), double(q.y), double(q.z), double(q.w));
        s += buf;
      }
    }
  }
  return s;
}

// The strip: 21 vertex pairs along x (y = +-0.03), pair k on joint min(k, 19); 11 floats a vertex.
void Strip(std::vector<float>& verts, std::vector<unsigned short>& idx) {
  for (int k = 0; k <= kJoints; k++) {
    const float j = float(k < kJoints ? k : kJoints - 1);
    for (float y : {-0.03f, 0.03f}) {
      const float v[11] = {kBone * float(k), y, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, j, 0.0f, 0.0f, 0.0f};
      verts.insert(verts.end(), v, v + 11);
    }
  }
  for (int k = 0; k < kJoints; k++) {
    const unsigned short a = (unsigned short)(2 * k);
    const unsigned short q[6] = {a, (unsigned short)(a + 2), (unsigned short)(a + 1), (unsigned short)(a + 1),
                                 (unsigned short)(a + 2), (unsigned short)(a + 3)};
    idx.insert(idx.end(), q, q + 6);
  }
}

// Figure i's place on a grid that fills the view from z = 0 at distance 6.
vector3 Place(int i, int n) {
  const int cols = (int)std::ceil(std::sqrt((double)n));
  const float step = 6.0f / float(cols);
  return vector3(-3.0f + step * float(i % cols), -2.5f + step * float(i / cols), 0.0f);
}

const std::string kSkinFx = std::string(R"(<?xml version="1.0"?>
<effect>
  <include file="shaders:lib/sharedparams.fx"/>
  <parameter name="JointPalette" type="float4" size="216"/>
  <technique name="skinned">
    <pass>
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="true"/>
      <state name="ZWriteEnable" value="true"/>
      <state name="ZFunc" value="LessEqual"/>
      <state name="AlphaBlendEnable" value="false"/>
      <vertex><![CDATA[)") + ztest::kSkinVertexGlsl + R"(]]></vertex>
      <fragment>out vec4 color; void main() { color = vec4(0.9, 0.8, 0.6, 1.0); }</fragment>
    </pass>
  </technique>
</effect>
)";

// ---- the engine ----

struct Engine {
  zKernelServer* ks = nullptr;
  zLogHandler quiet;
  zD3D9Server* gfx = nullptr;
  zSceneServer* scene = nullptr;
  zScriptServer* tcl = nullptr;
  zVariableServer* vs = nullptr;
  zMesh2* mesh = nullptr;
  std::string dir;
  int lastDrawn = 0;

  bool Open(const std::string& root) {
    this->dir = zbench::TempPath("skinbench");
    mkdir(this->dir.c_str(), 0755);
    const std::string fx = this->dir + "/skin.fx", path = this->dir + "/renderpath.xml";
    FILE* f = fopen(fx.c_str(), "w");
    if (!f) return false;
    fputs(kSkinFx.c_str(), f);
    fclose(f);
    f = fopen(path.c_str(), "w");
    if (!f) return false;
    fprintf(f,
            "<RenderPath name=\"skin\" shaderPath=\"%s/data/shaders\">\n"
            "  <Shader name=\"passes\" file=\"shaders:passes.fx\"/>\n"
            "  <Shader name=\"skin\" file=\"%s\"/>\n"
            "  <Section name=\"default\">\n"
            "    <Pass name=\"main\" clearColor=\"0.1 0.1 0.3 1\" clearDepth=\"1\">\n"
            "      <Phase name=\"p\" shader=\"passes\" sort=\"FrontToBack\" lightMode=\"Off\">\n"
            "        <Sequence shader=\"skin\" technique=\"skinned\"/>\n"
            "      </Phase>\n"
            "    </Pass>\n"
            "  </Section>\n"
            "</RenderPath>\n",
            root.c_str(), fx.c_str());
    fclose(f);
    f = fopen((this->dir + "/walk.zanim2").c_str(), "w");
    if (!f) return false;
    fputs(AnimText().c_str(), f);
    fclose(f);

    this->ks = new zKernelServer;
    if (!std::getenv("ZOLVAN_BENCH_VERBOSE")) this->ks->SetLogHandler(&this->quiet);
    this->ks->AddPackage(zmain_package);
    this->ks->AddPackage(zd3d9_package);
    this->ks->New("zresourceserver", "/sys/servers/resource");
    this->vs = dynamic_cast<zVariableServer*>(this->ks->New("zvariableserver", "/sys/servers/variable"));
    this->tcl = dynamic_cast<zScriptServer*>(this->ks->New("ztclserver", "/sys/servers/script"));
    this->ks->New("zanimationserver", "/sys/servers/anim");
    this->gfx = dynamic_cast<zD3D9Server*>(this->ks->New("zd3d9server", "/sys/servers/gfx"));
    this->ks->New("zshadowserver2", "/sys/servers/shadow2");
    this->scene = dynamic_cast<zSceneServer*>(this->ks->New("zsceneserver", "/sys/servers/scene"));
    this->gfx->SetDisplayMode(zDisplayMode2("skin bench", zDisplayMode2::Windowed, 0, 0, kWidth, kHeight, false,
                                            false, "Icon"));
    this->scene->SetRenderPathFilename(path.c_str());
    this->scene->SetOcclusionQuery(false);
    if (!this->scene->Open()) return false;
    // The strip, shared by every node under the name their mesh file and usage give.
    const int usage = zMesh2::WriteOnly | zMesh2::NeedsVertexShader;
    this->mesh = this->gfx->NewMesh(("benchstrip_" + std::to_string(usage)).c_str());
    std::vector<float> verts;
    std::vector<unsigned short> idx;
    Strip(verts, idx);
    this->mesh->SetUsage(usage);
    this->mesh->SetVertexComponents(zMesh2::Coord | zMesh2::Weights | zMesh2::JIndices);
    this->mesh->SetNumVertices(int(verts.size() / 11));
    this->mesh->SetNumIndices(int(idx.size()));
    if (!this->mesh->Load()) return false;
    memcpy(this->mesh->LockVertices(), verts.data(), verts.size() * 4);
    this->mesh->UnlockVertices();
    memcpy(this->mesh->LockIndices(), idx.data(), idx.size() * 2);
    this->mesh->UnlockIndices();
    this->mesh->SetNumGroups(1);
    zMeshGroup& g = this->mesh->GetGroupAt(0);
    g.SetFirstVertex(0);
    g.SetNumVertices(int(verts.size() / 11));
    g.SetFirstIndex(0);
    g.SetNumIndices(int(idx.size()));
    g.SetBoundingBox(bbox3(vector3(1.0f, 0.0f, 0.0f), vector3(1.1f, 1.1f, 1.1f)));
    // Filled by its owner: usable from now on.
    this->mesh->SetState(zResource::Valid);
    return true;
  }

  std::string Tcl(const std::string& s) {
    zString result;
    if (!this->tcl->Run(s.c_str(), result)) fprintf(stderr, "skin_bench: %s\n", result.Get() ? result.Get() : "");
    return result.Get() ? result.Get() : "";
  }

  // Appends the time of every timed frame to `frames`, the process CPU time of the timed frames to `cpuMs`.
  void Run(int n, std::vector<double>& frames, double& cpuMs) {
    // The joint chain and the palette (slot i = joint i) as script lines.
    std::string joints, palette = " s.beginjointpalette 0 20;";
    char line[128];
    for (int j = 0; j < kJoints; j++) {
      snprintf(line, sizeof(line), " m.setjoint %d %d %s 0 0 0 0 0 1 1 1 1 j%d;", j, j - 1, j == 0 ? "0" : "0.1", j);
      joints += line;
    }
    for (int p = 0; p < kJoints; p += 8) {
      snprintf(line, sizeof(line), " s.setjointindices 0 %d", p);
      palette += line;
      for (int k = 0; k < 8; k++) {
        snprintf(line, sizeof(line), " %d", p + k < kJoints ? p + k : 0);
        palette += line;
      }
      palette += ";";
    }
    std::vector<zAnimMixer*> mixers;
    std::vector<zRenderContext*> contexts;
    const zVariable::Handle mixerVar = this->vs->GetVariableHandleByName("mixer");
    this->Tcl("new zroot /usr/bench");
    for (int i = 0; i < n; i++) {
      const std::string fig = "/usr/bench/f" + std::to_string(i);
      this->Tcl("new ztransformnode " + fig + "; sel " + fig + "; new zanimmixer m; sel m;"
                " new zmemoryanimtimeline a; a.setanim " + this->dir + "/walk.zanim2; a.setloop true 0; a.play;"
                " new zmemoryanimtimeline b; b.setanim " + this->dir + "/walk.zanim2; b.setanimstate 1;"
                " b.setloop true 0; b.play; sel ..; m.beginjoints 20;" + joints +
                " m.addtimeline a; m.addtimeline b; new zskinshapenode2 s; s.setshader skin; s.setmesh benchstrip;"
                " s.setanimmixervar mixer; s.beginfragments 1;" + palette + " sel /");
      auto* mixer = dynamic_cast<zAnimMixer*>(this->ks->Lookup((fig + "/m").c_str()));
      auto* rc = new zRenderContext;
      rc->SetRootNode(dynamic_cast<zSceneNode*>(this->ks->Lookup((fig + "/s").c_str())));
      matrix44 m;
      m.SetTranslation(Place(i, n));
      rc->SetTransform(m);
      rc->AddVariable(zVariable(mixerVar, static_cast<void*>(mixer)));
      mixers.push_back(mixer);
      contexts.push_back(rc);
    }
    this->gfx->SetCamera(zCamera2(60.0f, float(kWidth) / float(kHeight), 0.5f, 20.0f));
    matrix44 viewer;
    viewer.SetTranslation(vector3(0.0f, 0.0f, 6.0f));
    for (int f = 0; f < kWarmup + kTimed; f++) {
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = zbench::CpuMs();
      for (zAnimMixer* m : mixers) {
        m->AddTime(kFrameTime);
        m->Process();
      }
      if (this->scene->BeginScene(viewer)) {
        for (zRenderContext* rc : contexts) {
          rc->SetFrameId(f);
          this->scene->Attach(rc);
        }
        this->scene->EndScene();
        this->scene->RenderScene();
        this->scene->PresentScene();
      }
      glFinish();
      const auto t1 = std::chrono::steady_clock::now();
      if (f >= kWarmup) {
        frames.push_back(zbench::Ms(t0, t1));
        cpuMs += zbench::CpuMs() - c0;
      }
    }
    if (const char* shots = std::getenv("ZOLVAN_BENCH_SHOTS")) {
      this->gfx->SaveScreenshot((std::string(shots) + "/skin_engine_n" + std::to_string(n) + ".png").c_str());
    }
    zEnv* drawn = dynamic_cast<zEnv*>(this->ks->Lookup("/sys/var/sceneInstances"));
    this->lastDrawn = drawn ? drawn->GetI() : -1;
    for (zRenderContext* rc : contexts) delete rc;
    this->ks->Lookup("/usr/bench")->Release();
  }

  void Close() {
    if (this->mesh) this->mesh->Release();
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
layout(location = 1) in vec4 weights;
layout(location = 2) in vec4 jindices;
uniform mat4 viewProj;
uniform vec4 palette[60];
void main() {
  vec4 p = vec4(position, 1.0);
  vec3 s = vec3(0.0);
  for (int k = 0; k < 4; k++) {
    int i = int(jindices[k]);
    s += weights[k] * (p * mat3x4(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]));
  }
  gl_Position = viewProj * vec4(s, 1.0);
}
)";

const char* const kFragment = R"(#version 330 core
out vec4 fragColor;
void main() { fragColor = vec4(0.9, 0.8, 0.6, 1.0); }
)";

// One figure's pose: the two timelines' keys at `time`, blended half and half, down the joint chain.
void Pose(float time, const std::vector<vector4>& keys, const matrix44* invPose, const vector3& place, vector4* out) {
  const float frame = time / kKeyTime;
  const float whole = std::floor(frame);
  const float in = frame - whole;
  const int k0 = int(whole) % kKeys, k1 = (k0 + 1) % kKeys;
  matrix44 world[kJoints];
  for (int j = 0; j < kJoints; j++) {
    quaternion q[2];
    for (int g = 0; g < 2; g++) {
      const vector4& a = keys[size_t(g * kJoints * kKeys + k0 * kJoints + j)];
      const vector4& b = keys[size_t(g * kJoints * kKeys + k1 * kJoints + j)];
      q[g].Slerp(quaternion(a.x, a.y, a.z, a.w), quaternion(b.x, b.y, b.z, b.w), in);
    }
    quaternion r;
    r.Slerp(q[0], q[1], 0.5f);
    matrix44 local;
    local.SetFromQuaternion(r);
    local.Translate(vector3(j == 0 ? 0.0f : kBone, 0.0f, 0.0f));
    world[j] = j == 0 ? local : local * world[j - 1];
    matrix44 skin = invPose[j] * world[j];
    skin.Translate(place);
    for (int c = 0; c < 3; c++) out[3 * j + c] = vector4(skin.m[0][c], skin.m[1][c], skin.m[2][c], skin.m[3][c]);
  }
}

// Appends the time of every timed frame to `frames`, the process CPU time of the timed frames to `cpuMs`.
void RawRun(int n, std::vector<double>& frames, double& cpuMs) {
  zbench::SavedGlState saved;
  saved.Save();
  zbench::OffscreenTarget target;
  target.Create(kWidth, kHeight);
  std::vector<float> verts;
  std::vector<unsigned short> idx;
  Strip(verts, idx);
  GLuint vao, vbo, ibo;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * 4), verts.data(), GL_STATIC_DRAW);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 44, reinterpret_cast<void*>(0));
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 44, reinterpret_cast<void*>(12));
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 44, reinterpret_cast<void*>(28));
  for (GLuint a = 0; a < 3; a++) glEnableVertexAttribArray(a);
  glGenBuffers(1, &ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 2), idx.data(), GL_STATIC_DRAW);
  const GLuint vs = zbench::CompileShader(GL_VERTEX_SHADER, kVertex);
  const GLuint fs = zbench::CompileShader(GL_FRAGMENT_SHADER, kFragment);
  const GLuint prog = zbench::LinkProgram(vs, fs);
  const GLint locPalette = glGetUniformLocation(prog, "palette");
  matrix44 view;
  view.SetTranslation(vector3(0.0f, 0.0f, -6.0f));
  const float t = std::tan(30.0f * 3.14159265f / 180.0f), a = float(kWidth) / float(kHeight);
  const float nearP = 0.5f, farP = 20.0f;
  const matrix44 proj(1.0f / (t * a), 0, 0, 0, 0, 1.0f / t, 0, 0, 0, 0, (farP + nearP) / (nearP - farP), -1.0f, 0, 0,
                      2.0f * farP * nearP / (nearP - farP), 0);
  const matrix44 viewProj = view * proj;
  glUniformMatrix4fv(glGetUniformLocation(prog, "viewProj"), 1, GL_FALSE, &viewProj.m[0][0]);
  glViewport(0, 0, kWidth, kHeight);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glClearColor(0.1f, 0.1f, 0.3f, 1.0f);

  // The same keys the animation file holds, and the inverse bind pose of the chain.
  std::vector<vector4> keys;
  for (int g = 0; g < 2; g++) {
    for (int k = 0; k < kKeys; k++) {
      for (int j = 0; j < kJoints; j++) {
        const quaternion q = Key(g, j, k);
        keys.push_back(vector4(q.x, q.y, q.z, q.w));
      }
    }
  }
  matrix44 invPose[kJoints];
  for (int j = 0; j < kJoints; j++) invPose[j].Translate(vector3(-kBone * float(j), 0.0f, 0.0f));
  std::vector<vector3> places;
  for (int i = 0; i < n; i++) places.push_back(Place(i, n));
  std::vector<vector4> palette(3 * kJoints);
  for (int f = 0; f < kWarmup + kTimed; f++) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = zbench::CpuMs();
    const float time = kFrameTime * float(f + 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int i = 0; i < n; i++) {
      Pose(time, keys, invPose, places[size_t(i)], palette.data());
      glUniform4fv(locPalette, 3 * kJoints, &palette[0].x);
      glDrawElements(GL_TRIANGLES, GLsizei(idx.size()), GL_UNSIGNED_SHORT, nullptr);
    }
    glFinish();
    const auto t1 = std::chrono::steady_clock::now();
    if (f >= kWarmup) {
      frames.push_back(zbench::Ms(t0, t1));
      cpuMs += zbench::CpuMs() - c0;
    }
  }
  zbench::DeleteProgram(prog, vs, fs);
  glDeleteVertexArrays(1, &vao);
  glDeleteBuffers(1, &vbo);
  glDeleteBuffers(1, &ibo);
  target.Destroy();
  saved.Restore();
}

// The mean of `v` (not empty).
double Mean(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x;
  return s / double(v.size());
}

}  // namespace

int main(int argc, char** argv) {
  // The raw side draws into its own framebuffer and never shows it, so the engine must not show its frame
  // either: under the offscreen driver Present returns at once, on a real display it would blit the frame
  // into the window and swap, work the raw side does not do.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const std::string root = zbench::SourceRoot(ZOLVAN_BENCH_SOURCE_DIR);
  const std::vector<int> counts = zbench::Counts(argc, argv, {50, 200});
  Engine engine;
  if (!engine.Open(root)) {
    fprintf(stderr, "skin_bench: the engine could not open its display and render path\n");
    return 1;
  }
  for (int n : counts) {
    if (n < 1) continue;
    // Interleaved rounds, so that a change in the machine's load falls on both sides alike.
    std::vector<double> engineFrames, rawFrames;
    double engineCpu = 0.0, rawCpu = 0.0;
    for (int r = 0; r < kRounds; r++) {
      engine.Run(n, engineFrames, engineCpu);
      RawRun(n, rawFrames, rawCpu);
    }
    const double engineMs = Mean(engineFrames), rawMs = Mean(rawFrames);
    const double engineMed = zbench::Median(engineFrames), rawMed = zbench::Median(rawFrames);
    printf("# n%d: the engine drew %d figures a frame\n", n, engine.lastDrawn);
    printf("RESULT skin.zolvan.n%d mean_ms=%.3f median_ms=%.3f\n", n, engineMs, engineMed);
    printf("RESULT skin.rawgl.n%d mean_ms=%.3f median_ms=%.3f\n", n, rawMs, rawMed);
    printf("RESULT skin.ratio.n%d %.2f\n", n, engineMed / rawMed);
    printf("RESULT skin.ratio_mean.n%d %.2f\n", n, engineMs / rawMs);
    printf("RESULT skin.ratio_cpu.n%d %.2f\n", n, engineCpu / rawCpu);
    fflush(stdout);
  }
  engine.Close();
  return 0;
}
