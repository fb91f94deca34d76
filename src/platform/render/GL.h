#pragma once
#ifdef __EMSCRIPTEN__
// WebGL2 through Emscripten's OpenGL ES 3.0 entry points.
#include <GLES3/gl3.h>
inline void glClearDepth(double d) { glClearDepthf(static_cast<float>(d)); }
inline void glDrawBuffer(GLenum b) { glDrawBuffers(1, &b); }
#else
// OpenGL 3.3 core entry points, linked straight from libOpenGL (GLVND dispatches them to
// whichever context is current, GLX or EGL).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#endif
