#pragma once

#include <vyr/Export.h>

#include <cstdint>

namespace vyrStream {

/// What an object record holds. The numbers are part of the format.
enum StorageMode : std::int32_t {
    STORE_BY_VALUE = 4,     ///< The whole object.
    STORE_BY_REFERENCE = 8, ///< The id of an object that came earlier.
    STORE_NULL = 16,        ///< No object.
};

/// What writers and readers have in common. An archive is used by one thread at a time.
class VYR_EXPORT Archive {
public:
    Archive() = default;
    Archive(const Archive&) = default;
    Archive& operator=(const Archive&) = default;
    virtual ~Archive() = default;

    /// For a format that parts its attributes. Neither of the library's does.
    virtual void newAttribute() {}

    virtual void close() { m_isOpen = false; }
    [[nodiscard]] bool isOpen() const { return m_isOpen; }

    [[nodiscard]] bool getBinaryMode() const { return m_isBinary; }
    void setBinaryMode(bool isBinary) { m_isBinary = isBinary; }

protected:
    void open() { m_isOpen = true; }

private:
    bool m_isOpen = false;
    bool m_isBinary = true;
};

} // namespace vyrStream
