#pragma once

#include <vyr/Block.h>
#include <vyr/IndexRange.h>
#include <vyr/object/Component.h>
#include <vyr/value/Pointer.h>
#include <vyr/value/Value.h>

#include <atomic>
#include <exception>
#include <span>

namespace vyrData {
class CpuBuffer;
class EntityStorage;
} // namespace vyrData

namespace vyr {

class ArrayParameter;
class Task;

/// What a job gets that asked for a block while the result grew. It has no block, and may ask again.
class VYR_EXPORT GlobalResultOverflowException : public std::exception {
public:
    [[nodiscard]] const char* what() const noexcept override { return "GlobalResultOverflowException"; }
};

/// The common target of the many jobs of one kernel run that each add a number of elements that only they know.
///
/// prepare() guesses the capacity and presizes the target before the run, commit() sets its element count after it,
/// and in between each job takes a block of indices from the active allocator, with a single atomic addition:
///
///     for (;;) {
///         GlobalResult::Allocator* allocator = result->getActiveAllocator();
///         try {
///             const std::size_t first = allocator->allocate(contacts.size());
///             std::copy(contacts.begin(), contacts.end(), allocator->getData<Contact>() + first);
///             break;
///         } catch (const GlobalResultOverflowException&) {
///             // The result has grown meanwhile.
///         }
///     }
///
/// When a block does not fit, the one job that crossed the end grows the target, and every job that did not get its
/// block throws. Write a block through the allocator that handed it out, never through the target's parameter: that
/// allocator's storage stays where it is until commit() brings its blocks over. The guess follows the element counts
/// of earlier runs and the count hint.
///
/// prepare() and commit() run while no job of the run does. A run that was not committed, because a job failed, is
/// dropped by the next prepare(), which keeps the rows from before it.
class VYR_EXPORT GlobalResult : public Component {
public:
    /// A CPU copy that was grown during the run, and the storage that it had before.
    struct OverflowBuffer {
        vyrData::CpuBuffer* buffer;
        void* oldBlock;
    };

    /// Hands out the indices of one range, and the storage that its blocks are written to. Its GlobalResult owns it,
    /// and makes a new one at each overflow.
    class VYR_EXPORT Allocator {
    public:
        Allocator(GlobalResult* owner, const IndexRange& range);
        Allocator(const Allocator&) = delete;
        Allocator& operator=(const Allocator&) = delete;

        /// Lets the jobs that still wait go.
        ~Allocator();

        /// Only while no job allocates.
        void init(const IndexRange& range);

        /// The first index of a block of `count`. Throws GlobalResultOverflowException when the block does not fit, and
        /// the result has grown by the time it does. When growing fails, the job that tried throws what failed, and
        /// those that come later throw std::runtime_error.
        [[nodiscard]] std::size_t allocate(std::size_t count);

        [[nodiscard]] IndexRange range() const;

        /// The indices handed out so far, and those asked for in vain.
        [[nodiscard]] std::size_t getTotalNumElements() const { return m_cursor.load(std::memory_order_relaxed); }

        /// Where the blocks of this allocator go: index 0 of the target's storage, which is the target parameter of a
        /// GlobalResultBuffer or the n-th one that writes the storage of a GlobalResultStorage. Null when there is
        /// none.
        [[nodiscard]] void* getData(std::size_t target = 0) const;

        template <typename T>
        [[nodiscard]] T* getData(std::size_t target = 0) const {
            return static_cast<T*>(getData(target));
        }

    private:
        friend GlobalResult;

        /// Brings the blocks into the storage that the buffers have now, from the first index on, and frees the old.
        void commitOverflows(std::size_t first);
        void setTargets(std::span<void* const> targets);

        VectorPOD<OverflowBuffer> m_overflowBuffers;
        VectorPOD<void*> m_targets;
        GlobalResult* m_owner;
        std::size_t m_begin;
        std::atomic<std::size_t> m_end;
        std::atomic<std::uint32_t> m_cursor; ///< 32 bits: a result holds at most 2^32 - 1 elements.
        Block m_gate;                        ///< Opens when the crossing job has grown the result.
        bool m_hasFailedToGrow = false;      ///< Set before the gate opens, and read after it.
    };

    /// Named "GlobalResult(path)". The hint, which may be null, becomes a child. The flag `isFirst` is kept for the
    /// kernel, which reads it with isFirst(). With `overwrite` the elements replace the target's, and otherwise
    /// they follow them.
    GlobalResult(Task* task, const Path& path, Value<std::uint64_t>* countHint, bool isFirst, bool overwrite);
    GlobalResult(const GlobalResult&) = delete;
    GlobalResult& operator=(const GlobalResult&) = delete;

    /// Safe on any thread.
    [[nodiscard]] Allocator* getActiveAllocator() const { return m_activeAllocator.load(std::memory_order_acquire); }

    [[nodiscard]] Task* getTask() const { return m_task; }
    [[nodiscard]] bool isFirst() const { return m_isFirst; }
    [[nodiscard]] bool overwrites() const { return m_overwrite; }

    /// What prepare() chose, raised by each overflow.
    [[nodiscard]] std::size_t getCapacity() const { return m_capacity; }

protected:
    ~GlobalResult() override;

    /// Grows the target by at least `overflow` elements, lists the buffers that it grew with their old storage, and
    /// calls retire(). It runs on the job that crossed the end, while the others wait or write their blocks.
    virtual void handleOverflow(std::size_t overflow, VectorPOD<OverflowBuffer>& buffers) = 0;

    /// A fifth more, and twice the overflow, in multiples of 64.
    [[nodiscard]] static std::size_t calculateIncreasedCapacity(std::size_t current, std::size_t overflow);

    /// Chooses the capacity of a run, from the target's element count and capacity.
    void chooseCapacity(std::size_t size, std::size_t capacity);

    /// After an overflow of that many elements.
    void growCapacity(std::size_t overflow);

    /// Keeps the capacity within the room that the target has, when it refused more.
    void limitCapacity(std::size_t room) { m_capacity = std::min(m_capacity, room); }

    /// Has the embedded allocator hand out [first, capacity) into these storages.
    void beginRun(std::size_t first, std::span<void* const> targets);

    /// For a run without a target: every job that asks for room is refused.
    void beginRunWithoutRoom();

    /// Makes a new allocator the active one, over the rest of the grown capacity and into these storages.
    void retire(std::span<void* const> targets);

    /// For commit(): the total, after the blocks of the retired allocators have been brought into the storage.
    [[nodiscard]] std::size_t endRun();

    [[nodiscard]] std::size_t getStartIndex() const { return m_startIndex; }

private:
    /// Frees the storage that the retired allocators handed out, after bringing their blocks over unless the run is
    /// dropped.
    void commitOverflows(bool keepBlocks);

    Task* m_task;
    Value<std::uint64_t>* m_countHint;
    Allocator m_embeddedAllocator{this, IndexRange()};
    std::atomic<Allocator*> m_activeAllocator = &m_embeddedAllocator;
    VectorPOD<Allocator*> m_retiredAllocators;
    std::size_t m_capacity = 0;
    std::size_t m_startIndex = 0;
    double m_average = 0;
    const bool m_isFirst;
    const bool m_overwrite;
};

/// A global result that fills the buffer of an array parameter of its kernel.
class VYR_EXPORT GlobalResultBuffer : public GlobalResult {
public:
    GlobalResultBuffer(Task* task, ArrayParameter* parameter, Value<std::uint64_t>* countHint, bool isFirst,
                       bool overwrite);

    [[nodiscard]] ArrayParameter* getParameter() const { return m_parameter.get(); }

    /// An Error when the parameter has no buffer on the CPU. The run then has no room, and the jobs that ask for some
    /// throw.
    void prepare();
    void commit();

protected:
    ~GlobalResultBuffer() override;

    void handleOverflow(std::size_t overflow, VectorPOD<OverflowBuffer>& buffers) override;

private:
    [[nodiscard]] vyrData::CpuBuffer* getCpuBuffer() const;
    [[nodiscard]] std::string describeMissingBuffer() const;

    const ref_ptr<ArrayParameter> m_parameter;
};

/// A global result that adds instances to an entity storage. The jobs write the columns that the kernel's array
/// parameters are bound to, which are the allocators' targets in the order of the parameters; the other columns get
/// default values at commit().
class VYR_EXPORT GlobalResultStorage : public GlobalResult {
public:
    /// The pointer becomes a child.
    GlobalResultStorage(Task* task, Pointer<vyrData::EntityStorage>* storage, Value<std::uint64_t>* countHint,
                        bool isFirst, bool overwrite);

    /// Null while the pointer has no storage.
    [[nodiscard]] vyrData::EntityStorage* getStorage() const;

    /// The kernel's parameters that write the storage: the allocators' targets. Found by the first prepare().
    [[nodiscard]] const VectorPOD<ArrayParameter*>& getLocatedParameters() const { return m_locatedParameters; }

    /// An Error without a storage. The run then has no room, and the jobs that ask for some throw.
    void prepare();
    void commit();

protected:
    ~GlobalResultStorage() override;

    void handleOverflow(std::size_t overflow, VectorPOD<OverflowBuffer>& buffers) override;

private:
    void locateTargets();

    /// The storages of the located parameters' CPU copies, as they are now.
    [[nodiscard]] const VectorPOD<void*>& currentTargets();

    const ref_ptr<Pointer<vyrData::EntityStorage>> m_storage;
    VectorPOD<ArrayParameter*> m_locatedParameters;
    VectorPOD<vyrData::CpuBuffer*> m_unboundBuffers;
    VectorPOD<void*> m_targets; ///< Kept for its memory.
};

} // namespace vyr
