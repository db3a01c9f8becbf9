#pragma once

#include <vyrData/Buffer.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/format/AbstractFormat.h>

#include <cstddef>
#include <vector>

// What the tests of mirroring share, and what the two processes of one of them agree on.
namespace vyrNet::test::mirroring {

/// Each request is a number that the test sets on the value "step"; the peer carries it out, and answers by setting
/// the value to ACKNOWLEDGED + the request.
enum Request : int { FILL = 1, GROW = 2, SHRINK = 3, BOTH_WAYS = 4 };
constexpr int ACKNOWLEDGED = 1000;

/// Rows of the large buffers: 64 MiB of reals.
constexpr std::size_t HUGE_ROWS = (64u << 20) / sizeof(double);

/// Rows i * step.
inline std::vector<double> countingUp(std::size_t count, double step) {
    std::vector<double> rows(count);
    for (std::size_t i = 0; i < count; ++i)
        rows[i] = step * static_cast<double>(i);
    return rows;
}

/// Resizes the Buffer to the rows, and commits them on the CPU.
inline void write(vyrData::Buffer* buffer, const std::vector<double>& rows) {
    buffer->resize(rows.size(), true);
    vyrData::CpuBuffer* cpu = buffer->getCpuBuffer();
    cpu->update();
    vyrData::transform(cpu->ptr(), cpu->getFormat(), rows.data(), vyrData::getFormat("Real"), rows.size());
    cpu->commit();
}

/// The rows of the Buffer's CPU copy, as reals.
[[nodiscard]] inline std::vector<double> rowsOf(vyrData::Buffer* buffer) {
    vyrData::CpuBuffer* cpu = buffer->getCpuBuffer();
    cpu->update();
    std::vector<double> rows(cpu->size());
    vyrData::transform(rows.data(), vyrData::getFormat("Real"), cpu->ptr(), cpu->getFormat(), rows.size());
    return rows;
}

} // namespace vyrNet::test::mirroring
