/*
 * Builds and loads kernel files, fills and binds the rows that they draw, and converts between
 * pixels and screen positions, so that tests can compare a drawing pixel by pixel.
 */
#include "Drawing.h"

#include <vyr/Init.h>
#include <vyr/parameter/ArrayParameter.h>

#include <cstring>

namespace vyrGL::test {

DrawingTest::DrawingTest() {
    vyrCore::init();
}

std::string DrawingTest::kernelElement(const std::string& attributes, const std::string& shaders,
                                       const std::string& children) {
    const std::string source = shaders.starts_with('/') ? shaders : VYR_TEST_DRAWING "/" + shaders;
    return "<Kernel name='draw' device='OpenGL' sourcePath='" + source + "' " + attributes + ">\n" + children +
           "\n</Kernel>";
}

vyr::ref_ptr<Kernel> DrawingTest::load(const std::string& xml) {
    // Shared by all tests of the process, so no file name is used twice.
    static int s_count = 0;
    const std::string file = m_folder.write("Kernel" + std::to_string(++s_count) + ".vyrKernel", xml);
    vyr::ref_ptr<vyr::Object> object = vyr::Object::load(file, nullptr, "Kernel");
    // Gives null when the loaded object is no vyrGL kernel.
    return dynamic_cast<Kernel*>(object.get());
}

void DrawingTest::write(vyrData::Buffer& buffer, const void* rows, std::size_t count) {
    buffer.resize(count, false);
    // An empty vector may give a null pointer, which memcpy does not accept even for zero bytes.
    if (count == 0)
        return;
    vyrData::CpuBuffer* copy = buffer.getCpuBuffer();
    copy->update();
    std::memcpy(copy->ptr(), rows, count * buffer.getFormat()->getSize());
    copy->commit();
}

void DrawingTest::bind(Kernel& kernel, const char* name, vyrData::Buffer* buffer) {
    vyr::ArrayParameter* parameter = kernel.getArrayParameter(name);
    ASSERT_NE(parameter, nullptr) << name;
    parameter->bind(buffer);
}

vyr::Vec3 DrawingTest::centre(int x, int y, double z) {
    // A pixel is 2 / SIZE wide and its centre lies half of that further in. If SIZE were 100,
    // pixel 0 would be at 1 / 100 - 1 = -0.99.
    return {(2 * x + 1.0) / SIZE - 1, (2 * y + 1.0) / SIZE - 1, z};
}

vyr::Vec3 DrawingTest::corner(int x, int y) {
    return {2.0 * x / SIZE - 1, 2.0 * y / SIZE - 1, 0};
}

std::set<DrawingTest::Pixel> DrawingTest::litPixels() {
    // Pixels lie row after row, so (x, y) is at y * SIZE + x. Masking with WHITE drops the alpha,
    // which would otherwise make black pixels count as lit.
    const std::vector<std::uint32_t> pixels = readPixels();
    std::set<Pixel> lit;
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x)
            if (pixels[static_cast<std::size_t>(y * SIZE + x)] & WHITE)
                lit.emplace(x, y);
    return lit;
}

} // namespace vyrGL::test
