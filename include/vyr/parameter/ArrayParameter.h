#pragma once

#include <vyr/parameter/Parameter.h>
#include <vyrData/Array.h>

namespace vyrData {
class Buffer;
class DeviceBuffer;
} // namespace vyrData

namespace vyr {

/// Hands its task the copy of a Buffer on the task's device.
///
/// It binds to a Buffer, or to another array parameter, whose Buffer it then follows. Before the task's work it brings
/// the copy up to date, and after it commits the copy when it may write. On the CPU the task reads the rows through
/// getArray(), whose pointer stays right as the copy grows; unbound, the array is empty and points nowhere.
class VYR_EXPORT ArrayParameter : public Parameter {
public:
    [[nodiscard]] static Model* ClassModel();

    /// The loader of the tag "Parameter.Array".
    [[nodiscard]] static ArrayParameter* load(TiXmlElement* element, Device* device);

    ArrayParameter(const Name& name, const vyrData::AbstractType* type, unsigned char accessMode, const Path& bindPath);
    ArrayParameter(const Name& name, const vyrData::AbstractType* type, unsigned char accessMode,
                   vyrData::Buffer* buffer);
    ArrayParameter(const Name& name, const vyrData::AbstractFormat* format, unsigned char accessMode,
                   const Path& bindPath);
    ArrayParameter(const Name& name, const vyrData::AbstractFormat* format, unsigned char accessMode,
                   vyrData::Buffer* buffer);

    [[nodiscard]] vyrData::Buffer* getBuffer() const { return m_buffer.get(); }
    [[nodiscard]] vyrData::DeviceBuffer* getDeviceBuffer() const { return m_deviceBuffer.get(); }

    /// The element type, also before a binding supplies a format.
    [[nodiscard]] const vyrData::AbstractType* getType() const { return m_type; }

    /// Entity instances: the Buffer's rows over its element array size. 0 without a Buffer.
    [[nodiscard]] std::size_t getNumElements() const;

    /// The rows of the CPU copy. Not valid on another device, or while unbound.
    [[nodiscard]] const vyrData::AbstractArray& getArray() const { return m_array; }

    /// The address of the first row on the CPU, or null.
    [[nodiscard]] void* ptr() const { return m_array.ptr(); }

    [[nodiscard]] std::size_t getLocalSize() const { return m_localSize; }

    /// Makes it a local array of `n` rows: it unbinds, but keeps its bind path.
    void setLocalSize(std::size_t n);

    /// Points the array at all rows of the CPU copy again.
    void synchronizeArray();

    [[nodiscard]] bool isValid() const override { return m_deviceBuffer != nullptr; }

    /// Reads "bind", "localSize" and "required".
    void configure(TiXmlElement* element) override;

    /// "numElements" is the Buffer's value, and "buffer" leads into the Buffer.
    [[nodiscard]] Object* getResourceImpl(const Path& path, Model* model) override;

protected:
    ~ArrayParameter() override;

    void _bind(Object* object) override;
    void update() override;
    void commit() override;

private:
    friend vyrData::DeviceBuffer;
    friend Task;

    /// Ends the task's use of the copy, also after a run that failed.
    void deactivate();

    void setBuffer(vyrData::Buffer* buffer);

    /// Takes the device's format for the element type, and the Buffer's copy on that device.
    void evaluateFormat();

    void parentBindCallback(Parameter* parent);
    void parentUnbindCallback(Parameter* parent);
    void followParent(Parameter* parent);
    void leaveParent();

    const vyrData::AbstractType* m_type;
    ref_ptr<vyrData::Buffer> m_buffer;
    ref_ptr<vyrData::DeviceBuffer> m_deviceBuffer;
    std::size_t m_localSize = 0;
    vyrData::AbstractArray m_array;
    ArrayParameter* m_parent = nullptr;
    const Callback1<Parameter*> m_parentBindListener = [this](Parameter* parent) { parentBindCallback(parent); };
    const Callback1<Parameter*> m_parentUnbindListener = [this](Parameter* parent) { parentUnbindCallback(parent); };
};

} // namespace vyr
