#pragma once
// OpenGL 3.3 core entry points, linked straight from libOpenGL (GLVND dispatches them to
// whichever context is current, GLX or EGL).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
