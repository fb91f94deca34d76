#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aEdge;  // across the ribbon -1..1, additive
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vEdge;
void main() {
  vColor = aColor;
  vEdge = aEdge;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
