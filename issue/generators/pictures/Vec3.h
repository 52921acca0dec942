// Three-component vectors for the pictures that trace rays through a scene.
#pragma once

#include <cmath>

namespace Pictures {

struct Vec3 {
  double X = 0, Y = 0, Z = 0;
  Vec3 operator+(const Vec3& o) const { return {X + o.X, Y + o.Y, Z + o.Z}; }
  Vec3 operator-(const Vec3& o) const { return {X - o.X, Y - o.Y, Z - o.Z}; }
  Vec3 operator*(double k) const { return {X * k, Y * k, Z * k}; }
  double Dot(const Vec3& o) const { return X * o.X + Y * o.Y + Z * o.Z; }
  Vec3 Cross(const Vec3& o) const { return {Y * o.Z - Z * o.Y, Z * o.X - X * o.Z, X * o.Y - Y * o.X}; }
  Vec3 Unit() const { return *this * (1 / std::sqrt(Dot(*this))); }
  // This direction mirrored in a surface of unit normal n.
  Vec3 Reflect(const Vec3& n) const { return *this - n * (2 * Dot(n)); }
};

// A camera's frame: the direction it looks and the screen's axes; square pixels, as the
// reader's window shows the mode.
struct CameraFrame {
  Vec3 Forward, Right, Up;
  CameraFrame(const Vec3& eye, const Vec3& target) {
    Forward = (target - eye).Unit();
    Right = Vec3{0, 1, 0}.Cross(Forward).Unit();
    Up = Forward.Cross(Right);
  }
  // u and v from -1 to 1 across the screen's width; v grows upwards.
  Vec3 Ray(double u, double v, double halfWidth) const {
    return (Forward + Right * (u * halfWidth) + Up * (v * halfWidth)).Unit();
  }
};

}  // namespace Pictures
