#pragma once

#include <vyr/Referenced.h>
#include <vyr/ref_ptr.h>
#include <vyrStream/InputArchive.h>
#include <vyrStream/OutputArchive.h>
#include <vyrStream/Storage.h>

#include <string>
#include <vector>

// Serializable classes as an application writes them, which between them take every kind of value and record that the
// archives know. Their restore() keeps to what InputArchive asks of it, so that what goes wrong is the archive's.
namespace vyr::fuzz {

/// One value of each kind, in sections, and a section of attributes.
struct Sample : vyrStream::Serializable {
    [[nodiscard]] vyrStream::StorageAgent* getStorageAgent() const override { return &s_storage; }
    void store(vyrStream::OutputArchive& archive) const override;
    void restore(vyrStream::InputArchive& archive) override;

    static vyrStream::Storage<Sample> s_storage;

    /// Hands every field with its name to one direction of an archive.
    template <typename Self, typename Direction>
    static void fields(Self& self, Direction direction);

    bool flag = true;
    char letter = 'v';
    signed char small = -3;
    unsigned char byte = 200;
    short shortNumber = -1234;
    unsigned short unsignedShort = 54321;
    int number = -7;
    unsigned int unsignedNumber = 4000000000u;
    std::int64_t wide = -(std::int64_t(1) << 40);
    std::uint64_t unsignedWide = std::uint64_t(1) << 63;
    float single = 0.25f;
    double real = -1.0 / 3.0;
    std::string text = "a text";
    VyrString vyrText = "<&>";
    Name name = "mass";
    Vec2 plane{1.0, 2.0};
    Vec2f planeSingle{3.0f, 4.0f};
    Range<double> range{-1.0, 1.0};
    Vec3 point{1.0, 2.0, 3.0};
    Vec3f pointSingle{4.0f, 5.0f, 6.0f};
    Quat rotation{0.0, 0.0, 0.0, 1.0};
    SPDMatrix3x3 inertia;
    Matrix3x3 turn;
    Matrix3x3f turnSingle;
    AffineMatrix4x4 pose;
    AffineMatrix4x4f poseSingle;

    // Attributes.
    signed char level = -1;
    unsigned char mask = 0x81;
    int count = 3;
    unsigned int id = 17;
    std::uint64_t stamp = 123456789012345ull;
    unsigned short port = 3333;
    char mark = 'x';
    std::string label = "label";
    bool visible = false;
    float weight = 1.5f;
    double ratio = 0.1;
};

/// A number and a link to another object, which it does not own.
struct Link : vyrStream::Serializable {
    [[nodiscard]] vyrStream::StorageAgent* getStorageAgent() const override { return &s_storage; }
    void store(vyrStream::OutputArchive& archive) const override;
    void restore(vyrStream::InputArchive& archive) override;

    static vyrStream::Storage<Link> s_storage;

    int value = 0;
    Serializable* next = nullptr;
};

/// A counted object that holds a sample by value, counted children, and links that it does not own.
struct Holder : Referenced, Link {
    [[nodiscard]] vyrStream::StorageAgent* getStorageAgent() const override { return &s_storage; }
    void store(vyrStream::OutputArchive& archive) const override;
    void restore(vyrStream::InputArchive& archive) override;

    static vyrStream::Storage<Holder> s_storage;

    Sample member;
    std::vector<ref_ptr<Holder>> children;
    std::vector<Serializable*> links;
    bool isComplete = false;
};

} // namespace vyr::fuzz
