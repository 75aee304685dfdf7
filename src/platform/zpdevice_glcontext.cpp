// OpenGL context creation on an SDL window (or a hidden one) and the GL form of each pixel format.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "platform/zpdevicegl.h"
#include "platform/zpwindow.h"
#include "zpwindow_x11.h"

namespace {

// SDL's video and its OpenGL library are started once for the process and
// stay: Mesa's drivers are not unloaded with the last window and loaded
// again with the next one (slow, and their allocations would lose their origin).
// A software rasterizer (llvmpipe) allocates its binned scene, several
// megabytes at thousands of shapes, from the heap every frame and frees it when
// the frame is drawn. With glibc's defaults the freed top of the heap goes
// back to the kernel at once and every frame faults it in again, page by page:
// measured at 2,000 shapes, 350,000 page faults a run and a third of the frame
// time. The heap keeps up to 64 MB of free top instead, and blocks up to 32 MB
// come from the heap rather than from a mapping of their own. Settings given
// to glibc by the environment are left alone.
void KeepHeapTop() {
#ifdef __GLIBC__
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if ((tunables && std::strstr(tunables, "glibc.malloc.")) || std::getenv("MALLOC_TRIM_THRESHOLD_") ||
      std::getenv("MALLOC_MMAP_THRESHOLD_")) {
    return;
  }
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
}

bool KeepVideoAndGL(std::string* error) {
  static int state = 0;  // 0 not tried, 1 running, -1 failed
  static std::string failure;
  if (state == 0) {
    state = -1;
    KeepHeapTop();
    // The program handles its own signals; SDL must not turn Ctrl+C into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // X errors are recorded for the window backend's pump while the video runs, here for the whole process: SDL's
    // own handler would end the process, or hang it (zpwindow_x11.h).
    zpX11HoldErrors();
    bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!video) {
      const char* asked = SDL_getenv("SDL_VIDEODRIVER");
      if (!asked || !*asked) {
        // No display to be reached: draw offscreen.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
      }
    }
    zpX11SettleErrors(video);
    if (!video) {
      failure = std::string("SDL video could not start: ") + SDL_GetError();
    } else if (SDL_GL_LoadLibrary(nullptr) != 0) {
      failure = std::string("no OpenGL library: ") + SDL_GetError();
    } else {
      state = 1;
    }
  }
  if (state < 0 && error) *error = failure;
  return state > 0;
}

// The context the caps probe left (Park), and the count of contexts made.
zpGLContext parked;
int madeCount = 0;

}  // namespace

int zpGLContext::MadeCount() { return madeCount; }

void zpGLContext::Park() {
  parked.Destroy();
  if (this->context && SDL_GL_GetCurrentContext() == this->context) SDL_GL_MakeCurrent(this->window, nullptr);
  parked = *this;
  *this = zpGLContext();
}

bool zpGLContext::Create(SDL_Window* target, std::string* error) {
  if (!KeepVideoAndGL(error)) return false;
  // A window another program destroyed takes no context: every request on it would fail. The device draws
  // offscreen.
  bool gone = target && zpX11Destroyed(target);
  if (gone) target = nullptr;

  // The parked context, current on the target (or on its own hidden window): the attributes below are
  // the ones it was made with. A window whose pixel format it cannot serve refuses it.
  if (parked.context) {
    zpGLContext taken = parked;
    parked = zpGLContext();
    SDL_Window* on = target ? target : taken.ownWindow;
    if (on && SDL_GL_MakeCurrent(on, taken.context) == 0) {
      *this = taken;
      this->window = on;
      const char* driver = SDL_GetCurrentVideoDriver();
      this->shown = !gone && driver && SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0;
      return true;
    }
    taken.Destroy();
  }

  // 3.3 core; drivers hand out the highest compatible version they have.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

  std::string why;
  // On an X window the context is made on a hidden window of its own and then moved to the target, as the parked
  // one is: a window another program destroys while the (slow) creation goes on does not fail the creation.
  const bool moveToTarget = target && zpX11WindowId(target) != 0;
  if (target && !moveToTarget) {
    this->context = SDL_GL_CreateContext(target);
    if (this->context) {
      this->window = target;
    } else {
      why = std::string("no context on the window (") + SDL_GetError() + "); rendering offscreen";
    }
  }
  if (!this->context) {
    // The pixel format of a window opened with the default settings, so that a context made here (the caps
    // probe's) can later be made current on the program's window.
    const zpWindow::GLConfig pixels;
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, pixels.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, pixels.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    this->ownWindow = SDL_CreateWindow("zpdevice", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!this->ownWindow) {
      if (error) *error = std::string("no window for an OpenGL context: ") + SDL_GetError();
      this->Destroy();
      return false;
    }
    this->context = SDL_GL_CreateContext(this->ownWindow);
    if (!this->context) {
      if (error) *error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
      this->Destroy();
      return false;
    }
    this->window = this->ownWindow;
  }
  if (moveToTarget && this->window == this->ownWindow) {
    gone = zpX11Destroyed(target);
    if (!gone && SDL_GL_MakeCurrent(target, this->context) == 0) {
      this->window = target;
    } else if (!gone) {
      // A window whose pixel format the hidden one's context cannot serve: a context of its own, as elsewhere.
      SDL_GLContext own = SDL_GL_CreateContext(target);
      if (own) {
        SDL_GL_DeleteContext(this->context);
        SDL_DestroyWindow(this->ownWindow);
        this->ownWindow = nullptr;
        this->context = own;
        this->window = target;
      } else {
        why = std::string("no context on the window (") + SDL_GetError() + "); rendering offscreen";
      }
    }
  }
  if (SDL_GL_MakeCurrent(this->window, this->context) != 0) {
    if (error) *error = std::string("OpenGL context cannot be made current: ") + SDL_GetError();
    this->Destroy();
    return false;
  }
  madeCount++;
  this->glVersion = epoxy_gl_version();
  if (this->glVersion < 33) {
    if (error) *error = "OpenGL 3.3 is not available";
    this->Destroy();
    return false;
  }
  if (this->glVersion < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control")) {
    if (error) *error = "OpenGL clip control is not available";
    this->Destroy();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  this->shown = !gone && driver && SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0;
  if (gone) why = "the window was destroyed by another program; rendering offscreen";
  if (!why.empty() && error) *error = why;
  return true;
}

void zpGLContext::MakeCurrent() {
  if (!this->context || SDL_GL_GetCurrentContext() == this->context) return;
  if (this->window != this->ownWindow && zpX11Destroyed(this->window)) return;  // see Create
  SDL_GL_MakeCurrent(this->window, this->context);
}

void zpGLContext::Destroy() {
  if (this->context) {
    if (SDL_GL_GetCurrentContext() == this->context) SDL_GL_MakeCurrent(this->window, nullptr);
    SDL_GL_DeleteContext(this->context);
    this->context = nullptr;
  }
  if (this->ownWindow) {
    SDL_DestroyWindow(this->ownWindow);
    this->ownWindow = nullptr;
  }
  this->window = nullptr;
  this->shown = false;
}

zpGLFormat zpGLFormatOf(zpFormat fmt) {
  zpGLFormat f;
  switch (fmt) {
    case zpFormat::X8R8G8B8:
      f.internalFormat = GL_RGB8;
      f.format = GL_BGRA;
      f.type = GL_UNSIGNED_INT_8_8_8_8_REV;
      break;
    case zpFormat::A8R8G8B8:
      f.internalFormat = GL_RGBA8;
      f.format = GL_BGRA;
      f.type = GL_UNSIGNED_INT_8_8_8_8_REV;
      break;
    case zpFormat::R8G8B8:
      f.internalFormat = GL_RGB8;
      f.format = GL_BGR;
      f.type = GL_UNSIGNED_BYTE;
      break;
    case zpFormat::R5G6B5:
      f.internalFormat = GL_RGB565;
      f.format = GL_RGB;
      f.type = GL_UNSIGNED_SHORT_5_6_5;
      break;
    case zpFormat::X1R5G5B5:
      f.internalFormat = GL_RGB5;
      f.format = GL_BGRA;
      f.type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
      break;
    case zpFormat::A1R5G5B5:
      f.internalFormat = GL_RGB5_A1;
      f.format = GL_BGRA;
      f.type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
      break;
    case zpFormat::A4R4G4B4:
      f.internalFormat = GL_RGBA4;
      f.format = GL_BGRA;
      f.type = GL_UNSIGNED_SHORT_4_4_4_4_REV;
      break;
    case zpFormat::G16R16:
      f.internalFormat = GL_RG16;
      f.format = GL_RG;
      f.type = GL_UNSIGNED_SHORT;
      break;
    case zpFormat::R16F:
      f.internalFormat = GL_R16F;
      f.format = GL_RED;
      f.type = GL_HALF_FLOAT;
      break;
    case zpFormat::G16R16F:
      f.internalFormat = GL_RG16F;
      f.format = GL_RG;
      f.type = GL_HALF_FLOAT;
      break;
    case zpFormat::A16B16G16R16F:
      f.internalFormat = GL_RGBA16F;
      f.format = GL_RGBA;
      f.type = GL_HALF_FLOAT;
      break;
    case zpFormat::R32F:
      f.internalFormat = GL_R32F;
      f.format = GL_RED;
      f.type = GL_FLOAT;
      break;
    case zpFormat::G32R32F:
      f.internalFormat = GL_RG32F;
      f.format = GL_RG;
      f.type = GL_FLOAT;
      break;
    case zpFormat::A32B32G32R32F:
      f.internalFormat = GL_RGBA32F;
      f.format = GL_RGBA;
      f.type = GL_FLOAT;
      break;
    case zpFormat::A8:
      f.internalFormat = GL_R8;
      f.format = GL_RED;
      f.type = GL_UNSIGNED_BYTE;
      f.alphaOnly = true;
      break;
    case zpFormat::DXT1:
      f.internalFormat = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
      f.compressed = true;
      break;
    case zpFormat::DXT2:
    case zpFormat::DXT3:
      f.internalFormat = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
      f.compressed = true;
      break;
    case zpFormat::DXT4:
    case zpFormat::DXT5:
      f.internalFormat = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
      f.compressed = true;
      break;
    case zpFormat::D24S8:
      f.internalFormat = GL_DEPTH24_STENCIL8;
      f.format = GL_DEPTH_STENCIL;
      f.type = GL_UNSIGNED_INT_24_8;
      f.depth = true;
      f.stencil = true;
      break;
    case zpFormat::D24X8:
      f.internalFormat = GL_DEPTH_COMPONENT24;
      f.format = GL_DEPTH_COMPONENT;
      f.type = GL_UNSIGNED_INT;
      f.depth = true;
      break;
    case zpFormat::D16:
      f.internalFormat = GL_DEPTH_COMPONENT16;
      f.format = GL_DEPTH_COMPONENT;
      f.type = GL_UNSIGNED_SHORT;
      f.depth = true;
      break;
    default:  // P8, D24X4S4, index formats: no GL form
      break;
  }
  return f;
}
