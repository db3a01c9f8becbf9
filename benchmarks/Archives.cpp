// 100,000 small objects written to a binary archive and read back through pointers to their base class, beside
// cereal's binary archive of shared pointers to a polymorphic base.
#include <vyrStream/InputArchive.h>
#include <vyrStream/OutputArchive.h>
#include <vyrStream/Storage.h>

#include "support/Bench.h"

#include <cereal/archives/binary.hpp>
#include <cereal/types/memory.hpp>
#include <cereal/types/polymorphic.hpp>
#include <cereal/types/vector.hpp>

#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

namespace vyr::bench {

/// What each object holds, the same on both sides.
struct Fields {
    std::uint32_t id = 0;
    double mass = 0;
    double x = 0, y = 0, z = 0;

    // Both sides build their objects from this and check them against it again, so the expected
    // values need no second copy. Index 4 gives id 4, mass 1.5, x 4, y -4 and z 2. Halves and
    // eighths of such small integers are exact in a double.
    static Fields of(std::uint32_t i) {
        const double d = i;
        return {i, 1 + d / 8, d, -d, d * 0.5};
    }

    // Compares member by member and without a tolerance, so an archive that rounded a double would
    // fail the check.
    bool operator==(const Fields&) const = default;
};

/// Ours: derived from the library's base of all that archives hold.
class Body : public vyrStream::Serializable {
public:
    Body() = default;
    explicit Body(const Fields& fields) : m_fields(fields) {}

    [[nodiscard]] vyrStream::StorageAgent* getStorageAgent() const override { return &s_storage; }

    void store(vyrStream::OutputArchive& archive) const override {
        archive << vyrStream::out("id", m_fields.id) << vyrStream::out("mass", m_fields.mass)
                << vyrStream::out("x", m_fields.x) << vyrStream::out("y", m_fields.y)
                << vyrStream::out("z", m_fields.z);
    }

    // Reads the same five names in the same order as store() writes them. A field added to one
    // must be added to the other at the same place.
    void restore(vyrStream::InputArchive& archive) override {
        archive >> vyrStream::in("id", m_fields.id) >> vyrStream::in("mass", m_fields.mass) >>
            vyrStream::in("x", m_fields.x) >> vyrStream::in("y", m_fields.y) >> vyrStream::in("z", m_fields.z);
    }

    [[nodiscard]] const Fields& fields() const { return m_fields; }

private:
    // One agent serves the whole class: getStorageAgent() hands out its address, so callers must
    // not delete it. Being inline, it needs no definition outside the class.
    static inline vyrStream::Storage<Body> s_storage{"bench::Body"};
    Fields m_fields;
};

/// The rival's: a polymorphic base, and one class of it.
struct Shape {
    // The virtual members make Shape polymorphic, which cereal needs to find the real class behind
    // a pointer to the base.
    virtual ~Shape() = default;
    [[nodiscard]] virtual const Fields& fields() const = 0;
};

struct Ball : Shape {
    // cereal default-constructs the object when it loads a pointer, and then fills it through
    // serialize().
    Ball() = default;
    explicit Ball(const Fields& f) : values(f) {}
    [[nodiscard]] const Fields& fields() const override { return values; }

    // cereal calls this one template for writing and for reading alike, so the order of the fields
    // cannot differ between the two.
    template <typename Archive>
    void serialize(Archive& archive) {
        archive(values.id, values.mass, values.x, values.y, values.z);
    }

    Fields values;
};

} // namespace vyr::bench

// Both macros stand at global scope with full names, and after the include of the binary archive,
// because cereal binds a registered type to the archives known at that point. The relation is
// stated by hand since serialize() never mentions the base; without it cereal could not cast
// between Shape and Ball.
CEREAL_REGISTER_TYPE(vyr::bench::Ball)
CEREAL_REGISTER_POLYMORPHIC_RELATION(vyr::bench::Shape, vyr::bench::Ball)

namespace vyr::bench {
namespace {

const std::uint32_t COUNT = static_cast<std::uint32_t>(size(100'000, 1'000));

template <typename Objects>
bool holdsTheFields(const Objects& objects) {
    // The size is compared first, so that the loop cannot index past the end of a short result.
    if (objects.size() != COUNT)
        return false;
    // Works for both kinds of smart pointer. A null pointer fails before it is followed, and
    // object i must sit at place i, so a changed order fails too.
    for (std::uint32_t i = 0; i < COUNT; ++i)
        if (!objects[i] || objects[i]->fields() != Fields::of(i))
            return false;
    return true;
}

void archiveOurs(benchmark::State& state) {
    std::vector<std::unique_ptr<Body>> originals;
    for (std::uint32_t i = 0; i < COUNT; ++i)
        originals.push_back(std::make_unique<Body>(Fields::of(i)));
    for (auto _ : state) {
        // A new stream for each round, so that reading starts at the first byte of what this round
        // wrote.
        std::stringstream stream;
        {
            vyrStream::OutputArchive archive(stream);
            archive.open("bench", 1, 0, 0, 0);
            for (const auto& body : originals)
                archive.writeObjectByRef(body.get());
            archive.close();
        }
        std::vector<std::unique_ptr<Body>> restored;
        restored.reserve(COUNT);
        vyrStream::InputArchive archive(stream);
        archive.open();
        // The cast yields null for an object of another class, which holdsTheFields() then
        // reports. The unique_ptr takes ownership of what was read.
        for (std::uint32_t i = 0; i < COUNT; ++i)
            restored.emplace_back(dynamic_cast<Body*>(archive.readObjectByRef()));
        archive.setFinished();
        if (!holdsTheFields(restored))
            return fail(state, "the objects did not come back");
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}

void archiveRival(benchmark::State& state) {
    std::vector<std::shared_ptr<Shape>> originals;
    for (std::uint32_t i = 0; i < COUNT; ++i)
        originals.push_back(std::make_shared<Ball>(Fields::of(i)));
    for (auto _ : state) {
        std::stringstream stream;
        {
            // The scope destroys the archive before the stream is read, since cereal guarantees
            // complete output only after that.
            cereal::BinaryOutputArchive archive(stream);
            archive(originals);
        }
        std::vector<std::shared_ptr<Shape>> restored;
        {
            cereal::BinaryInputArchive archive(stream);
            archive(restored);
        }
        if (!holdsTheFields(restored))
            return fail(state, "the objects did not come back");
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}

const Comparison s_archive("archive", archiveOurs, archiveRival);

} // namespace
} // namespace vyr::bench
