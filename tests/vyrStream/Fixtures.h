#pragma once

#include <vyr/ref_ptr.h>
#include <vyrStream/Storage.h>
#include <vyrStream/XMLInputArchive.h>
#include <vyrStream/XMLOutputArchive.h>

#include <gmock/gmock.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>

namespace vyrStream::test {

/// A number and a pointer to another node, which it does not own.
struct Node : Serializable {
    explicit Node(int number = 0, Node* following = nullptr) : value(number), next(following) { ++s_numAlive; }
    Node(const Node& other) : Serializable(other), value(other.value), next(other.next) { ++s_numAlive; }
    Node& operator=(const Node&) = default;
    ~Node() override { --s_numAlive; }

    [[nodiscard]] StorageAgent* getStorageAgent() const override { return &s_storage; }

    void store(OutputArchive& archive) const override {
        archive << out("value", value);
        archive.writeObjectByRef(next);
    }

    void restore(InputArchive& archive) override {
        archive >> in("value", value);
        next = dynamic_cast<Node*>(archive.readObjectByRef());
    }

    static inline Storage<Node> s_storage{"t::Node"};
    static inline int s_numAlive = 0;

    int value;
    Node* next;
};

/// A counted node that also holds a counted child, a node by value and a text.
struct Group : vyr::Referenced, Node {
    [[nodiscard]] StorageAgent* getStorageAgent() const override { return &s_storage; }

    void store(OutputArchive& archive) const override {
        archive << out("label", label);
        archive.write(member, STORE_BY_VALUE);
        archive.write(child.get(), STORE_BY_REFERENCE);
        Node::store(archive);
    }

    void restore(InputArchive& archive) override {
        archive >> in("label", label);
        archive.readVal(member, STORE_BY_VALUE);

        // A group that held itself, or one that holds it, would never be released.
        auto* group = dynamic_cast<Group*>(archive.readObjectByRef());
        child = group && group->isComplete ? group : nullptr;
        Node::restore(archive);
        isComplete = true;
    }

    static inline Storage<Group> s_storage{"t::Group"};

    std::string label;
    Node member;
    vyr::ref_ptr<Group> child;
    bool isComplete = false;
};

using Writing = std::function<void(OutputArchive&)>;
using Reading = std::function<void(InputArchive&)>;

/// An archive, with the header of "app" 2.0.1.3.
template <typename Writer>
std::string written(const std::function<void(Writer&)>& write) {
    std::ostringstream stream;
    Writer archive(stream);
    archive.open("app", 2, 0, 1, 3);
    write(archive);
    archive.close();
    return std::move(stream).str();
}

/// Reads an archive, and abandons it unless `read` finishes it.
template <typename Reader>
void readFrom(const std::string& content, const std::function<void(Reader&)>& read) {
    std::istringstream stream(content);
    Reader archive(stream);
    archive.open();
    read(archive);
}

/// The text of the ArchiveException that the action throws.
inline std::string refusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const ArchiveException& exception) {
        return exception.what();
    }
    return "(not refused)";
}

inline Node* readNode(InputArchive& archive) {
    return dynamic_cast<Node*>(archive.readObjectByRef());
}

} // namespace vyrStream::test
