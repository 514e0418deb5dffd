#pragma once
// An image file that the processes of a run share: opened when first reached, read again once
// another process has changed it (the run's change serial moved), and absent while its file is.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

namespace pcsim {

template <class Image>
class SharedImage {
  public:
    SharedImage(std::string path, uint32_t* serial) : path_(std::move(path)), serial_(serial) {}
    // The image, or null while its file is missing (a damaged one throws, naming the file).
    Image* get() {
        std::error_code ec;
        if (!std::filesystem::exists(path_, ec)) {
            image_.reset();
            return nullptr;
        }
        if (!image_) {
            image_ = std::make_unique<Image>(path_, serial_);
        } else if (seen_ != serial()) {
            image_->refresh();
        }
        seen_ = serial();
        return image_.get();
    }
    // The image as get() last found it.
    Image* operator->() const { return image_.get(); }
    // This process's own write moved the serial: there is nothing to read again.
    void wrote() { seen_ = serial(); }

  private:
    uint32_t serial() const { return __atomic_load_n(serial_, __ATOMIC_ACQUIRE); }

    std::string path_;
    uint32_t* serial_;
    uint32_t seen_ = 0;
    std::unique_ptr<Image> image_;
};

}  // namespace pcsim
