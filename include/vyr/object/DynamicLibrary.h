#pragma once

#include <vyrIO/FilePathContainer.h>

namespace vyr {

/// Keeps a shared library loaded for as long as it is referenced.
class VYR_EXPORT DynamicLibrary : public Referenced {
public:
    /// Searches the list for "dir/name", and then for "dir/folder/name". What neither finds is left to the system's own
    /// search. Null, with a Warning, when the library cannot be loaded.
    [[nodiscard]] static DynamicLibrary* loadLibrary(const VyrString& name, const vyrIO::FilePathContainer& paths,
                                                     const VyrString& folder = "");

    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    /// The address of an exported symbol, or null.
    [[nodiscard]] void* getProcAddress(const VyrString& symbol) const;

    /// As it was given to loadLibrary().
    [[nodiscard]] const VyrString& getName() const { return m_name; }

    /// Empty, as loadLibrary() does not set it.
    [[nodiscard]] const VyrString& getFullName() const { return m_fullName; }

protected:
    DynamicLibrary() = default;
    DynamicLibrary(const VyrString& name, void* handle) : m_handle(handle), m_name(name) {}
    ~DynamicLibrary() override;

    /// Loads without a search of its own. Null on failure.
    [[nodiscard]] static void* getLibraryHandle(const VyrString& name);

private:
    void* m_handle = nullptr;
    VyrString m_name;
    VyrString m_fullName;
};

} // namespace vyr
