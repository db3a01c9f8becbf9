/*
 * Lets parallel jobs append rows to a shared result whose final size is not known beforehand.
 * prepare() chooses a capacity, makes room in the target and starts a run on the embedded
 * allocator, from which jobs take blocks through an atomic cursor. The job that crosses the end
 * grows the target, puts a new allocator in place and throws, as do the jobs behind it, so that
 * they ask again. commit() then gathers the rows from the old blocks and sets the final size.
 * GlobalResultBuffer does this for one array, GlobalResultStorage for several columns of an entity
 * storage at once.
 */
#include <vyr/task/GlobalResult.h>

#include <vyr/Logger.h>
#include <vyr/device/CpuDevice.h>
#include <vyr/parameter/ArrayParameter.h>
#include <vyr/task/Task.h>
#include <vyrData/Buffer.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/entity/EntityStorage.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace vyr {

namespace {

constexpr double AVERAGE_WEIGHT = 0.85;
constexpr double GROWTH_FACTOR = 1.2;
constexpr double OVERFLOW_FACTOR = 2.0;
// Has to stay a power of two, because roundUp() uses it as a bit mask.
constexpr std::size_t CAPACITY_STEP = 64;

// Gives 64 for 64 and 128 for 65; 0 stays 0.
std::size_t roundUp(std::size_t count) {
    return (count + CAPACITY_STEP - 1) & ~(CAPACITY_STEP - 1);
}

/// Element operations for a format whose rows own something, and bytes for the others.
void copyRows(const vyrData::AbstractFormat* format, void* target, const void* source, std::size_t count) {
    if (format->isPlain())
        std::memcpy(target, source, count * format->getSize());
    else
        format->copyElements(target, source, count);
}

} // namespace

// Row indices have to fit into the 32 bits to which the cursor's start is cut.
GlobalResult::Allocator::Allocator(GlobalResult* owner, const IndexRange& range)
    : m_owner(owner), m_begin(range.begin()), m_end(range.end()), m_cursor(static_cast<std::uint32_t>(range.begin())) {}

// Lets through whoever still waits at the gate.
GlobalResult::Allocator::~Allocator() {
    m_gate.release();
}

void GlobalResult::Allocator::init(const IndexRange& range) {
    // Open still, when the last run could not grow.
    m_gate.reset();
    m_hasFailedToGrow = false;
    m_begin = range.begin();
    m_end.store(range.end(), std::memory_order_relaxed);
    m_cursor.store(static_cast<std::uint32_t>(range.begin()), std::memory_order_relaxed);
}

void GlobalResult::Allocator::setTargets(std::span<void* const> targets) {
    m_targets.clear(Container::KEEP_BUFFER);
    for (void* target : targets)
        m_targets.push_back(target);
}

IndexRange GlobalResult::Allocator::range() const {
    return {m_begin, m_end.load(std::memory_order_relaxed)};
}

// Null for an index without a target, which is the case for all of them after
// beginRunWithoutRoom().
void* GlobalResult::Allocator::getData(std::size_t target) const {
    return target < m_targets.size() ? m_targets[target] : nullptr;
}

// The blocks follow each other without a gap, so only one job can find the end inside its own: it grows the result.
// Those that come later lie wholly behind the end, wherever the crossing job has put it by then.
std::size_t GlobalResult::Allocator::allocate(std::size_t count) {
    // The addition reserves the block without a lock, even when it does not fit. With the end at
    // 100 and the cursor at 90, a job that asks for 20 gets first = 90 and crosses the end; the
    // next one gets 110 and lies behind it.
    const std::size_t first = m_cursor.fetch_add(static_cast<std::uint32_t>(count), std::memory_order_relaxed);
    const std::size_t end = m_end.load(std::memory_order_relaxed);
    if (first + count <= end)
        return first;
    // A block that starts exactly at the end does not belong here: its job is the one that has to
    // grow the result.
    if (first > end) {
        // Waits until the crossing job has either put the next allocator in place or failed. The
        // gate stays open afterwards, so latecomers pass straight through.
        m_gate.block();
        if (m_hasFailedToGrow)
            throw std::runtime_error(m_owner->getName().str() + ": Could not grow");
        throw GlobalResultOverflowException();
    }

    // From now on the allocator covers the blocks that it has handed out, and nothing more.
    m_end.store(first, std::memory_order_relaxed);
    // The end had to be lowered before this call, because retire() starts the next allocator
    // there. In the example above that is row 90, and the overflow passed on is 90 + 20 - 100 =
    // 10.
    try {
        m_owner->handleOverflow(first + count - end, m_overflowBuffers);
    } catch (...) {
        // Asking again would only find the same allocator.
        m_hasFailedToGrow = true;
        m_gate.release();
        throw;
    }
    // Until commit() is done with their old blocks, also when the target lets go of them meanwhile.
    for (const OverflowBuffer& overflow : m_overflowBuffers)
        overflow.buffer->reference();
    // Opened after the next allocator is active, so that those who waited find it when they ask
    // again.
    m_gate.release();
    throw GlobalResultOverflowException();
}

// A listener that throws stops neither the release of the other blocks nor the calls of the other listeners; the first
// exception comes out at the end.
void GlobalResult::Allocator::commitOverflows(std::size_t first) {
    // Copies the rows from first up to the end out of the old blocks, to the same position in the
    // buffers' present ones. When first is not below the end, nothing is copied and the old blocks
    // are just released.
    const std::size_t end = m_end.load(std::memory_order_relaxed);
    std::exception_ptr failure;
    for (const auto& [buffer, oldBlock] : m_overflowBuffers) {
        const vyrData::AbstractFormat* format = buffer->getFormat();
        if (oldBlock && first < end) {
            const std::size_t offset = first * format->getSize();
            copyRows(format, static_cast<std::byte*>(buffer->ptr()) + offset,
                     static_cast<const std::byte*>(oldBlock) + offset, end - first);
        }
        buffer->deleteOverflowBuffer(oldBlock);
        // Listeners are called after the copy, when the new block holds these rows.
        try {
            buffer->getReallocationEvent().trigger(buffer);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        // Gives back the reference that allocate() took.
        buffer->unreference();
    }
    m_overflowBuffers.clear(Container::KEEP_BUFFER);
    if (failure)
        std::rethrow_exception(failure);
}

GlobalResult::GlobalResult(Task* task, const Path& path, Value<std::uint64_t>* countHint, bool isFirst, bool overwrite)
    : Component("GlobalResult(" + path.str() + ")"), m_task(task), m_countHint(countHint), m_isFirst(isFirst),
      m_overwrite(overwrite) {
    if (countHint)
        addObject(countHint);
}

GlobalResult::~GlobalResult() {
    // An exception that left the destructor would end the program, so one from a listener goes to
    // the log.
    try {
        commitOverflows(false);
    } catch (const std::exception& failure) {
        Logger::instance()->getNotify()->errorWithoutThrow(std::string(failure.what()) + '\n');
    }
}

// Adds a fifth to the capacity and twice the rows that were missing. For a capacity of 100 and an
// overflow of 10 that is 120 + 20 = 140, rounded up to 192.
std::size_t GlobalResult::calculateIncreasedCapacity(std::size_t current, std::size_t overflow) {
    return roundUp(static_cast<std::size_t>(static_cast<double>(current) * GROWTH_FACTOR +
                                            static_cast<double>(overflow) * OVERFLOW_FACTOR));
}

// The average falls slowly when the hints get smaller but follows a larger hint at once, and it
// does not go below the present size. With an average of 1000, a hint of 400 and 200 rows it
// becomes 850 + 60 = 910, which is rounded up to 960; a larger existing capacity wins over that.
void GlobalResult::chooseCapacity(std::size_t size, std::size_t capacity) {
    const double hint = m_countHint && m_countHint->isValid() ? static_cast<double>(m_countHint->get()) : 0;
    m_average = std::max({m_average * AVERAGE_WEIGHT + hint * (1 - AVERAGE_WEIGHT), hint, static_cast<double>(size)});
    m_capacity = std::max(roundUp(static_cast<std::size_t>(m_average)), capacity);
}

void GlobalResult::growCapacity(std::size_t overflow) {
    m_capacity = calculateIncreasedCapacity(m_capacity, overflow);
}

void GlobalResult::beginRun(std::size_t first, std::span<void* const> targets) {
    // A run that failed has left its blocks where they were. They are dropped, and the rows from before it stay.
    if (!m_retiredAllocators.empty())
        commitOverflows(false);
    m_startIndex = first;
    // The maximum keeps the range from ending before it begins when the capacity is smaller than
    // the number of rows to keep.
    m_embeddedAllocator.init({first, std::max(first, m_capacity)});
    m_embeddedAllocator.setTargets(targets);
}

// With no room at all, the first job that asks for rows has to grow the result, and
// handleOverflow() throws there if the target is still missing.
void GlobalResult::beginRunWithoutRoom() {
    m_capacity = 0;
    beginRun(0, {});
}

// Called by the crossing job after the target has grown. The next allocator covers the rows from
// the lowered end of the old one up to the new capacity.
void GlobalResult::retire(std::span<void* const> targets) {
    Allocator* active = getActiveAllocator();
    auto* next = new Allocator(this, {active->m_end.load(std::memory_order_relaxed), m_capacity});
    // Has to come before the release store below, which publishes the targets to the other jobs
    // together with the pointer.
    next->setTargets(targets);
    m_retiredAllocators.push_back(active);
    m_activeAllocator.store(next, std::memory_order_release);
}

std::size_t GlobalResult::endRun() {
    // Read first, because commitOverflows() may delete the active allocator.
    const std::size_t total = getActiveAllocator()->getTotalNumElements();
    if (!m_retiredAllocators.empty())
        commitOverflows(true);
    return total;
}

// The first allocator also brings over the rows that were there before the run.
void GlobalResult::commitOverflows(bool keepBlocks) {
    std::exception_ptr failure;
    for (Allocator* allocator : m_retiredAllocators) {
        const bool isEmbedded = allocator == &m_embeddedAllocator;
        try {
            // Each allocator copies its own rows straight into the newest block, however often the
            // run has grown. If the first one ended at 90 and the second at 185, they bring rows 0
            // to 89 and 90 to 184. To drop the blocks, the end is passed as the first row, which
            // leaves nothing to copy.
            if (keepBlocks)
                allocator->commitOverflows(isEmbedded ? 0 : allocator->m_begin);
            else
                allocator->commitOverflows(allocator->range().end());
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        if (!isEmbedded)
            delete allocator;
    }
    // The active allocator has no old blocks, as its rows are in the present storage already.
    if (Allocator* active = getActiveAllocator(); active != &m_embeddedAllocator)
        delete active;
    // Back to the state before a run: the embedded allocator is active and its gate is closed.
    // This happens before a listener's exception goes on to the caller.
    m_retiredAllocators.clear(Container::KEEP_BUFFER);
    m_activeAllocator.store(&m_embeddedAllocator, std::memory_order_release);
    m_embeddedAllocator.m_gate.reset();
    if (failure)
        std::rethrow_exception(failure);
}

GlobalResultBuffer::GlobalResultBuffer(Task* task, ArrayParameter* parameter, Value<std::uint64_t>* countHint,
                                       bool isFirst, bool overwrite)
    : GlobalResult(task, parameter->getBindPath(), countHint, isFirst, overwrite), m_parameter(parameter) {}

GlobalResultBuffer::~GlobalResultBuffer() = default;

// Null when the parameter has no device buffer or when that is not a CpuBuffer.
vyrData::CpuBuffer* GlobalResultBuffer::getCpuBuffer() const {
    return dynamic_cast<vyrData::CpuBuffer*>(m_parameter->getDeviceBuffer());
}

std::string GlobalResultBuffer::describeMissingBuffer() const {
    return getName().str() + ": the parameter '" + m_parameter->getName().str() + "' has no buffer on the CPU";
}

void GlobalResultBuffer::prepare() {
    vyrData::Buffer* buffer = m_parameter->getBuffer();
    if (!buffer || !getCpuBuffer()) {
        VYR_ERROR() << describeMissingBuffer();
        return beginRunWithoutRoom();
    }
    chooseCapacity(buffer->size(), buffer->capacity());
    // A run that appends starts behind the existing rows, at 30 if there are 30; one that
    // overwrites starts at 0.
    const std::size_t first = overwrites() ? 0 : buffer->size();
    Device* device = getTask() && getTask()->getDevice() ? getTask()->getDevice() : CpuDevice::instance();
    buffer->presize(getCapacity(), first, device);
    // A hint beyond what the buffer can hold is refused, and while errors do not throw the run has the room there is.
    if (buffer->capacity() < getCapacity()) {
        limitCapacity(buffer->capacity());
        buffer->presize(getCapacity(), first, device);
    }
    if (m_parameter->isValid())
        m_parameter->synchronizeArray();
    // The pointer is taken last, because making room can move the storage.
    beginRun(first, std::array{getCpuBuffer()->ptr()});
}

void GlobalResultBuffer::handleOverflow(std::size_t overflow, VectorPOD<OverflowBuffer>& buffers) {
    vyrData::CpuBuffer* cpu = getCpuBuffer();
    if (!cpu)
        throw std::runtime_error(describeMissingBuffer());
    // The reallocation and retire() below both use the new capacity, so it has to be set first.
    growCapacity(overflow);
    // The jobs are writing this run's rows into the old storage, so only the earlier ones may be read now.
    cpu->resize(std::min(cpu->size(), getStartIndex()), false);
    // From here on ptr() is the new block. The old one is kept in the list, since other jobs may
    // still be writing to it, and is released when the run is committed or dropped.
    buffers.push_back({cpu, cpu->kernelOverflowReallocation(getCapacity())});
    retire(std::array{cpu->ptr()});
}

void GlobalResultBuffer::commit() {
    // Brings the rows together in the present block, so it has to come before the size is set.
    const std::size_t total = endRun();
    if (vyrData::Buffer* buffer = m_parameter->getBuffer()) {
        buffer->reserve(getCapacity());
        buffer->resize(total, true);
    }
}

GlobalResultStorage::GlobalResultStorage(Task* task, Pointer<vyrData::EntityStorage>* storage,
                                         Value<std::uint64_t>* countHint, bool isFirst, bool overwrite)
    : GlobalResult(task, storage->getBindPath(), countHint, isFirst, overwrite), m_storage(storage) {
    addObject(storage);
}

GlobalResultStorage::~GlobalResultStorage() = default;

vyrData::EntityStorage* GlobalResultStorage::getStorage() const {
    return m_storage->get();
}

void GlobalResultStorage::prepare() {
    vyrData::EntityStorage* storage = getStorage();
    if (!storage) {
        VYR_ERROR() << getName() << ": there is no storage";
        return beginRunWithoutRoom();
    }
    chooseCapacity(storage->size(), storage->capacity());
    const std::size_t first = overwrites() ? 0 : storage->size();
    // Searched for until at least one is found; later runs reuse the list.
    if (m_locatedParameters.empty())
        locateTargets();
    Device* device = getTask() && getTask()->getDevice() ? getTask()->getDevice() : CpuDevice::instance();
    // When the storage grants less than was asked for, the run goes on with the room there is.
    if (const std::size_t room = storage->presize(getCapacity(), first, device); room < getCapacity()) {
        limitCapacity(room);
        storage->presize(getCapacity(), first, device);
    }
    for (ArrayParameter* parameter : m_locatedParameters) {
        if (parameter->isValid())
            parameter->synchronizeArray();
    }
    // The pointers are collected here and not in locateTargets(), as they can change from run to
    // run.
    beginRun(first, currentTargets());
}

void GlobalResultStorage::locateTargets() {
    vyrData::EntityStorage* storage = getStorage();
    // Selects the task's valid array parameters whose buffers belong to this storage.
    for (Parameter* parameter : getTask()->getParameters()) {
        auto* array = dynamic_cast<ArrayParameter*>(parameter);
        if (array && array->isValid() && array->getBuffer()->getStorage() == storage)
            m_locatedParameters.push_back(array);
    }
    // The other columns are remembered for commit(), which has to fill in their new rows. A column
    // with a located parameter is left out here, whether the task reads or writes it.
    m_unboundBuffers.clear(Container::KEEP_BUFFER);
    for (const auto& [attribute, buffer] : storage->getBuffers()) {
        const auto writes = [&target = buffer](const ArrayParameter* parameter) {
            return parameter->getBuffer() == target;
        };
        if (std::none_of(m_locatedParameters.begin(), m_locatedParameters.end(), writes))
            m_unboundBuffers.push_back(buffer->getCpuBuffer());
    }
}

// The order is that of m_locatedParameters, so a target keeps its index when the storage grows.
// The next call overwrites the list; setTargets() copies the pointers out of it.
const VectorPOD<void*>& GlobalResultStorage::currentTargets() {
    m_targets.clear(Container::KEEP_BUFFER);
    for (ArrayParameter* parameter : m_locatedParameters)
        m_targets.push_back(parameter->getBuffer()->getCpuBuffer()->ptr());
    return m_targets;
}

void GlobalResultStorage::handleOverflow(std::size_t overflow, VectorPOD<OverflowBuffer>& buffers) {
    if (!getStorage())
        throw std::runtime_error(getName().str() + ": there is no storage");
    growCapacity(overflow);
    // The columns grow to the same capacity together, because one row index has to be valid in
    // each of them.
    for (ArrayParameter* parameter : m_locatedParameters) {
        vyrData::CpuBuffer* cpu = parameter->getBuffer()->getCpuBuffer();
        cpu->resize(std::min(cpu->size(), getStartIndex()), false);
        buffers.push_back({cpu, cpu->kernelOverflowReallocation(getCapacity())});
    }
    // Comes after the loop, so that the next allocator gets the new block of each column.
    retire(currentTargets());
}

// The instances that the run has added have default values in the columns that it did not write.
void GlobalResultStorage::commit() {
    const std::size_t total = endRun();
    vyrData::EntityStorage* storage = getStorage();
    if (!storage)
        return;
    storage->reserve(getCapacity());
    storage->resize(total, true);
    // Without new rows there is nothing to fill in.
    if (!storage->hasCreatedCpuBuffers() || total <= getStartIndex())
        return;
    // With 30 rows before the run and 50 after it, this initializes rows 30 to 49.
    for (vyrData::CpuBuffer* buffer : m_unboundBuffers)
        buffer->initialize({getStartIndex(), total});
}

} // namespace vyr
