#include <vyr/Path.h>

#include <vyr/HashTable.h>
#include <vyr/Immortal.h>
#include <vyr/SpinLock.h>

#include <deque>
#include <mutex>
#include <ostream>
#include <string_view>
#include <utility>

namespace vyr {

/// One node for every path that has been parsed, and for each of its tails.
///
/// A node is found by its first name and its tail, and a tail's text is the end of a longer path's, so a path costs
/// time and memory in proportion to its length however many names it has.
class Path::Cache {
public:
    const Path& intern(std::string_view text) {
        const std::lock_guard guard(m_lock);
        const Path* node = nullptr;
        const char* keptText = nullptr;
        for (std::size_t end = text.size();;) {
            const std::size_t begin = text.substr(0, end).rfind('.') + 1;
            const Key key(std::string(text.substr(begin, end - begin)), node);
            if (const auto known = m_index.find(key); known != m_index.end()) {
                node = known->value;
            } else {
                if (!keptText)
                    keptText = m_texts.emplace_back(text).c_str();
                node = &m_nodes.emplace_back(Path(key.first, node, keptText + begin));
                m_index.insert(key, node);
            }
            if (begin == 0)
                return *node;
            end = begin - 1;
        }
    }

private:
    using Key = std::pair<Name, const Path*>;

    SpinLock m_lock;
    HashTable<Key, const Path*> m_index;
    std::deque<Path> m_nodes; ///< Deques, as they leave their elements where they are.
    std::deque<std::string> m_texts;
};

void Path::init(const char* text) {
    static Immortal<Cache> s_cache;
    std::string_view rest = text ? text : "";
    if (rest.starts_with('@'))
        rest.remove_prefix(1);
    if (!rest.empty())
        *this = s_cache->intern(rest);
}

Name Path::back() const {
    const Path* node = this;
    while (node->m_tail)
        node = node->m_tail;
    return node->m_head;
}

Path Path::base() const {
    const std::string_view text = m_text;
    return m_tail ? Path(std::string(text.substr(0, text.rfind('.')))) : Path();
}

Path Path::operator+(const char* text) const {
    return empty() ? Path(text) : Path(str() + '.' + text);
}

std::uint32_t Path::hash() const {
    std::uint32_t result = 0;
    for (const Path* node = empty() ? nullptr : this; node; node = node->m_tail)
        result = DefaultHashFunctions::combine(result, node->m_head.hash());
    return result;
}

std::ostream& operator<<(std::ostream& stream, const Path& path) {
    return stream << path.c_str();
}

} // namespace vyr
