#pragma once

#include <vyr/object/Object.h>
#include <vyr/value/Value.h>

#include <cstdint>

namespace vyrGL {

class Kernel;

/// A render state that a kernel sets before each draw, such as a capability or the point size. A kernel holds a
/// counted reference to each of its states, and applies them in the order they were added. Apply them on the thread
/// whose context is current.
class VYR_EXPORT State : public vyr::Object {
public:
    explicit State(const vyr::VyrString& name);

    /// Builds one state from a "State" element, for the caller to take a reference on. Unknown kinds, features and
    /// enumerant names throw.
    [[nodiscard]] static State* load(vyr::TiXmlElement* element, vyr::Device* device);

    virtual void apply() = 0;

    /// Called once, when the state is added to a kernel.
    virtual void addedToKernel(Kernel* /*kernel*/) {}

protected:
    ~State() override = default;
};

/// Enables or disables one capability, as a boolean value says. The value may follow another one by a bind path, and
/// the kernel that holds the state gets a parameter of the same name that reaches it.
class VYR_EXPORT CapabilityState : public State {
public:
    CapabilityState(std::uint32_t capability, const vyr::VyrString& valueName, const vyr::VyrString& bindPath,
                    bool enabled);

    /// From a "State" element of the type "Capability".
    [[nodiscard]] static CapabilityState* load(vyr::TiXmlElement* element);

    [[nodiscard]] std::uint32_t getCapability() const { return m_capability; }
    /// The kernel's parameter holds it too, so it may outlive the state.
    [[nodiscard]] vyr::Value<bool>& getValue() { return *m_value; }

    void apply() override;

    /// Adds a read parameter named like the value, which takes over its bind path and which the value follows from then
    /// on. So the capability is switched by whatever the kernel's parameter is bound to.
    void addedToKernel(Kernel* kernel) override;

protected:
    ~CapabilityState() override = default;

private:
    std::uint32_t m_capability;
    vyr::ref_ptr<vyr::Value<bool>> m_value;
};

/// Sets the size of points, in pixels, for the draw.
class VYR_EXPORT PointSizeState : public State {
public:
    explicit PointSizeState(float size);
    void apply() override;

private:
    float m_size;
};

/// Sets the width of lines, in pixels, for the draw.
class VYR_EXPORT LineWidthState : public State {
public:
    explicit LineWidthState(float width);
    void apply() override;

private:
    float m_width;
};

/// Switches writing to the depth buffer on (GL_TRUE) or off (GL_FALSE) for the draw.
class VYR_EXPORT DepthMaskState : public State {
public:
    explicit DepthMaskState(std::uint8_t flag);
    void apply() override;

private:
    std::uint8_t m_flag;
};

/// Sets one integer parameter of a texture environment, such as the texture coordinates of point sprites.
class VYR_EXPORT TexEnvState : public State {
public:
    TexEnvState(std::uint32_t target, std::uint32_t parameterName, std::int32_t parameter);
    void apply() override;

private:
    std::uint32_t m_target;
    std::uint32_t m_parameterName;
    std::int32_t m_parameter;
};

/// Sets how the polygons of one face or both are drawn: as points, outlines or filled.
class VYR_EXPORT PolygonModeState : public State {
public:
    PolygonModeState(std::uint32_t face, std::uint32_t mode);
    void apply() override;

private:
    std::uint32_t m_face;
    std::uint32_t m_mode;
};

} // namespace vyrGL
