#pragma once

#include <vyr/Vector.h>
#include <vyr/VyrString.h>

#include <cstdint>

namespace vyrIO {

/// Remembers a file's size and modification time, to the second, so as to tell later whether it has changed.
class VYR_EXPORT FileState {
public:
    FileState() = default;
    explicit FileState(const vyr::VyrString& path);

    /// Takes a new snapshot. Mind the result: true means that the file could not be found.
    bool reset();

    /// A file that is missing counts as changed, every time.
    [[nodiscard]] bool hasChanged() const;

    bool operator==(const FileState&) const = default;

private:
    vyr::VyrString m_path;
    bool m_hasFailed = false;
    std::int64_t m_modificationTime = 0;
    std::uint64_t m_size = 0;
};

/// Watches many files at once.
class VYR_EXPORT FileStateVector : public vyr::Vector<FileState> {
public:
    using Vector::push_back;
    using Vector::Vector;

    void push_back(const vyr::VyrString& path) { push_back(FileState(path)); }

    /// Whether any of them has.
    [[nodiscard]] bool hasChanged() const;
};

} // namespace vyrIO
