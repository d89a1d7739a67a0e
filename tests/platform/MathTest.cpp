/*
 * Pins down the conventions of the vector and quaternion math: axis directions, the order of Euler
 * angles and products, and the tolerance of equality. Rotated results are compared per component
 * through ExpectNear, exact ones through the vector's own equality.
 */
#include <gtest/gtest.h>

#include "platform/Math.h"

namespace {

using platform::Quaternion;
using platform::Vector3;

// Rotations go through float trigonometry, so a 90 degree turn may leave a tiny remainder where 0
// is expected.
void ExpectNear(Vector3 actual, Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(Quaternion, RotatesVectorsLikeTheEngine) {
    struct Case {
        const char* name;
        Quaternion rotation;
        Vector3 input;
        Vector3 expected;
    };
    // The product row can tell the two orders apart. Pitch first turns forward to down, which the
    // yaw leaves alone; yaw first would turn forward to right, which the pitch leaves alone.
    const Case cases[] = {
        {"identity", Quaternion::Identity(), {1, 2, 3}, {1, 2, 3}},
        {"yaw 90 turns forward to right", Quaternion::AngleAxis(90, Vector3::Up()), Vector3::Forward(),
         Vector3::Right()},
        {"pitch 90 turns forward to down", Quaternion::Euler(90, 0, 0), Vector3::Forward(), Vector3::Down()},
        {"roll 90 turns up to left", Quaternion::Euler(0, 0, 90), Vector3::Up(), Vector3::Left()},
        // z first, then y: up rolls to left, then yaws to forward.
        {"euler order z, x, y", Quaternion::Euler(0, 90, 90), Vector3::Up(), Vector3::Forward()},
        {"axis length does not matter", Quaternion::AngleAxis(180, {0, 5, 0}), {1, 0, 0}, {-1, 0, 0}},
        {"product applies the right factor first",
         Quaternion::AngleAxis(90, Vector3::Up()) * Quaternion::AngleAxis(90, Vector3::Right()), Vector3::Forward(),
         Vector3::Down()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(c.rotation * c.input, c.expected);
    }
}

TEST(Quaternion, InverseUndoesTheRotation) {
    // Three different angles, so all axes take part.
    const Quaternion q = Quaternion::Euler(30, 45, 60);
    ExpectNear(Quaternion::Inverse(q) * (q * Vector3{1, 2, 3}), {1, 2, 3});
}

TEST(Vector3, MagnitudesAndComparisons) {
    // A 3-4-5 triangle keeps the expected lengths exact.
    const Vector3 v{3, 0, 4};
    EXPECT_FLOAT_EQ(v.Magnitude(), 5.f);
    EXPECT_FLOAT_EQ(v.SqrMagnitude(), 25.f);
    EXPECT_FLOAT_EQ(Vector3::Distance(v, Vector3::Zero()), 5.f);
    EXPECT_FLOAT_EQ(Vector3::Dot(v, Vector3::Forward()), 4.f);
    ExpectNear(v.Normalized(), {0.6f, 0, 0.8f});
    EXPECT_EQ(Vector3::Zero().Normalized(), Vector3::Zero());  // no direction, no NaN
    EXPECT_EQ(-v + v * 2.f - v / 1.f, Vector3::Zero());
    EXPECT_TRUE((Vector3{1, 1, 1} == Vector3{1, 1, 1.000001f}));  // compares within the engine's tolerance
    // A difference of 0.001 is already outside the tolerance, one of 0.000001 above is within it.
    EXPECT_FALSE((Vector3{1, 1, 1} == Vector3{1, 1, 1.001f}));
    EXPECT_EQ(Vector3::Scale({1, 2, 3}, {2, 0, -1}), (Vector3{2, 0, -3}));
    // Divides per axis: 1 / 2, then 0 in place of 2 / 0, then 3 / -1.
    EXPECT_EQ(Vector3::InverseScale({1, 2, 3}, {2, 0, -1}), (Vector3{0.5f, 0, -3}));  // 0 on a zero axis
}

}  // namespace
