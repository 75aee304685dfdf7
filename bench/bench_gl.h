// The raw OpenGL side shared by the drawing benchmarks under bench/.
//
// The raw programs run in the engine's GL context (opened by the engine's
// graphics server), so they save the GL state they change with SavedGlState
// and put it back afterwards: the engine's device caches what it bound and
// must find it unchanged. OffscreenTarget is the raw side's own framebuffer
// (RGBA8 colour, 24/8 depth-stencil), CompileShader and LinkProgram build
// its program, UploadTexture its texture, DeleteProgram tears the program
// down. A benchmark using it links PkgConfig::EPOXY.
#pragma once

#include <epoxy/gl.h>

#include <cstdio>

namespace zbench {

// A shader of `type` from `src`; a compile failure is printed to stderr.
inline GLuint CompileShader(GLenum type, const char* src) {
  const GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof(log), nullptr, log);
    fprintf(stderr, "raw shader: %s\n", log);
  }
  return s;
}

// A program linked from `vs` and `fs`, made current.
inline GLuint LinkProgram(GLuint vs, GLuint fs) {
  const GLuint prog = glCreateProgram();
  glAttachShader(prog, vs);
  glAttachShader(prog, fs);
  glLinkProgram(prog);
  glUseProgram(prog);
  return prog;
}

// Unbinds and deletes `prog` and its shaders `vs` and `fs`, and unbinds the vertex array.
inline void DeleteProgram(GLuint prog, GLuint vs, GLuint fs) {
  glUseProgram(0);
  glDeleteProgram(prog);
  glDeleteShader(vs);
  glDeleteShader(fs);
  glBindVertexArray(0);
}

// A `width` x `height` RGBA8 texture on unit 0 from 0xAARRGGBB `texels`, nearest filtering, left bound.
inline GLuint UploadTexture(GLsizei width, GLsizei height, const void* texels) {
  GLuint tex = 0;
  glActiveTexture(GL_TEXTURE0);
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return tex;
}

// A framebuffer with RGBA8 colour and depth-stencil renderbuffers of one size.
struct OffscreenTarget {
  GLuint fbo = 0, color = 0, depth = 0;
  // Creates the buffers and binds the framebuffer.
  void Create(GLsizei width, GLsizei height) {
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  }
  // Unbinds and deletes the buffers.
  void Destroy() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &color);
    glDeleteRenderbuffers(1, &depth);
  }
};

// The GL bindings and states the raw programs change, saved and put back.
struct SavedGlState {
  GLint fbo = 0, vao = 0, prog = 0, tex = 0, sampler = 0, activeTex = 0, arrayBuf = 0, rb = 0;
  GLint viewport[4] = {0, 0, 0, 0};
  GLint depthFunc = GL_LESS, cullFace = GL_BACK, frontFace = GL_CCW;
  GLint srcRgb = GL_ONE, dstRgb = GL_ZERO, srcA = GL_ONE, dstA = GL_ZERO;
  GLboolean depthTest = GL_FALSE, cull = GL_FALSE, blend = GL_FALSE, scissor = GL_FALSE, stencil = GL_FALSE;
  GLboolean depthMask = GL_TRUE;
  GLfloat clearColor[4] = {0, 0, 0, 0};
  GLfloat clearDepth = 1.0f;
  void Save() {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_CURRENT_PROGRAM, &prog);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTex);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &tex);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuf);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &rb);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
    glGetIntegerv(GL_FRONT_FACE, &frontFace);
    glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcA);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dstA);
    depthTest = glIsEnabled(GL_DEPTH_TEST);
    cull = glIsEnabled(GL_CULL_FACE);
    blend = glIsEnabled(GL_BLEND);
    scissor = glIsEnabled(GL_SCISSOR_TEST);
    stencil = glIsEnabled(GL_STENCIL_TEST);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
  }
  static void Enable(GLenum cap, GLboolean on) {
    if (on) glEnable(cap);
    else glDisable(cap);
  }
  void Restore() {
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(fbo));
    glBindVertexArray(GLuint(vao));
    glUseProgram(GLuint(prog));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, GLuint(tex));
    glBindSampler(0, GLuint(sampler));
    glActiveTexture(GLenum(activeTex));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuf));
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(rb));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glDepthFunc(GLenum(depthFunc));
    glCullFace(GLenum(cullFace));
    glFrontFace(GLenum(frontFace));
    glBlendFuncSeparate(GLenum(srcRgb), GLenum(dstRgb), GLenum(srcA), GLenum(dstA));
    Enable(GL_DEPTH_TEST, depthTest);
    Enable(GL_CULL_FACE, cull);
    Enable(GL_BLEND, blend);
    Enable(GL_SCISSOR_TEST, scissor);
    Enable(GL_STENCIL_TEST, stencil);
    glDepthMask(depthMask);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    glClearDepth(clearDepth);
  }
};

}  // namespace zbench
