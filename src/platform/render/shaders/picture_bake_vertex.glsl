#version 330 core
layout(location = 0) in vec2 aPos;    // atlas pixels
layout(location = 1) in vec2 aPoint;  // picture units
layout(location = 2) in vec2 aInfo;   // first texel, pixels per picture unit
uniform vec2 uAtlasSize;
out vec2 vPoint;
flat out vec2 vInfo;
void main() {
  vPoint = aPoint;
  vInfo = aInfo;
  gl_Position = vec4(aPos / uAtlasSize * 2.0 - 1.0, 0.0, 1.0);
}
