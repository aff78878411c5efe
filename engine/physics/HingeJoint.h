#pragma once
// A hinge between the Rigidbody on this object and a connected body (or a fixed point in the world): the
// two anchor points are held together and the bodies may only turn about the hinge axis. Bullet stays
// behind this header.

#include <engine/core/Component.h>
#include <engine/math/Math.h>

#include <memory>

namespace engine {

class Rigidbody;
struct HingeJointState;  // the physics world's record of a joint

// The range the hinge may turn through, in degrees from the pose it was made in.
struct JointLimits {
    float min = 0;  // degrees, at most 0 for a range that holds the starting pose
    float max = 0;  // degrees, at least min
};

// Ties this object's Rigidbody to ConnectedBody(). The hinge is made from the poses the two objects have
// when it is enabled or changed, and acts from the next physics step; destroying the joint, or asking for
// its destruction, lets go before the next step. Without a Rigidbody on its object the joint holds nothing
// until one is added. When the connected body is destroyed the joint lets go and its connected body
// becomes nullptr; the two connected bodies do not collide with each other.
class HingeJoint : public Component {
public:
    HingeJoint();
    ~HingeJoint() override;

    Rigidbody* ConnectedBody() const { return m_connectedBody; }  // nullptr: held to a point in the world
    void SetConnectedBody(Rigidbody* body);                       // remakes the hinge from the current poses
    Vector3 Anchor() const { return m_anchor; }                   // pivot in this object's local space
    void SetAnchor(Vector3 anchor);                               // remakes the hinge
    Vector3 Axis() const { return m_axis; }                       // hinge axis in local space, (1, 0, 0)
    void SetAxis(Vector3 axis);                                   // remakes the hinge; zero is taken as x
    bool AutoConfigureConnectedAnchor() const { return m_autoConfigure; }  // on by default
    void SetAutoConfigureConnectedAnchor(bool automatic);  // on: the connected anchor is where the anchor is
    Vector3 ConnectedAnchor() const { return m_connectedAnchor; }  // connected body's local space, or world
    void SetConnectedAnchor(Vector3 anchor);  // used as given while automatic configuration is off
    bool UseLimits() const { return m_useLimits; }
    void SetUseLimits(bool useLimits);  // applies at once
    JointLimits Limits() const { return m_limits; }
    void SetLimits(JointLimits limits);  // applies at once; min and max are swapped when reversed

    float Angle() const;     // degrees this object has turned about the axis against its connected body
    bool IsHolding() const;  // the hinge acts in the physics world

protected:
    void Awake() override;      // joins the world's users
    void OnEnable() override;   // makes the hinge
    void OnDisable() override;  // lets go
    void OnDestroy() override;  // lets go; the last user takes the world along

private:
    friend class PhysicsWorld;
    void Remake();  // rebuilds the hinge when it is enabled

    std::unique_ptr<HingeJointState> m_state;
    Rigidbody* m_connectedBody = nullptr;
    Vector3 m_anchor{0};
    Vector3 m_axis{1, 0, 0};
    bool m_autoConfigure = true;
    Vector3 m_connectedAnchor{0};
    bool m_useLimits = false;
    JointLimits m_limits;
};

}  // namespace engine
