#version 330 core
layout(location = 0) in vec4 iPosSize;
layout(location = 1) in vec4 iColor;
layout(location = 2) in vec4 iParams;  // rotation (radians), shape, additive
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vUv;
out vec4 vColor;
flat out int vShape;
flat out float vAdditive;
void main() {
  vec2 c = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
  float s = sin(iParams.x), k = cos(iParams.x);
  vec2 r = vec2(c.x * k - c.y * s, c.x * s + c.y * k);
  vec3 w = iPosSize.xyz + (uRight * r.x + uUp * r.y) * (iPosSize.w * 0.5);
  vUv = c;
  vColor = iColor;
  vShape = int(iParams.y + 0.5);
  vAdditive = iParams.z;
  gl_Position = uViewProj * vec4(w, 1.0);
}
