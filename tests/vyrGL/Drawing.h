#pragma once

#include "GlContext.h"

#include <vyr/math/Vec.h>
#include <vyrData/Buffer.h>
#include <vyrGL/Kernel.h>

#include "support/TempFolder.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vyrGL::test {

/// Draws with kernels that it loads from kernel files, whose shaders lie in tests/vyrGL/drawing.
class DrawingTest : public GlTest {
protected:
    using Pixel = std::pair<int, int>;

    // Colours as the frame holds them, red in the lowest byte; alpha is left out.
    static constexpr std::uint32_t BLACK = 0x000000;
    static constexpr std::uint32_t WHITE = 0xFFFFFF;
    static constexpr std::uint32_t RED = 0x0000FF;
    static constexpr std::uint32_t GREEN = 0x00FF00;
    static constexpr std::uint32_t BLUE = 0xFF0000;
    static constexpr std::uint32_t YELLOW = 0x00FFFF;

    DrawingTest();

    /// A "Kernel" element of the device "OpenGL" with these attributes and children, which draws with the shaders
    /// drawing/<shaders>.vert and .frag, or with those at the absolute path.
    [[nodiscard]] static std::string kernelElement(const std::string& attributes, const std::string& shaders,
                                                   const std::string& children);

    /// The kernel of a kernel file with this text.
    vyr::ref_ptr<Kernel> load(const std::string& xml);

    /// A Buffer of these rows, committed on the CPU.
    template <typename T>
    static vyr::ref_ptr<vyrData::Buffer> column(const std::vector<T>& rows) {
        vyr::ref_ptr<vyrData::Buffer> buffer = new vyrData::Buffer("column", vyrData::getFormat<T>(), nullptr);
        write(*buffer, rows.data(), rows.size());
        return buffer;
    }

    /// Replaces the rows of a Buffer, which holds Ts, and commits them on the CPU.
    template <typename T>
    static void write(vyrData::Buffer& buffer, const std::vector<T>& rows) {
        write(buffer, rows.data(), rows.size());
    }

    /// Binds the kernel's array parameter of that name.
    static void bind(Kernel& kernel, const char* name, vyrData::Buffer* buffer);

    /// Where the centre of a pixel is on the screen, from -1 to 1, at the depth z.
    [[nodiscard]] static vyr::Vec3 centre(int x, int y, double z = 0);

    /// The same for the corner at the bottom left of a pixel, or at the top right of the one before.
    [[nodiscard]] static vyr::Vec3 corner(int x, int y);

    /// The colour of a pixel, without its alpha.
    [[nodiscard]] static std::uint32_t colour(int x, int y) { return pixel(x, y) & WHITE; }

    /// The pixels that are not black.
    [[nodiscard]] static std::set<Pixel> litPixels();

    vyr::test::TempFolder m_folder;

private:
    static void write(vyrData::Buffer& buffer, const void* rows, std::size_t count);
};

} // namespace vyrGL::test
