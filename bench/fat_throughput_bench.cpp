// Sequential write and read of a file on a FAT16 hard-disk image through the FAT engine, beside the
// same transfers straight on the image file (what dd does), with the same block size; and a new
// file grown cluster by cluster on an empty and on a two-thirds-full image (the allocation path).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/block_device.hpp"
#include "platform/storage/fat_volume.hpp"
#include "platform/storage/image_format.hpp"
#include "platform/storage/media_state.hpp"
#include "platform/storage/name83.hpp"

namespace pcsim::storage {
namespace {

constexpr uint32_t kFileBytes = 4 * 1024 * 1024;

struct Image {
    std::string dir;
    std::string path;
    explicit Image(uint32_t megabytes = 32) {
        char tmpl[] = "/tmp/pcsim-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        path = dir + "/hd.img";
        create_hard_disk_image(path, megabytes, "BENCH");
    }
    ~Image() { std::filesystem::remove_all(dir); }
};

void BM_FatSequential(benchmark::State& state, bool write) {
    Image img;
    auto media = std::make_unique<MediaState>();
    insert_medium(*media, img.path, hard_disk_geometry(32));
    BlockDevice dev(*media, "");
    FatVolume vol(dev);
    Name83 name = *parse_name83("DATA.BIN");
    std::vector<uint8_t> block(size_t(state.range(0)), 0x5A);
    FileRef ref{};
    vol.create({&name, 1}, 0x20, {}, ref);
    uint32_t done = 0;
    for (uint32_t pos = 0; pos < kFileBytes; pos += uint32_t(block.size())) vol.write(ref, pos, block, done);
    vol.close(ref, {});
    for (auto _ : state) {
        vol.open({&name, 1}, ref);
        for (uint32_t pos = 0; pos < kFileBytes; pos += uint32_t(block.size())) {
            if (write) {
                vol.write(ref, pos, block, done);
            } else {
                vol.read(ref, pos, block, done);
            }
        }
        vol.close(ref, {});
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileBytes);
}

void BM_ImageFileSequential(benchmark::State& state, bool write) {
    Image img;
    int fd = ::open(img.path.c_str(), O_RDWR);
    std::vector<uint8_t> block(size_t(state.range(0)), 0x5A);
    off_t base = 1024 * 1024;
    for (auto _ : state) {
        for (uint32_t pos = 0; pos < kFileBytes; pos += uint32_t(block.size())) {
            ssize_t n = write ? ::pwrite(fd, block.data(), block.size(), base + pos)
                              : ::pread(fd, block.data(), block.size(), base + pos);
            benchmark::DoNotOptimize(n);
        }
    }
    ::close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileBytes);
}

// Writes `bytes` to a new file in 32 KiB blocks and closes it.
void write_new_file(FatVolume& vol, const Name83& name, uint64_t bytes, std::span<const uint8_t> block) {
    FileRef ref{};
    vol.create({&name, 1}, 0x20, {}, ref);
    uint32_t done = 0;
    for (uint64_t pos = 0; pos < bytes; pos += block.size()) vol.write(ref, uint32_t(pos), block, done);
    vol.close(ref, {});
}

// A new file of range(0) MiB on a 128 MiB image that is range(1) percent full.
void BM_FatGrowNewFile(benchmark::State& state) {
    constexpr uint32_t kImageMegabytes = 128;
    Image img(kImageMegabytes);
    auto media = std::make_unique<MediaState>();
    insert_medium(*media, img.path, hard_disk_geometry(kImageMegabytes));
    BlockDevice dev(*media, "");
    FatVolume vol(dev);
    std::vector<uint8_t> block(32768, 0x5A);
    const Name83 filler = *parse_name83("FILL.BIN");
    write_new_file(vol, filler, uint64_t{kImageMegabytes} * 1024 * 1024 * uint64_t(state.range(1)) / 100,
                   block);
    const Name83 name = *parse_name83("GROWN.BIN");
    const uint64_t bytes = uint64_t(state.range(0)) * 1024 * 1024;
    for (auto _ : state) {
        write_new_file(vol, name, bytes, block);
        state.PauseTiming();
        vol.remove({&name, 1});
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

BENCHMARK(BM_FatGrowNewFile)
    ->ArgNames({"MiB", "full%"})
    ->Args({8, 0})
    ->Args({32, 0})
    ->Args({8, 66})
    ->Args({32, 66})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FatSequential, write, true)->Arg(4096)->Arg(32768);
BENCHMARK_CAPTURE(BM_ImageFileSequential, write, true)->Arg(4096)->Arg(32768);
BENCHMARK_CAPTURE(BM_FatSequential, read, false)->Arg(4096)->Arg(32768);
BENCHMARK_CAPTURE(BM_ImageFileSequential, read, false)->Arg(4096)->Arg(32768);

}  // namespace
}  // namespace pcsim::storage

BENCHMARK_MAIN();
