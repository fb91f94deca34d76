/*
 * Makes an OpenGL context and hides what it belongs to: an SDL window (the page's canvas in the
 * browser) or, in native builds, an EGL context without a surface. Impl's window pointer tells the
 * methods which of the two they serve. Both factories leave the new context current and throw
 * ContextError on failure. In the browser the UI can have a second canvas with a context of its
 * own: MakeOverlayCurrent switches to it, and MakeCurrent has to be called to go back.
 */
#include "platform/render/Context.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#else
#include <EGL/egl.h>
#include <EGL/eglext.h>
#endif
#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/render/GL.h"

namespace gf::render {
namespace {

#ifndef __EMSCRIPTEN__
std::string EglErrorText(const char* what) {
  char buf[96];
  // eglGetError also resets the error, so this must run once, straight after the call that failed.
  std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04X)", what, static_cast<unsigned>(eglGetError()));
  return buf;
}

// The surfaceless display lives for the process once opened: terminating it while another
// context still uses it would pull that context away.
EGLDisplay SurfacelessDisplay() {
  static std::mutex m;
  static EGLDisplay display = EGL_NO_DISPLAY;
  // Held over both the check and the opening, so two threads cannot open the display at the same
  // time.
  std::lock_guard<std::mutex> lock(m);
  if (display != EGL_NO_DISPLAY) {
    // Someone else (SDL's own EGL use) may have terminated the shared display; initialising
    // an initialised display does nothing.
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) throw ContextError("offscreen context: " + EglErrorText("eglInitialize"));
    return display;
  }
  // Asked without a display, EGL lists its client extensions. It returns null where it has no such
  // list, which counts as the platform missing.
  const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!ext || !std::strstr(ext, "EGL_MESA_platform_surfaceless"))
    throw ContextError("offscreen context: EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)");
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) throw ContextError("offscreen context: eglGetPlatformDisplayEXT is missing");
  EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (d == EGL_NO_DISPLAY) throw ContextError("offscreen context: " + EglErrorText("eglGetPlatformDisplayEXT"));
  EGLint major = 0, minor = 0;
  if (!eglInitialize(d, &major, &minor)) throw ContextError("offscreen context: " + EglErrorText("eglInitialize"));
  // Stored only once initialised: after a failure the next call starts again from the beginning.
  display = d;
  return display;
}
#endif

// Reads from the current context, so both factories call it after making theirs current.
std::string DescribeGl() {
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
#ifdef __EMSCRIPTEN__
  // The real renderer's name, so a software rasterizer is known for one (lighter settings).
  emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(), "WEBGL_debug_renderer_info");
  if (const char* u = reinterpret_cast<const char*>(glGetString(0x9246 /* UNMASKED_RENDERER_WEBGL */))) r = u;
  // Without the extension the query above leaves an OpenGL error; reading it here keeps it out of
  // a later check. The name read first then stands.
  glGetError();
#endif
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return std::string(r ? r : "?") + ", OpenGL " + (v ? v : "?");
}

// SDL drivers that work without a display: a window opens on them without an error, but nobody
// sees it.
bool HeadlessDriver(const char* name) {
  return name && (!std::strcmp(name, "offscreen") || !std::strcmp(name, "dummy") || !std::strcmp(name, "evdev"));
}

}  // namespace

struct Context::Impl {
  // Window.
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  // Set once SDL_InitSubSystem has succeeded. SDL counts these calls, so the destructor gives back
  // exactly the one made here.
  bool sdlVideo = false;
#ifndef __EMSCRIPTEN__
  // Offscreen.
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext egl = EGL_NO_CONTEXT;
#endif
  // Offscreen only: with no surface to ask, the size is just what the caller last gave.
  glm::ivec2 size{0};
  std::string description;
#ifdef __EMSCRIPTEN__
  // overlay stays 0 until MakeOverlayCurrent first succeeds in making its context.
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE main = 0, overlay = 0;
  // Never reset: after one failure HasOverlay stays false and the overlay is not tried again.
  bool overlayFailed = false;
#endif
};

Context::Context() : impl_(std::make_unique<Impl>()) {}

Context::~Context() {
  // Each step tests its own handle, so this also tidies up after a factory that threw halfway. The
  // OpenGL context goes before its window, and the window before the video subsystem.
  if (impl_->gl) SDL_GL_DeleteContext(impl_->gl);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  if (impl_->sdlVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
#ifndef __EMSCRIPTEN__
  if (impl_->egl != EGL_NO_CONTEXT) {
    // EGL keeps a destroyed context alive for as long as it is current, so it is let go first.
    if (eglGetCurrentContext() == impl_->egl) eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(impl_->display, impl_->egl);
    eglReleaseThread();
  }
#endif
}

std::unique_ptr<Context> Context::CreateWindow(const WindowOptions& o) {
  if (o.width <= 0 || o.height <= 0)
    throw ContextError("window: size " + std::to_string(o.width) + "x" + std::to_string(o.height) + " is not positive");
  // Owned from the start, so that each throw below runs the destructor on whatever has been made
  // by then.
  std::unique_ptr<Context> c(new Context());
  Impl& im = *c->impl_;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw ContextError(std::string("window: no video (") + SDL_GetError() + ")");
  im.sdlVideo = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  auto set = [](const char* v) { return v && *v; };
  // A headless driver is fine when the caller, the environment or an SDL hint asked for one; an
  // empty value counts as not set. Otherwise it means there is no display, and the throw lets
  // CreateWindowOrOffscreen go offscreen.
  bool asked = o.allowHeadlessDriver || set(std::getenv("SDL_VIDEODRIVER")) || set(SDL_GetHint(SDL_HINT_VIDEODRIVER));
  if (HeadlessDriver(driver) && !asked)
    throw ContextError(std::string("window: no display (SDL fell back to its '") + driver + "' video driver)");

#ifdef __EMSCRIPTEN__
  // WebGL2; an opaque canvas, so the page never shows through a translucent pixel.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
  // These attributes must all be set before SDL_CreateWindow, which may choose the window's pixel
  // format by them.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The renderer draws into its own framebuffer; the window's only receives the finished frame.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  // With high DPI allowed, the drawable can have more pixels than the window has points: a 540x960
  // window may draw at 1080x1920. Hence DrawableSize and WindowSize are separate.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (o.resizable ? SDL_WINDOW_RESIZABLE : 0);
  im.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  if (!im.window) throw ContextError(std::string("window: cannot create it (") + SDL_GetError() + ")");
  im.gl = SDL_GL_CreateContext(im.window);
  if (!im.gl) throw ContextError(std::string("window: no OpenGL 3.3 core context (") + SDL_GetError() + ")");
  SDL_GL_MakeCurrent(im.window, im.gl);
#ifdef __EMSCRIPTEN__
  im.main = emscripten_webgl_get_current_context();
#else  // the browser paces frames itself (requestAnimationFrame)
  // -1 asks for adaptive sync, where a late frame is shown at once instead of waiting for the next
  // refresh. Where the driver refuses it, plain vsync is used.
  if (o.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  if (!o.vsync) SDL_GL_SetSwapInterval(0);
#endif
  im.description = DescribeGl() + ", SDL " + (driver ? driver : "?");
  log::Info("window ", o.width, "x", o.height, " (drawable ", c->DrawableSize().x, "x", c->DrawableSize().y, "): ",
            im.description);
  return c;
}

std::unique_ptr<Context> Context::CreateOffscreen(int width, int height) {
  if (width <= 0 || height <= 0)
    throw ContextError("offscreen context: size " + std::to_string(width) + "x" + std::to_string(height) + " is not positive");
#ifdef __EMSCRIPTEN__
  throw ContextError("offscreen context: the browser draws only into its canvas");
#else
  std::unique_ptr<Context> c(new Context());
  Impl& im = *c->impl_;
  im.display = SurfacelessDisplay();
  // Must precede eglCreateContext, which makes a context for the bound API; EGL's default is
  // OpenGL ES.
  if (!eglBindAPI(EGL_OPENGL_API)) throw ContextError("offscreen context: " + EglErrorText("eglBindAPI"));
  const EGLint attrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                          EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  // Neither a config nor a surface is involved, so there is no default framebuffer: drawing has to
  // go into framebuffer objects.
  im.egl = eglCreateContext(im.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attrs);
  if (im.egl == EGL_NO_CONTEXT) throw ContextError("offscreen context: " + EglErrorText("eglCreateContext"));
  if (!eglMakeCurrent(im.display, EGL_NO_SURFACE, EGL_NO_SURFACE, im.egl))
    throw ContextError("offscreen context: " + EglErrorText("eglMakeCurrent"));
  // Nothing of this size is allocated here; it is what DrawableSize will report.
  im.size = {width, height};
  im.description = DescribeGl() + ", EGL surfaceless";
  log::Debug("offscreen context ", width, "x", height, ": ", im.description);
  return c;
#endif
}

std::unique_ptr<Context> Context::CreateWindowOrOffscreen(const WindowOptions& o) {
  try {
    // Only a ContextError leads to the fallback. In the browser CreateOffscreen throws as well, so
    // there the caller still gets an error.
    return CreateWindow(o);
  } catch (const ContextError& e) {
    log::Info(e.what(), "; drawing offscreen instead");
  }
  return CreateOffscreen(o.width, o.height);
}

bool Context::HasWindow() const { return impl_->window != nullptr; }
SDL_Window* Context::Window() const { return impl_->window; }

double Context::RefreshSeconds() const {
#ifdef __EMSCRIPTEN__
  return 0;  // the page's frames come at the display's pace; the browser does not say which
#else
  SDL_DisplayMode mode;
  // 0 means unknown, and ScenePresenter::Render then leaves its target frame time as it is. A 50
  // Hz mode gives 0.02.
  if (!impl_->window || SDL_GetWindowDisplayMode(impl_->window, &mode) != 0 || mode.refresh_rate <= 0) return 0;
  return 1.0 / mode.refresh_rate;
#endif
}

glm::ivec2 Context::DrawableSize() const {
  if (!impl_->window) return impl_->size;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return {w, h};
}

glm::ivec2 Context::WindowSize() const {
  if (!impl_->window) return impl_->size;
  int w = 0, h = 0;
  SDL_GetWindowSize(impl_->window, &w, &h);
  return {w, h};
}

void Context::Resize(int width, int height) {
  if (width <= 0 || height <= 0)
    throw ContextError("resize: size " + std::to_string(width) + "x" + std::to_string(height) + " is not positive");
  if (impl_->window) {
    // SDL takes this in window points, so on a high-DPI screen DrawableSize may report more than
    // was asked for.
    SDL_SetWindowSize(impl_->window, width, height);
  } else {
    impl_->size = {width, height};
  }
}

void Context::MakeCurrent() {
  if (impl_->window) {
#ifdef __EMSCRIPTEN__
    // SDL thinks its context still current after the overlay's was made so.
    if (impl_->main && emscripten_webgl_get_current_context() != impl_->main) emscripten_webgl_make_context_current(impl_->main);
#endif
    SDL_GL_MakeCurrent(impl_->window, impl_->gl);
  } else {
#ifndef __EMSCRIPTEN__
    eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, impl_->egl);
#endif
  }
}

void Context::Present() {
  // Offscreen there is nothing to swap, and the call does nothing.
  if (impl_->window) SDL_GL_SwapWindow(impl_->window);
}

#ifdef __EMSCRIPTEN__
namespace {
// The overlay canvas right after SDL's, in the same box, letting every touch through to it.
EM_JS(int, gf_overlay_canvas, (), {
  var main = Module['canvas'];
  if (!main || !main.parentNode) return 0;
  var c = document.getElementById('gf-ui');
  if (!c) {
    c = document.createElement('canvas');
    c.id = 'gf-ui';
    c.style.cssText = 'position:fixed;left:0;top:0;width:100vw;height:100vh;height:100dvh;pointer-events:none';
    main.parentNode.insertBefore(c, main.nextSibling);
  }
  // SDL sets the canvas's box in pixels at a pixel ratio other than 1.
  if (main.style.width && c.style.width !== main.style.width) c.style.width = main.style.width;
  if (main.style.height && c.style.height !== main.style.height) c.style.height = main.style.height;
  return 1;
});
}  // namespace
#endif

bool Context::HasOverlay() const {
#ifdef __EMSCRIPTEN__
  // True before the overlay has been made, too: it says that none has failed so far, not that one
  // exists.
  return impl_->window && !impl_->overlayFailed;
#else
  return false;
#endif
}

void Context::SetFramebufferSize(glm::ivec2 size) {
#ifdef __EMSCRIPTEN__
  // Setting a canvas's size clears it even when the size is the same, so an equal size returns
  // early. Only the pixel count changes, not the box on the page.
  if (!impl_->window || size.x <= 0 || size.y <= 0 || FramebufferSize() == size) return;
  emscripten_set_canvas_element_size("#canvas", size.x, size.y);
#else
  (void)size;
#endif
}

glm::ivec2 Context::FramebufferSize() const {
#ifdef __EMSCRIPTEN__
  // Asks the canvas itself, as SetFramebufferSize may have given it another size than SDL's
  // drawable.
  if (impl_->window) {
    int w = 0, h = 0;
    emscripten_get_canvas_element_size("#canvas", &w, &h);
    return {w, h};
  }
#endif
  return DrawableSize();
}

bool Context::MakeOverlayCurrent() {
#ifdef __EMSCRIPTEN__
  Impl& im = *impl_;
  // On success the overlay's context stays current. The failures further down that may have
  // disturbed the current context call MakeCurrent before returning false.
  if (!HasOverlay()) return false;
  if (!gf_overlay_canvas()) {
    im.overlayFailed = true;
    return false;
  }
  glm::ivec2 size = DrawableSize();
  int w = 0, h = 0;
  emscripten_get_canvas_element_size("#gf-ui", &w, &h);
  // Resized only on a real change: a resize would wipe the UI that the preserved drawing buffer
  // keeps between frames.
  if (w != size.x || h != size.y) emscripten_set_canvas_element_size("#gf-ui", size.x, size.y);
  if (!im.overlay) {
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    // The overlay needs alpha so that the 3D view shows through where no UI is drawn. Its colours
    // are taken as already multiplied by alpha.
    a.alpha = true;
    a.premultipliedAlpha = true;
    a.depth = false;
    a.stencil = false;
    a.antialias = false;
    a.preserveDrawingBuffer = true;  // the UI is drawn again only where it changed
    a.majorVersion = 2;
    a.minorVersion = 0;
    a.enableExtensionsByDefault = true;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE made = emscripten_webgl_create_context("#gf-ui", &a);
    // Emscripten returns errors as zero or negative handles. Such a value is never stored, so
    // overlay holds only a context that was made.
    if (made <= 0) {
      im.overlayFailed = true;
      MakeCurrent();
      log::Warn("window: no second canvas for the UI (error ", int(made), "); the 3D view is stretched by the game");
      return false;
    }
    im.overlay = made;
    log::Debug("window: the UI on a canvas of its own over the 3D view's");
  }
  if (emscripten_webgl_make_context_current(im.overlay) != EMSCRIPTEN_RESULT_SUCCESS) {
    im.overlayFailed = true;
    MakeCurrent();
    return false;
  }
  return true;
#else
  return false;
#endif
}

const std::string& Context::Description() const { return impl_->description; }

}  // namespace gf::render
