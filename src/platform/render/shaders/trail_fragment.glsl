#version 330 core
in vec4 vColor;
in vec2 vEdge;
out vec4 oColor;
void main() {
  float a = vColor.a * (1.0 - smoothstep(0.3, 1.0, abs(vEdge.x)));
  vec3 rgb = mix(vColor.rgb, vec3(1.0), (1.0 - smoothstep(0.0, 0.45, abs(vEdge.x))) * 0.35);
  oColor = vec4(rgb * a, a * (1.0 - vEdge.y));
}
