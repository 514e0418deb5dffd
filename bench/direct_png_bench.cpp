// The 1024 x 768 direct-access picture (256 blocks, block n in colour n) scanned out and written as
// PNG, timed over ROUNDS rounds; the frame is also written once as PPM for other encoders.
// Usage: direct_png_bench OUT_DIR [ROUNDS]; prints the mean milliseconds of one round.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/screen/png_writer.hpp"
#include "platform/screen/scanout.hpp"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

void fill(std::vector<uint8_t>& fb, int x1, int y1, int x2, int y2, uint8_t colour) {
    for (int y = y1; y <= y2 && y < kHeight; ++y)
        for (int x = x1; x <= x2 && x < kWidth; ++x) fb[size_t(y) * kWidth + size_t(x)] = colour;
}

// 16 rows of 16 blocks 60 x 45 every 64 x 48 pixels: a white ring, a black one, colour n inside.
std::vector<uint8_t> direct_access_picture() {
    std::vector<uint8_t> fb(size_t(1) << 20, 0);
    for (int n = 0; n < 256; ++n) {
        const int left = (n % 16) * 64, top = (n / 16) * 48, right = left + 60, bottom = top + 45;
        fill(fb, left, top, right, bottom, 0x0F);
        fill(fb, left + 2, top + 2, right - 2, bottom - 2, 0x00);
        fill(fb, left + 5, top + 5, right - 5, bottom - 5, uint8_t(n));
    }
    return fb;
}

void write_ppm(const std::filesystem::path& path, const pcsim::screen::Image& image) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.rgb.data()), std::streamsize(image.rgb.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: direct_png_bench OUT_DIR [ROUNDS]\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
    const std::vector<uint8_t> fb = direct_access_picture();
    std::array<uint8_t, 768> dac{};
    for (int n = 0; n < 256; ++n) {
        dac[size_t(n) * 3] = uint8_t((n & 7) * 9);
        dac[size_t(n) * 3 + 1] = uint8_t(((n >> 3) & 7) * 9);
        dac[size_t(n) * 3 + 2] = uint8_t((n >> 6) * 21);
    }
    // The registers of the direct display's mode 13h; the board's frame buffer is what shows.
    std::array<uint8_t, 5> seq{0x03, 0x01, 0x0F, 0x00, 0x0E};
    std::array<uint8_t, 25> crtc{};
    std::array<uint8_t, 9> gc{0, 0, 0, 0, 0, 0x40, 0x05, 0x0F, 0xFF};
    std::array<uint8_t, 21> attr{};
    for (int i = 0; i < 16; ++i) attr[size_t(i)] = uint8_t(i);
    attr[0x10] = 0x41;
    attr[0x12] = 0x0F;
    std::vector<uint8_t> plane(65536, 0);
    pcsim::screen::VgaPicture p{
        seq.data(), crtc.data(), gc.data(), attr.data(),
        0x20,       dac.data(),  0xFF,      {plane.data(), plane.data(), plane.data(), plane.data()},
        65536,      fb.data(),   true,      false};
    const auto first = pcsim::screen::scan_out(p);
    if (first.width != kWidth || first.height != kHeight) {
        std::fprintf(stderr, "scan-out gave %d x %d\n", first.width, first.height);
        return 1;
    }
    write_ppm(dir / "frame.ppm", pcsim::screen::frame_image(first));
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        pcsim::screen::write_png(dir / "frame.png", pcsim::screen::frame_image(pcsim::screen::scan_out(p)));
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count() / rounds);
    return 0;
}
