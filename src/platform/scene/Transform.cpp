/*
 * Keeps a tree of local poses and derives world poses from it on demand. Setters change local
 * values and call MarkDirty, which bumps versions and flags the whole subtree; localToWorld
 * rebuilds a cached matrix the next time it is read. World setters convert through the parent and
 * end in the local ones. Parent and child links are plain pointers that SetParent keeps in step on
 * both sides.
 */
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/GameObject.h"

namespace gf {

glm::quat EulerDegrees(const glm::vec3& e) {
  glm::vec3 r = glm::radians(e);
  glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  // Z first, then X, then Y.
  return qy * qx * qz;
}

// Maps -90 to 270. Results within 1e-4 of a full turn become 0, so rounding noise such as
// -0.000001 does not read as 360.
static float Wrap360(float a) {
  a = std::fmod(a, 360.f);
  if (a < 0) a += 360.f;
  if (a >= 360.f - 1e-4f) a = 0.f;
  return a;
}

glm::vec3 ToEulerDegrees(const glm::quat& qIn) {
  glm::quat q = glm::normalize(qIn);
  // Inverse of R = Ry * Rx * Rz.
  glm::mat3 m = glm::mat3_cast(q);
  // m[col][row]
  float sx = -m[2][1];
  // Rounding can push the value just past 1, where asin would give NaN.
  sx = std::clamp(sx, -1.f, 1.f);
  float x = std::asin(sx);
  float y, z;
  // Beyond about 89.2 degrees of pitch, Y and Z turn about nearly the same axis and cannot be told
  // apart, so the other branch puts the whole turn in Y and sets Z to 0.
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

glm::quat LookRotation(const glm::vec3& dirIn, const glm::vec3& up) {
  float len = glm::length(dirIn);
  // A direction too short to normalise gives the identity.
  if (len < 1e-8f) return glm::quat(1, 0, 0, 0);
  glm::vec3 f = dirIn / len;
  glm::vec3 r = glm::cross(up, f);
  // With up parallel to the direction the cross product vanishes, so world Z stands in for up, and
  // X is taken as right if that fails too. Looking along (0,1,0) with the default up gives right =
  // (-1,0,0) and up = (0,0,1).
  if (glm::length(r) < 1e-6f) r = glm::cross(glm::vec3(0, 0, 1), f);
  if (glm::length(r) < 1e-6f) r = glm::vec3(1, 0, 0);
  r = glm::normalize(r);
  glm::vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

// Each segment takes the first child with that name and does not go back to try a namesake: with
// two children "A", "A/B" searches only the first. An empty path looks for a child with an empty
// name, not for this node.
Transform* Transform::Find(const std::string& path) const {
  const Transform* cur = this;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_) {
      if (c->owner_->name == part) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<Transform*>(cur);
}

void Transform::SetLocalPosition(const glm::vec3& p) {
  localPosition_ = p;
  MarkDirty();
}
// A rotation already unit to float precision is kept bit for bit, as its maker computed it.
static glm::quat Unit(const glm::quat& q) {
  const float len2 = glm::dot(q, q);
  return std::abs(len2 - 1.f) < 1e-6f ? q : glm::normalize(q);
}

void Transform::SetLocalRotation(const glm::quat& q) {
  localRotation_ = Unit(q);
  MarkDirty();
}
void Transform::SetLocalScale(const glm::vec3& s) {
  localScale_ = s;
  MarkDirty(true);
}

void Transform::MarkDirty(bool scale) {
  ++version_;
  if (scale) ++scaleVersion_;
  dirty_ = true;
  // Descends even into children that are already dirty, because their versions must change on each
  // call for readers that compare them.
  for (Transform* c : children_) c->MarkDirty(scale);
}

const glm::mat4& Transform::localToWorld() const {
  if (dirty_) {
    glm::mat4 local = glm::translate(glm::mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(glm::mat4(1.f), localScale_);
    // The recursion refreshes stale ancestors first. A clean node therefore has clean ancestors,
    // which is why checking its own flag is enough.
    world_ = parent_ ? parent_->localToWorld() * local : local;
    dirty_ = false;
  }
  return world_;
}

glm::vec3 Transform::position() const { return glm::vec3(localToWorld()[3]); }

glm::quat Transform::rotation() const {
  if (!parent_) return localRotation_;  // normalised when set
  glm::quat q = localRotation_;
  // Composed from the local quaternions instead of being extracted from the matrix, so scale
  // cannot distort it.
  for (Transform* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
  return glm::normalize(q);
}

// Multiplies scales axis by axis and ignores the rotations between levels, so it is exact only
// where those keep the axes aligned or the scaling is uniform.
glm::vec3 Transform::lossyScale() const {
  glm::vec3 s = localScale_;
  for (Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

void Transform::SetPosition(const glm::vec3& p) {
  if (!parent_) {
    SetLocalPosition(p);
  } else {
    SetLocalPosition(glm::vec3(parent_->worldToLocal() * glm::vec4(p, 1.f)));
  }
}

void Transform::SetRotation(const glm::quat& q) {
  if (!parent_) {
    SetLocalRotation(q);
  } else {
    // World rotation is parent times local, so the parent's inverse goes on the left.
    SetLocalRotation(glm::inverse(parent_->rotation()) * q);
  }
}

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
  if (!parent_) {  // the physics writes every moving root body back each step: one pass below
    localPosition_ = p;
    localRotation_ = Unit(q);
    MarkDirty();
    return;
  }
  SetPosition(p);
  SetRotation(q);
}

void Transform::Rotate(const glm::vec3& e, bool worldSpace) {
  glm::quat d = EulerDegrees(e);
  // A world turn is applied after the current rotation, hence on the left; a local turn goes on
  // the right.
  if (worldSpace) {
    SetRotation(d * rotation());
  } else {
    SetLocalRotation(localRotation_ * d);
  }
}

void Transform::Translate(const glm::vec3& d, bool worldSpace) {
  SetPosition(position() + (worldSpace ? d : rotation() * d));
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const { return glm::vec3(localToWorld() * glm::vec4(p, 1.f)); }
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
  return glm::vec3(worldToLocal() * glm::vec4(p, 1.f));
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(this)) return;  // would make a cycle
  // The world pose must be read before the links change, since these getters walk parent_.
  glm::vec3 wp = position();
  glm::quat wr = rotation();
  glm::vec3 ws = lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.f);
    // Dividing by the new parent's scale keeps the world scale: 2 under a parent of 4 becomes 0.5.
    // An axis the parent flattens to 0 cannot be recovered and gets 0.
    localScale_ = glm::vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
    // The two setters below report only a pose change, so the scale version has to be bumped here.
    MarkDirty(true);
    SetRotation(wr);
    SetPosition(wp);
  } else {
    MarkDirty(true);
  }
  // Called once the links and pose are settled; the early returns above skip it.
  owner_->OnParentChanged();
}

}  // namespace gf
