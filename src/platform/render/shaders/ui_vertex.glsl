#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec2 aHalf;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aColor;
layout(location = 5) in vec4 aColor2;
layout(location = 6) in vec4 aParams;
layout(location = 7) in vec4 aKind;
uniform vec2 uRef;
out vec2 vLocal;
out vec2 vUv;
out vec4 vColor;
out vec4 vColor2;
flat out vec2 vHalf;
flat out vec4 vParams;
flat out vec4 vKind;
void main() {
  vLocal = aLocal;
  vHalf = aHalf;
  vUv = aUv;
  vColor = aColor;
  vColor2 = aColor2;
  vParams = aParams;
  vKind = aKind;
  gl_Position = vec4(aPos.x / uRef.x * 2.0 - 1.0, 1.0 - aPos.y / uRef.y * 2.0, 0.0, 1.0);
}
