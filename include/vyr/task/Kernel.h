#pragma once

#include <vyr/task/Task.h>

namespace vyr {

class ArrayParameter;

/// A task whose work is spread over the elements of one buffer, the one that its splitting parameter is bound to.
///
/// The first array parameter that is added becomes the splitting parameter, unless setSplittingParameter() names
/// another. The values "numJobsPerThread", "minJobSize", "maxJobSize" and "costPerElement" are children of the kernel,
/// so they can be bound and set by path like any other value; a 0 in the first three counts as 1. Change them and the
/// splitting parameter only while the kernel is not running.
class VYR_EXPORT Kernel : public Task {
public:
    [[nodiscard]] static Model* ClassModel();

    /// "Dispatch" runs the callback. Parallel dispatch is on.
    Kernel(const Name& name, Device* device, const Callback& callback);

    /// The elements of the splitting parameter's buffer, counted in whole element arrays. Without a parameter, or
    /// while it has no buffer, there is no work.
    [[nodiscard]] std::size_t getNumWorkItems() const;

    /// 4 at first.
    [[nodiscard]] std::size_t getNumJobsPerThread() const { return m_numJobsPerThread.get(); }
    void setNumJobsPerThread(std::size_t count) { m_numJobsPerThread.set(count); }

    /// 128 at first. It wins over the rounding to a multiple of 16.
    [[nodiscard]] std::size_t getMinJobSize() const { return m_minJobSize.get(); }
    void setMinJobSize(std::size_t count) { m_minJobSize.set(count); }

    /// 4096 at first. It applies only to a size that is not below the minimum.
    [[nodiscard]] std::size_t getMaxJobSize() const { return m_maxJobSize.get(); }
    void setMaxJobSize(std::size_t count) { m_maxJobSize.set(count); }

    /// 1 at first. It is kept for whoever reads it: the cost of a range job is its number of work items.
    [[nodiscard]] std::size_t getCostPerElement() const { return m_costPerElement.get(); }
    void setCostPerElement(std::size_t cost) { m_costPerElement.set(cost); }

    /// Null leaves the kernel without work until another array parameter is added.
    void setSplittingParameter(ArrayParameter* parameter);

    /// The loader of the tag "Kernel", for a kernel of a device that is built from a description: a vyrGL::Kernel
    /// for the "device" "OpenGL". A CPU kernel is not: it comes from a task plug-in. An unknown "device" is reported,
    /// and gives null.
    [[nodiscard]] static Kernel* load(TiXmlElement* element, Device* device);

    /// In milliseconds, for kernels that can measure it. Here it is -1.
    [[nodiscard]] virtual float getComputeTime() { return -1; }

protected:
    ~Kernel() override;

    void parameterAddedCallback(Parameter* parameter) override;
    void parameterRemovedCallback(Parameter* parameter) override;

private:
    Val<std::uint64_t> m_numJobsPerThread{"numJobsPerThread", 4};
    Val<std::uint64_t> m_minJobSize{"minJobSize", 128};
    Val<std::uint64_t> m_maxJobSize{"maxJobSize", 4096};
    Val<std::uint64_t> m_costPerElement{"costPerElement", 1};
    ref_ptr<ArrayParameter> m_splittingParameter;
};

} // namespace vyr
