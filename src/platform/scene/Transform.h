#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

namespace gf {

class GameObject;

// Euler angles in degrees, applied Z, then X, then Y (the world frame is left-handed:
// a positive turn about +Y is clockwise seen from above).
glm::quat EulerDegrees(const glm::vec3& e);
glm::vec3 ToEulerDegrees(const glm::quat& q);  // each in [0, 360)
// Rotation that puts +Z along dir and +Y as near up as possible.
glm::quat LookRotation(const glm::vec3& dir, const glm::vec3& up = {0, 1, 0});

// A node's pose. Local values are stored; world values are composed from the parents.
class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  GameObject* gameObject() const { return owner_; }
  Transform* parent() const { return parent_; }
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
  Transform* Find(const std::string& path) const;  // "A/B/C" below this node

  const glm::vec3& localPosition() const { return localPosition_; }
  const glm::quat& localRotation() const { return localRotation_; }
  const glm::vec3& localScale() const { return localScale_; }
  void SetLocalPosition(const glm::vec3& p);
  void SetLocalRotation(const glm::quat& q);
  void SetLocalScale(const glm::vec3& s);
  void SetLocalEulerAngles(const glm::vec3& e) { SetLocalRotation(EulerDegrees(e)); }
  glm::vec3 localEulerAngles() const { return ToEulerDegrees(localRotation_); }

  glm::vec3 position() const;
  glm::quat rotation() const;
  glm::vec3 lossyScale() const;
  glm::vec3 eulerAngles() const { return ToEulerDegrees(rotation()); }
  void SetPosition(const glm::vec3& p);
  void SetRotation(const glm::quat& q);
  void SetEulerAngles(const glm::vec3& e) { SetRotation(EulerDegrees(e)); }
  void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  void Rotate(const glm::vec3& eulerDegrees, bool worldSpace = false);
  void Translate(const glm::vec3& d, bool worldSpace = false);

  const glm::mat4& localToWorld() const;
  glm::mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
  glm::vec3 TransformPoint(const glm::vec3& p) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& p) const;

  // Re-parenting keeps the world pose unless asked not to. nullptr makes a root.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  bool IsChildOf(const Transform* other) const;
  int GetSiblingIndex() const;

  // Bumped whenever this node's world pose may have changed (own or a parent's change).
  unsigned long version() const { return version_; }
  // Bumped whenever its world scale may have changed (a scale set here or above, a new parent).
  unsigned long scaleVersion() const { return scaleVersion_; }

 private:
  void MarkDirty(bool scale = false);
  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  glm::vec3 localPosition_{0.f};
  glm::quat localRotation_{1.f, 0.f, 0.f, 0.f};
  glm::vec3 localScale_{1.f};
  mutable glm::mat4 world_{1.f};
  mutable bool dirty_ = true;
  unsigned long version_ = 1;
  unsigned long scaleVersion_ = 1;
};

}  // namespace gf
