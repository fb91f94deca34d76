#version 330 core
// The UI as drawn into a layer of its own, copied over the scene texel for pixel.
layout(location = 0) in vec2 aPos;  // UI units
uniform vec2 uRef;
void main() { gl_Position = vec4(aPos.x / uRef.x * 2.0 - 1.0, 1.0 - aPos.y / uRef.y * 2.0, 0.0, 1.0); }
