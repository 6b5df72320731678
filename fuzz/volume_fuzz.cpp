// Linux fuzzing: the volume descriptor reader on an image file whose sector 16 onwards is the
// input; the first 16 sectors are zeros, so the input's first byte is the descriptor type.
#include <fcntl.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/linux/volume.h"
#include "fuzz/fuzz_checks.h"

namespace {

constexpr off_t kDescriptorAt = 16 * 2048;
constexpr size_t kSector = 2048;

std::string image_path;
int image_fd = -1;

using korvo::fuzzing::Require;

void RemoveImage() {
  if (!image_path.empty()) unlink(image_path.c_str());
}

// The descriptor as the reader should find it, worked out here without the reader.
bool Expected(const uint8_t* d, size_t size, std::string& id) {
  if (size < kSector || d[0] != 1 || std::memcmp(d + 1, "CD001", 5) != 0 || d[6] != 1) return false;
  size_t n = 32;
  while (n > 0 && d[40 + n - 1] == ' ') --n;
  id.assign(reinterpret_cast<const char*>(d + 40), n);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = getenv("TMPDIR");
  image_path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/korvo-volume-fuzz-XXXXXX";
  image_fd = mkstemp(image_path.data());
  Require(image_fd >= 0, "cannot make the image file");
  atexit(RemoveImage);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using korvo::linux_pc::ReadVolume;
  using korvo::linux_pc::VolumeInfo;
  // The zeros before the input stay a hole: no blocks written for them.
  Require(ftruncate(image_fd, 0) == 0 && ftruncate(image_fd, kDescriptorAt) == 0, "cannot reset the image");
  if (size > 0)
    Require(pwrite(image_fd, data, size, kDescriptorAt) == static_cast<ssize_t>(size), "cannot write the image");

  VolumeInfo got;
  got.VolumeId = "untouched";
  std::memset(got.Abstract, 0xA5, sizeof got.Abstract);
  std::string want_id;
  bool want = Expected(data, size, want_id);
  bool read = ReadVolume(image_path, got);
  Require(read == want, "descriptor taken or refused wrongly");
  if (!read) {
    Require(got.VolumeId == "untouched", "a refused descriptor changed the volume id");
    for (uint8_t b : got.Abstract) Require(b == 0xA5, "a refused descriptor changed the abstract");
    return 0;
  }
  Require(got.VolumeId == want_id, "volume id read wrongly");
  Require(std::memcmp(got.Abstract, data + 739, sizeof got.Abstract) == 0, "abstract read wrongly");
  return 0;
}
