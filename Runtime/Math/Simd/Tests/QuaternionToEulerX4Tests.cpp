#include "Runtime/Math/Simd/QuaternionToEulerX4.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "Runtime/Math/Quaternion.h"

using namespace math;

namespace
{
using Q = std::array<double, 4>; // x, y, z, w

Q Mul(const Q& a, const Q& b)
{
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// The rotation of Euler angles applied in the given order (right factor first).
Q FromEuler(double ex, double ey, double ez, unsigned order)
{
    const Q qx = {std::sin(ex / 2), 0, 0, std::cos(ex / 2)};
    const Q qy = {0, std::sin(ey / 2), 0, std::cos(ey / 2)};
    const Q qz = {0, 0, std::sin(ez / 2), std::cos(ez / 2)};
    switch (order)
    {
        case 0: return Mul(Mul(qz, qy), qx);
        case 1: return Mul(Mul(qy, qz), qx);
        case 2: return Mul(Mul(qx, qz), qy);
        case 3: return Mul(Mul(qz, qx), qy);
        case 4: return Mul(Mul(qy, qx), qz);
        default: return Mul(Mul(qx, qy), qz);
    }
}

Quaternionf ToFloat(const Q& q)
{
    return Quaternionf(float(q[0]), float(q[1]), float(q[2]), float(q[3]));
}

std::array<double, 3> Angles(float4 v)
{
    return {GetX(v), GetY(v), GetZ(v)};
}

double AngleDifference(double a, double b)
{
    return std::remainder(a - b, 2 * M_PI);
}

// 1 − |q·p| is about half the squared rotation angle between them.
double RotationDistance(const Q& a, const Q& b)
{
    const double dot = std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]);
    return 2 * std::acos(std::min(dot, 1.0));
}

const int kMiddleAxis[6] = {1, 2, 2, 0, 0, 1};
const double kDegrees = M_PI / 180;
} // namespace

TEST(QuaternionToEulerX4, RoundTripsEveryOrderAwayFromGimbalLock)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> outer(-M_PI, M_PI);
    std::uniform_real_distribution<double> middle(-85 * kDegrees, 85 * kDegrees);
    for (unsigned order = 0; order < 6; ++order)
    {
        for (int i = 0; i < 500; ++i)
        {
            std::array<double, 3> e = {outer(random), outer(random), outer(random)};
            e[kMiddleAxis[order]] = middle(random);
            const Quaternionf q = ToFloat(FromEuler(e[0], e[1], e[2], order));
            const std::array<double, 3> result = Angles(QuaternionToEulerX4(q, order));
            for (int axis = 0; axis < 3; ++axis)
            {
                ASSERT_NEAR(AngleDifference(result[axis], e[axis]), 0.0, 1e-5)
                    << "order " << order << " axis " << axis << " angles " << e[0] << " " << e[1] << " " << e[2];
            }
            // −q is the same rotation.
            ASSERT_EQ(Angles(QuaternionToEulerX4(Quaternionf(-q.x, -q.y, -q.z, -q.w), order)), result);
        }
    }
}

TEST(QuaternionToEulerX4, IdentityAndHalfTurnsAboutEachAxis)
{
    for (unsigned order = 0; order < 6; ++order)
    {
        const std::array<double, 3> identity = Angles(QuaternionToEulerX4(Quaternionf(0, 0, 0, 1), order));
        EXPECT_EQ(identity[0], 0.0) << order;
        EXPECT_EQ(identity[1], 0.0) << order;
        EXPECT_EQ(identity[2], 0.0) << order;

        // Half turns about the outer axes: atan2 of +0 over a negative denominator is π.
        for (int axis = 0; axis < 3; ++axis)
        {
            if (axis == kMiddleAxis[order])
                continue;
            std::array<double, 3> e = {0, 0, 0};
            e[axis] = M_PI;
            const Q q = FromEuler(e[0], e[1], e[2], order);
            const std::array<double, 3> r = Angles(QuaternionToEulerX4(ToFloat(q), order));
            EXPECT_LT(RotationDistance(FromEuler(r[0], r[1], r[2], order), q), 1e-5) << "order " << order << " axis " << axis;
        }
    }
}

TEST(QuaternionToEulerX4, GimbalLockPutsTheHeadingOnTheFirstAxis)
{
    // Order 4 applies z, then x, then y: with x at 90° the y and z turns merge into z.
    const Q q = FromEuler(90 * kDegrees, 40 * kDegrees, -23 * kDegrees, 4);
    const std::array<double, 3> r = Angles(QuaternionToEulerX4(ToFloat(q), 4));
    EXPECT_NEAR(r[0], M_PI / 2, 1e-3);
    EXPECT_EQ(r[1], 0.0);
    EXPECT_NEAR(r[2], -63 * kDegrees, 1e-5);
    EXPECT_LT(RotationDistance(FromEuler(r[0], r[1], r[2], 4), q), 2e-3);
}

TEST(QuaternionToEulerX4, GimbalLockStillReproducesTheRotationInEveryOrder)
{
    const int kFirstAxis[6] = {0, 0, 1, 1, 2, 2};
    for (unsigned order = 0; order < 6; ++order)
    {
        for (double middle : {90.0, -90.0, 89.95, -89.95})
        {
            std::array<double, 3> e = {0.7, -1.9, 2.4};
            e[kMiddleAxis[order]] = middle * kDegrees;
            const Q q = FromEuler(e[0], e[1], e[2], order);
            const std::array<double, 3> r = Angles(QuaternionToEulerX4(ToFloat(q), order));
            EXPECT_LT(RotationDistance(FromEuler(r[0], r[1], r[2], order), q), 2e-3) << "order " << order << " middle " << middle;
            const int last = 3 - kMiddleAxis[order] - kFirstAxis[order];
            EXPECT_EQ(r[last], 0.0) << "order " << order;
        }
    }
}

TEST(QuaternionToEulerX4, ThresholdSeparatesRegularFromLocked)
{
    struct Case
    {
        double middleDegrees;
        bool locked;
    };
    const Case cases[] = {{89.88, false}, {89.89, true}, {-89.88, false}, {-89.89, true}};
    for (const Case& c : cases)
    {
        const Q q = FromEuler(c.middleDegrees * kDegrees, 30 * kDegrees, 20 * kDegrees, 4);
        const std::array<double, 3> r = Angles(QuaternionToEulerX4(ToFloat(q), 4));
        if (c.locked)
            EXPECT_EQ(r[1], 0.0) << c.middleDegrees;
        else
            EXPECT_NEAR(r[1], 30 * kDegrees, 2e-2) << c.middleDegrees;
        EXPECT_LT(RotationDistance(FromEuler(r[0], r[1], r[2], 4), q), 2e-3) << c.middleDegrees;
    }
}

TEST(QuaternionToEulerX4, OrdersAboveFiveGiveZero)
{
    const Quaternionf q = ToFloat(FromEuler(0.3, 0.2, 0.1, 4));
    for (unsigned order : {6u, 7u, 100u})
    {
        const std::array<double, 3> r = Angles(QuaternionToEulerX4(q, order));
        EXPECT_EQ(r[0], 0.0);
        EXPECT_EQ(r[1], 0.0);
        EXPECT_EQ(r[2], 0.0);
    }
}
