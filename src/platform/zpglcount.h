/*
  zpglcount.h: counts the OpenGL calls of the device's GL backend.

  Included once, by src/platform/zpdevice_gl.cpp, right after <epoxy/gl.h>:
  every GL entry point that file uses is redefined to bump zpgl::calls before
  the call, so zpDevice::GetNumApiCalls can tell what a draw costs (the
  entry points every draw calls are also fetched by the device, which counts
  the calls it makes through them itself):

      const uint64_t before = dev->GetNumApiCalls();
      dev->DrawIndexedPrimitive(...);
      const uint64_t calls = dev->GetNumApiCalls() - before;

  A GL function added to the backend is added to the list below.
*/
#pragma once

#include <epoxy/gl.h>

#include <cstdint>

namespace zpgl {
// GL calls made by the backend on this thread (the device runs on one thread).
inline thread_local uint64_t calls = 0;
}  // namespace zpgl

#undef glActiveTexture
// glActiveTexture(unit) now expands to (++zpgl::calls, epoxy_glActiveTexture)(unit): the comma
// expression bumps this thread's counter, then yields the entry point, which is called with the
// arguments untouched, so a GL function's return value still reaches the caller.
#define glActiveTexture (++zpgl::calls, epoxy_glActiveTexture)
#undef glAttachShader
// Each #undef drops the definition epoxy/gl.h gave the name; defining the macro again with a
// different body without it is ill-formed.
#define glAttachShader (++zpgl::calls, epoxy_glAttachShader)
#undef glBeginQuery
#define glBeginQuery (++zpgl::calls, epoxy_glBeginQuery)
#undef glBindAttribLocation
// Only names used through these macros are counted: a call spelt epoxy_glBindAttribLocation
// directly, or any GL function left off this list, goes uncounted.
#define glBindAttribLocation (++zpgl::calls, epoxy_glBindAttribLocation)
#undef glBindBuffer
// Naming an entry point without calling it, as when the device fetches one, still runs the comma
// expression: one bump at the fetch and none for the calls later made through that pointer, which
// the device therefore counts itself.
#define glBindBuffer (++zpgl::calls, epoxy_glBindBuffer)
#undef glBindFramebuffer
#define glBindFramebuffer (++zpgl::calls, epoxy_glBindFramebuffer)
#undef glBindRenderbuffer
#define glBindRenderbuffer (++zpgl::calls, epoxy_glBindRenderbuffer)
#undef glBindSampler
#define glBindSampler (++zpgl::calls, epoxy_glBindSampler)
#undef glBindTexture
// Every call weighs one, so a draw that uses a program, binds a vertex array and a texture, then
// draws raises calls by 4 between the two GetNumApiCalls reads.
#define glBindTexture (++zpgl::calls, epoxy_glBindTexture)
#undef glBindVertexArray
#define glBindVertexArray (++zpgl::calls, epoxy_glBindVertexArray)
#undef glBlendColor
#define glBlendColor (++zpgl::calls, epoxy_glBlendColor)
#undef glBlendEquationSeparate
#define glBlendEquationSeparate (++zpgl::calls, epoxy_glBlendEquationSeparate)
#undef glBlendFuncSeparate
#define glBlendFuncSeparate (++zpgl::calls, epoxy_glBlendFuncSeparate)
#undef glBlitFramebuffer
#define glBlitFramebuffer (++zpgl::calls, epoxy_glBlitFramebuffer)
#undef glBufferData
#define glBufferData (++zpgl::calls, epoxy_glBufferData)
#undef glBufferSubData
#define glBufferSubData (++zpgl::calls, epoxy_glBufferSubData)
#undef glCheckFramebufferStatus
// Status checks count like any other call, so checking a framebuffer after setting it up adds one
// to what the setup costs.
#define glCheckFramebufferStatus (++zpgl::calls, epoxy_glCheckFramebufferStatus)
#undef glClear
// A clear is one call however many buffers its mask names.
#define glClear (++zpgl::calls, epoxy_glClear)
#undef glClearColor
#define glClearColor (++zpgl::calls, epoxy_glClearColor)
#undef glClearDepth
#define glClearDepth (++zpgl::calls, epoxy_glClearDepth)
#undef glClearStencil
#define glClearStencil (++zpgl::calls, epoxy_glClearStencil)
#undef glClipControl
#define glClipControl (++zpgl::calls, epoxy_glClipControl)
#undef glColorMask
// State setters count even when they set what is already set; the counter sees calls made, not GL
// state changed.
#define glColorMask (++zpgl::calls, epoxy_glColorMask)
#undef glCompileShader
#define glCompileShader (++zpgl::calls, epoxy_glCompileShader)
#undef glCompressedTexImage2D
#define glCompressedTexImage2D (++zpgl::calls, epoxy_glCompressedTexImage2D)
#undef glCompressedTexSubImage2D
#define glCompressedTexSubImage2D (++zpgl::calls, epoxy_glCompressedTexSubImage2D)
#undef glCreateProgram
#define glCreateProgram (++zpgl::calls, epoxy_glCreateProgram)
#undef glCreateShader
// glCreateShader and glCreateProgram hand back their new name through the comma expression just as
// the unwrapped call would.
#define glCreateShader (++zpgl::calls, epoxy_glCreateShader)
#undef glCullFace
#define glCullFace (++zpgl::calls, epoxy_glCullFace)
#undef glDeleteBuffers
#define glDeleteBuffers (++zpgl::calls, epoxy_glDeleteBuffers)
#undef glDeleteFramebuffers
#define glDeleteFramebuffers (++zpgl::calls, epoxy_glDeleteFramebuffers)
#undef glDeleteProgram
#define glDeleteProgram (++zpgl::calls, epoxy_glDeleteProgram)
#undef glDeleteQueries
#define glDeleteQueries (++zpgl::calls, epoxy_glDeleteQueries)
#undef glDeleteRenderbuffers
#define glDeleteRenderbuffers (++zpgl::calls, epoxy_glDeleteRenderbuffers)
#undef glDeleteSamplers
#define glDeleteSamplers (++zpgl::calls, epoxy_glDeleteSamplers)
#undef glDeleteShader
// Deletes count one per call, however many names a single call is given.
#define glDeleteShader (++zpgl::calls, epoxy_glDeleteShader)
#undef glDeleteTextures
#define glDeleteTextures (++zpgl::calls, epoxy_glDeleteTextures)
#undef glDeleteVertexArrays
#define glDeleteVertexArrays (++zpgl::calls, epoxy_glDeleteVertexArrays)
#undef glDepthFunc
#define glDepthFunc (++zpgl::calls, epoxy_glDepthFunc)
#undef glDepthMask
#define glDepthMask (++zpgl::calls, epoxy_glDepthMask)
#undef glDepthRangef
#define glDepthRangef (++zpgl::calls, epoxy_glDepthRangef)
#undef glDetachShader
#define glDetachShader (++zpgl::calls, epoxy_glDetachShader)
#undef glDisable
#define glDisable (++zpgl::calls, epoxy_glDisable)
#undef glDisableVertexAttribArray
#define glDisableVertexAttribArray (++zpgl::calls, epoxy_glDisableVertexAttribArray)
#undef glDrawArrays
// Draws count one each, the same as a state call; the counter measures calls issued, not the work
// a draw asks of the GPU.
#define glDrawArrays (++zpgl::calls, epoxy_glDrawArrays)
#undef glDrawArraysInstanced
#define glDrawArraysInstanced (++zpgl::calls, epoxy_glDrawArraysInstanced)
#undef glDrawBuffers
#define glDrawBuffers (++zpgl::calls, epoxy_glDrawBuffers)
#undef glDrawElementsBaseVertex
// Instanced and base-vertex draws are one call each whatever their instance or vertex counts.
#define glDrawElementsBaseVertex (++zpgl::calls, epoxy_glDrawElementsBaseVertex)
#undef glDrawElementsInstancedBaseVertex
#define glDrawElementsInstancedBaseVertex (++zpgl::calls, epoxy_glDrawElementsInstancedBaseVertex)
#undef glEnable
#define glEnable (++zpgl::calls, epoxy_glEnable)
#undef glEnableVertexAttribArray
#define glEnableVertexAttribArray (++zpgl::calls, epoxy_glEnableVertexAttribArray)
#undef glEndQuery
#define glEndQuery (++zpgl::calls, epoxy_glEndQuery)
#undef glFlush
#define glFlush (++zpgl::calls, epoxy_glFlush)
#undef glFramebufferRenderbuffer
#define glFramebufferRenderbuffer (++zpgl::calls, epoxy_glFramebufferRenderbuffer)
#undef glFramebufferTexture2D
#define glFramebufferTexture2D (++zpgl::calls, epoxy_glFramebufferTexture2D)
#undef glFrontFace
#define glFrontFace (++zpgl::calls, epoxy_glFrontFace)
#undef glGenBuffers
#define glGenBuffers (++zpgl::calls, epoxy_glGenBuffers)
#undef glGenFramebuffers
#define glGenFramebuffers (++zpgl::calls, epoxy_glGenFramebuffers)
#undef glGenQueries
#define glGenQueries (++zpgl::calls, epoxy_glGenQueries)
#undef glGenRenderbuffers
#define glGenRenderbuffers (++zpgl::calls, epoxy_glGenRenderbuffers)
#undef glGenSamplers
#define glGenSamplers (++zpgl::calls, epoxy_glGenSamplers)
#undef glGenTextures
#define glGenTextures (++zpgl::calls, epoxy_glGenTextures)
#undef glGenVertexArrays
#define glGenVertexArrays (++zpgl::calls, epoxy_glGenVertexArrays)
#undef glGenerateMipmap
// glGenerateMipmap is one call even though it builds every level.
#define glGenerateMipmap (++zpgl::calls, epoxy_glGenerateMipmap)
#undef glGetActiveAttrib
#define glGetActiveAttrib (++zpgl::calls, epoxy_glGetActiveAttrib)
#undef glGetActiveUniform
#define glGetActiveUniform (++zpgl::calls, epoxy_glGetActiveUniform)
#undef glGetAttribLocation
#define glGetAttribLocation (++zpgl::calls, epoxy_glGetAttribLocation)
#undef glGetCompressedTexImage
#define glGetCompressedTexImage (++zpgl::calls, epoxy_glGetCompressedTexImage)
#undef glGetError
// glGetError is counted too, so error checks in the backend show up in what a draw is measured to
// cost.
#define glGetError (++zpgl::calls, epoxy_glGetError)
#undef glGetProgramInfoLog
#define glGetProgramInfoLog (++zpgl::calls, epoxy_glGetProgramInfoLog)
#undef glGetProgramiv
#define glGetProgramiv (++zpgl::calls, epoxy_glGetProgramiv)
#undef glGetQueryObjectuiv
#define glGetQueryObjectuiv (++zpgl::calls, epoxy_glGetQueryObjectuiv)
#undef glGetShaderInfoLog
#define glGetShaderInfoLog (++zpgl::calls, epoxy_glGetShaderInfoLog)
#undef glGetShaderiv
#define glGetShaderiv (++zpgl::calls, epoxy_glGetShaderiv)
#undef glGetString
// Queries made only at start-up still add to the total; differences taken around a draw, as in the
// example above, leave them out.
#define glGetString (++zpgl::calls, epoxy_glGetString)
#undef glGetTexImage
#define glGetTexImage (++zpgl::calls, epoxy_glGetTexImage)
#undef glGetUniformLocation
#define glGetUniformLocation (++zpgl::calls, epoxy_glGetUniformLocation)
#undef glLinkProgram
#define glLinkProgram (++zpgl::calls, epoxy_glLinkProgram)
#undef glPixelStorei
#define glPixelStorei (++zpgl::calls, epoxy_glPixelStorei)
#undef glPointSize
#define glPointSize (++zpgl::calls, epoxy_glPointSize)
#undef glPolygonMode
#define glPolygonMode (++zpgl::calls, epoxy_glPolygonMode)
#undef glPolygonOffset
#define glPolygonOffset (++zpgl::calls, epoxy_glPolygonOffset)
#undef glReadBuffer
#define glReadBuffer (++zpgl::calls, epoxy_glReadBuffer)
#undef glReadPixels
// A read-back is one call however many pixels it copies.
#define glReadPixels (++zpgl::calls, epoxy_glReadPixels)
#undef glRenderbufferStorage
#define glRenderbufferStorage (++zpgl::calls, epoxy_glRenderbufferStorage)
#undef glSamplerParameterf
#define glSamplerParameterf (++zpgl::calls, epoxy_glSamplerParameterf)
#undef glSamplerParameterfv
#define glSamplerParameterfv (++zpgl::calls, epoxy_glSamplerParameterfv)
#undef glSamplerParameteri
#define glSamplerParameteri (++zpgl::calls, epoxy_glSamplerParameteri)
#undef glScissor
#define glScissor (++zpgl::calls, epoxy_glScissor)
#undef glShaderSource
#define glShaderSource (++zpgl::calls, epoxy_glShaderSource)
#undef glStencilFuncSeparate
#define glStencilFuncSeparate (++zpgl::calls, epoxy_glStencilFuncSeparate)
#undef glStencilMask
#define glStencilMask (++zpgl::calls, epoxy_glStencilMask)
#undef glStencilOpSeparate
#define glStencilOpSeparate (++zpgl::calls, epoxy_glStencilOpSeparate)
#undef glTexImage2D
// Texture uploads are likewise one call each, whatever their size.
#define glTexImage2D (++zpgl::calls, epoxy_glTexImage2D)
#undef glTexParameteri
#define glTexParameteri (++zpgl::calls, epoxy_glTexParameteri)
#undef glTexParameteriv
#define glTexParameteriv (++zpgl::calls, epoxy_glTexParameteriv)
#undef glTexSubImage2D
#define glTexSubImage2D (++zpgl::calls, epoxy_glTexSubImage2D)
#undef glUniform1fv
// Each uniform upload is one call, so setting four vectors one by one costs four where a single
// glUniform4fv with a count of four costs one.
#define glUniform1fv (++zpgl::calls, epoxy_glUniform1fv)
#undef glUniform1iv
#define glUniform1iv (++zpgl::calls, epoxy_glUniform1iv)
#undef glUniform2fv
#define glUniform2fv (++zpgl::calls, epoxy_glUniform2fv)
#undef glUniform3fv
#define glUniform3fv (++zpgl::calls, epoxy_glUniform3fv)
#undef glUniform4fv
#define glUniform4fv (++zpgl::calls, epoxy_glUniform4fv)
#undef glUniformMatrix4fv
#define glUniformMatrix4fv (++zpgl::calls, epoxy_glUniformMatrix4fv)
#undef glUseProgram
#define glUseProgram (++zpgl::calls, epoxy_glUseProgram)
#undef glVertexAttribDivisor
#define glVertexAttribDivisor (++zpgl::calls, epoxy_glVertexAttribDivisor)
#undef glVertexAttribPointer
#define glVertexAttribPointer (++zpgl::calls, epoxy_glVertexAttribPointer)
#undef glViewport
// The counter is thread_local, so GL calls issued on another thread raise that thread's own copy
// and never the device's count.
#define glViewport (++zpgl::calls, epoxy_glViewport)
#undef glMapBufferRange
// These two sit after glViewport rather than in alphabetical order; order does not matter, only
// that each name the backend calls has its #undef and #define pair.
#define glMapBufferRange (++zpgl::calls, epoxy_glMapBufferRange)
#undef glUnmapBuffer
// Mapping and unmapping a buffer are two calls; the writes made through the mapped pointer in
// between are not GL calls and are not counted.
#define glUnmapBuffer (++zpgl::calls, epoxy_glUnmapBuffer)
