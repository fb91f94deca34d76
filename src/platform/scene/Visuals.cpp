/*
 * Converts points between world and view space for the camera, and describes the visual components
 * to the type table so that data can set their fields. Registration comes first; a field can then
 * be found by name and its stored reader called. The two camera conversions undo each other for
 * the same aspect and depth, up to rounding, because both take their angle from FieldOfView.
 */
#include "platform/scene/Visuals.h"

#include "platform/input/Letterbox.h"

#include "platform/scene/Scene.h"
#include "platform/scene/Types.h"

namespace gf {

// Keys absent from the object leave the material's current values as they are.
void FieldReader<Material>::Read(const Json& j, Material& m, LoadContext& c) {
  ExpectKind(j, j.is_object(), "a material {color, gloss, emission, glass}", c);
  for (auto& [k, v] : j.items()) {
    if (k == "color") FieldReader<glm::vec4>::Read(v, m.color, c);
    else if (k == "gloss") FieldReader<float>::Read(v, m.gloss, c);
    else if (k == "emission") FieldReader<glm::vec3>::Read(v, m.emission, c);
    else if (k == "glass") FieldReader<bool>::Read(v, m.glass, c);
    else c.Fail("unknown material key \"" + k + "\"");
  }
}


Camera* Camera::Main() {
  Scene* s = Scene::Current();
  return s ? s->FindComponent<Camera>() : nullptr;
}

// (0, 0) is the bottom left of the view and (1, 1) the top right; points outside are not clamped.
// With a 90 degree angle, aspect 2 and local (5, 0, 5), h is 5 and w is 10, which gives (0.75,
// 0.5).
std::optional<glm::vec2> Camera::WorldToView(glm::vec3 world, float aspect) const {
  const Transform& tr = transform();
  glm::vec3 local = glm::inverse(tr.rotation()) * (world - tr.position());
  // At or behind the camera plane the divisions below would blow up or mirror the point.
  if (local.z <= 1e-5f) return std::nullopt;
  const float h = local.z * std::tan(glm::radians(FieldOfView(aspect)) * 0.5f);
  const float w = h * aspect;
  return glm::vec2((local.x / w + 1.f) * 0.5f, (local.y / h + 1.f) * 0.5f);
}

// The depth is measured along the camera's forward axis, not along the ray to the point.
glm::vec3 Camera::ViewToWorld(glm::vec2 view, float depth, float aspect) const {
  const float h = depth * std::tan(glm::radians(FieldOfView(aspect)) * 0.5f);
  glm::vec3 local((view.x * 2.f - 1.f) * h * aspect, (view.y * 2.f - 1.f) * h, depth);
  const Transform& tr = transform();
  return tr.position() + tr.rotation() * local;
}

float Camera::FieldOfView(float aspect) const { return input::FramedFieldOfView(fieldOfView, aspect); }

void Camera::Describe() {
  RegisterType<Camera>("Camera")
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClip", &Camera::nearClip)
      .Field("farClip", &Camera::farClip);
}

void GradientSky::Describe() {
  RegisterType<GradientSky>("GradientSky").Field("colors", [](GradientSky& s, const Json& j, LoadContext& c) {
    FieldReader<std::vector<glm::vec4>>::Read(j, s.gradient.colors, c);
    if (s.gradient.colors.empty()) c.Fail("a gradient needs at least one colour");
  });
}

void DirectionalLight::Describe() {
  RegisterType<DirectionalLight>("DirectionalLight")
      .Field("color", &DirectionalLight::color)
      .Field("intensity", &DirectionalLight::intensity)
      .Field("ambient", &DirectionalLight::ambient)
      .Field("shadows", &DirectionalLight::shadows);
}

void MeshRenderer::Describe() {
  RegisterType<MeshRenderer>("MeshRenderer")
      .Field("mesh",
             [](MeshRenderer& m, const Json& j, LoadContext& c) {
               FieldReader<std::string>::Read(j, m.mesh, c);
               // Grows as names are passed over, so it is complete by the time the failure message
               // needs it.
               std::string list;
               for (const char* n : kMeshNames) {
                 if (m.mesh == n) return;
                 list += (list.empty() ? "" : ", ") + std::string(n);
               }
               c.Fail("unknown mesh \"" + m.mesh + "\" (known: " + list + ")");
             })
      .Field("size", &MeshRenderer::size)
      .Field("offset", &MeshRenderer::offset)
      .Field("castShadows", &MeshRenderer::castShadows)
      .Field("color", [](MeshRenderer& m, const Json& j, LoadContext& c) { FieldReader<glm::vec4>::Read(j, m.material.color, c); })
      .Field("gloss", [](MeshRenderer& m, const Json& j, LoadContext& c) { FieldReader<float>::Read(j, m.material.gloss, c); })
      .Field("emission", [](MeshRenderer& m, const Json& j, LoadContext& c) { FieldReader<glm::vec3>::Read(j, m.material.emission, c); })
      .Field("glass", [](MeshRenderer& m, const Json& j, LoadContext& c) { FieldReader<bool>::Read(j, m.material.glass, c); });
}

// Run this before loading data that uses these types. None of the four names a base, so their
// order is free.
void RegisterVisualTypes() {
  Camera::Describe();
  GradientSky::Describe();
  DirectionalLight::Describe();
  MeshRenderer::Describe();
}

}  // namespace gf
