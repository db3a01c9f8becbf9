#pragma once

#include <vyr/math/Vec.h>
#include <vyrData/Buffer.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/entity/ArrayAllocator.h>
#include <vyrData/entity/EntityStorage.h>

#include "support/Descriptions.h"

#include <string>

namespace vyrData::test {

/// The entity "Body", described in a file, and a storage of it whose CPU copies are all made.
class BodyTest : public vyr::test::DescriptionTest {
protected:
    static constexpr const char* NOBODY = "nobody, with a name too long to fit into the string itself";

    BodyTest() {
        describe("world.Body", R"xml(
            <Entity name="Body">
                <Attribute.Scalar name="mass" type="Real" value="1"/>
                <Attribute.Scalar name="position" type="Vec3"/>
                <Attribute.Scalar name="label" type="String" value="nobody, with a name too long to fit into the string itself"/>
                <Attribute.Vector name="contacts" type="UInt" format="32bit"/>
                <Attribute.Shared name="gravity" type="Real" value="9.81"/>
            </Entity>)xml",
                 "vyrEntity");
        m_body = getEntity(vyr::Path("world.Body"));
        m_mass = m_body->getAttribute("mass");
        m_position = m_body->getAttribute("position");
        m_label = m_body->getAttribute("label");
        m_contacts = m_body->getAttribute("contacts");
    }

    [[nodiscard]] vyr::ref_ptr<EntityStorage> makeStorage(std::size_t capacity = 64, bool withCpuBuffers = true) const {
        vyr::ref_ptr<EntityStorage> storage = new EntityStorage(m_body, capacity);
        if (withCpuBuffers)
            storage->createAllCpuBuffers();
        return storage;
    }

    /// The element of an instance's row in a column, up to date.
    template <typename T>
    static T& at(EntityStorage* storage, const Attribute* attribute, std::size_t id) {
        CpuBuffer* column = storage->getBuffer(attribute)->getCpuBuffer();
        column->update();
        return static_cast<T*>(column->ptr())[storage->idToIndex(id)];
    }

    /// Writes an instance's row in a column, and commits it.
    template <typename T>
    static void put(EntityStorage* storage, const Attribute* attribute, std::size_t id, const T& value) {
        at<T>(storage, attribute, id) = value;
        storage->getBuffer(attribute)->getCpuBuffer()->commit();
    }

    /// How a vector attribute's row looks to its user.
    using Contacts = vyrData::Vector<std::uint32_t, ArrayAllocator::Proxy>;

    EntityModel* m_body = nullptr;
    const Attribute* m_mass = nullptr;
    const Attribute* m_position = nullptr;
    const Attribute* m_label = nullptr;
    const Attribute* m_contacts = nullptr;
};

} // namespace vyrData::test
