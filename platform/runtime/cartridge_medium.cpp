/*
 * Lets the floppy tape's drive model work on a cartridge image from the storage layer. Each method
 * first asks the shared image holder for the current image and passes the request on only if there
 * is one; otherwise it answers with a fixed value or does nothing. Formatting and servo writing
 * also tell the holder that the image was changed.
 */
#include "platform/runtime/cartridge_medium.hpp"

#include "platform/runtime/shared_image.hpp"
#include "platform/storage/cartridge_image.hpp"

namespace pcsim {

namespace {

class StorageCartridgeMedium : public CartridgeMedium {
  public:
    StorageCartridgeMedium(std::string path, uint32_t* serial) : image_(std::move(path), serial) {}
    bool present() override { return image() && image_->cartridge().present; }
    bool write_protected() override { return image() && image_->cartridge().protect; }
    bool read_only() override { return image() && image_->cartridge().read_only; }
    uint8_t profile_code() override { return image() ? image_->cartridge().profile_code : 0; }
    // Without an image, tracks, segments and sectors each answer 1, not 0, so the geometry is
    // never empty.
    uint16_t tracks() override { return image() ? image_->cartridge().tracks : 1; }
    uint16_t segments() override { return image() ? image_->cartridge().segments : 1; }
    uint16_t sectors() override { return image() ? image_->cartridge().sectors : 1; }
    // The rate is not stored with the cartridge but looked up from its profile code; 250 stands in
    // when there is no image.
    uint16_t rate_kbps() override {
        return image() ? storage::cartridge_geometry(image_->cartridge().profile_code).rate_kbps : 250;
    }
    uint32_t changes() override { return image() ? image_->cartridge().changes : 0; }
    bool servo(int track) override { return image() && image_->servo(track); }
    bool formatted(int track, int segment) override { return image() && image_->formatted(track, segment); }
    SectorFault fault(int track, int segment, int sector) override {
        if (!image()) return SectorFault::none;
        // The first entry matching all three numbers decides. Its kind is moved up by one, so kind
        // 0 becomes SectorFault 1; the two enums must keep the same order.
        for (const storage::CartridgeFault& f : image_->faults()) {
            if (f.track == track && f.segment == segment && f.sector == sector)
                return SectorFault(uint8_t(f.kind) + 1);
        }
        return SectorFault::none;
    }
    // False covers both a missing image and a sector the image could not read.
    bool read(int track, int segment, int sector, std::span<uint8_t> out) override {
        return image() && image_->read_sector(track, segment, sector, out);
    }
    bool write(int track, int segment, int sector, std::span<const uint8_t> in) override {
        return image() && image_->write_sector(track, segment, sector, in);
    }
    void format(int track, int segment) override {
        if (image()) {
            image_->format_segment(track, segment);
            wrote();
        }
    }
    void write_servo() override {
        if (image()) {
            image_->write_servo();
            wrote();
        }
    }

  private:
    // May be null, and is asked for again in every method, so that an image written by another
    // process is picked up; the arrow calls on image_ rely on this check having come first.
    storage::CartridgeImage* image() { return image_.get(); }
    void wrote() { image_.wrote(); }

    SharedImage<storage::CartridgeImage> image_;
};

}  // namespace

std::unique_ptr<CartridgeMedium> make_cartridge_medium(std::string path, uint32_t* serial) {
    return std::make_unique<StorageCartridgeMedium>(std::move(path), serial);
}

}  // namespace pcsim
