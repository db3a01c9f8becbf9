/*
 * Interns strings, so that equal names share one stored copy. init() searches a process-wide set
 * under s_cacheLock and adds the text if it is not there yet. A singleton registered during static
 * initialisation frees the stored texts in the teardown.
 */
#include <vyr/Name.h>

#include <vyr/Fatal.h>
#include <vyr/HashSet.h>
#include <vyr/Immortal.h>
#include <vyr/Singleton.h>
#include <vyr/SpinLock.h>

#include <limits>
#include <mutex>
#include <ostream>

namespace vyr {

namespace {

constinit SpinLock s_cacheLock;

HashSet<const char*>& cache() {
    static Immortal<HashSet<const char*>> s_cache;
    return *s_cache;
}

} // namespace

/// Frees the shared texts. Every other singleton may hold names, so this one goes last.
class Name::NameCacheCleanUp : public Singleton {
public:
    NameCacheCleanUp() : Singleton(ORDER) {}

    void shutdown() override {
        const std::lock_guard guard(s_cacheLock);
        for (const char* text : cache())
            deallocateSharedString(text);
        // Cleared under the same lock as the deletions, so init() cannot find a text that has been
        // freed.
        cache().clear(Container::RELEASE_BUFFER);
    }

    [[nodiscard]] std::string getClassName() const override { return classNameOf(__PRETTY_FUNCTION__); }

private:
    // Being below SingletonManager's limit of 10000 puts it in the list that goes down after the
    // early one.
    static constexpr int ORDER = 9980;
};

namespace {

[[maybe_unused]] const Singleton* const s_cleanUp = new Name::NameCacheCleanUp;

} // namespace

constinit const char Name::s_emptyString[] = {};

const char* Name::allocateSharedString(const char* text) {
    const std::size_t size = std::strlen(text);
    VYR_ASSERT(size <= std::numeric_limits<Length>::max());
    const auto length = static_cast<Length>(size);

    // The length comes first, then the text with its terminator. The result points at the text, so
    // it works as a C string, and deallocateSharedString() steps back by sizeof(Length) to reach
    // the start of the allocation.
    char* record = new char[sizeof(Length) + size + 1];
    std::memcpy(record, &length, sizeof(Length));
    std::memcpy(record + sizeof(Length), text, size + 1);
    return record + sizeof(Length);
}

void Name::deallocateSharedString(const char* text) {
    delete[](text - sizeof(Length));
}

void Name::init(const char* text) {
    // Null and empty texts take no entry in the cache and leave m_text as it was.
    if (!text || *text == '\0')
        return;
    const std::lock_guard guard(s_cacheLock);
    HashSet<const char*>& texts = cache();
    const auto known = texts.find(text);
    m_text = known != texts.end() ? *known : *texts.insert(allocateSharedString(text));
}

std::ostream& operator<<(std::ostream& stream, const Name& name) {
    return stream << name.c_str();
}

} // namespace vyr
