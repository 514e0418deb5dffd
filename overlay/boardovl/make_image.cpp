// Writes BOARDOVL.OVL: boardovl_image FILE.
#include <cstdio>
#include <vector>

#include "overlay/boardovl/image.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: boardovl_image FILE\n");
        return 2;
    }
    std::vector<uint8_t> image = boardovl::image_bytes();
    // Binary mode keeps each LF a single byte, as image_size() counts it.
    std::FILE* f = std::fopen(argv[1], "wb");
    // The close is checked too, since buffered bytes may fail only when they are flushed.
    if (!f || std::fwrite(image.data(), 1, image.size(), f) != image.size() || std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
