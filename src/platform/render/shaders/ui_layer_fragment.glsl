#version 330 core
uniform sampler2D uLayer;
uniform ivec2 uOrigin;  // the view's corner in the framebuffer
out vec4 oColor;
void main() { oColor = texelFetch(uLayer, ivec2(gl_FragCoord.xy) - uOrigin, 0); }
