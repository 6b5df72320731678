// What a scan keeps beyond the run where the system has files: the map of the disc in GNU
// ddrescue's format (--map) and the image of its sectors (--image), each taken up again where
// it is there, so that a run goes on where the last one, korvo-drive's or ddrescue's, stopped.
#pragma once

#include <stdint.h>

#include "base/text.h"
#include "drive/reading/surface.h"
#include "drive/record/options.h"
#include "platform/drive_host.h"

namespace korvo::drive {

class KeptRun final : public ReadKeeper {
 public:
  // program: what wrote the map, "korvo-drive 0.39".
  KeptRun(DriveHost& host, const char* program) : host_(host), program_(program) {}

  // The files of options (the map, or beside the image at IMAGE.map), checked against the
  // disc before anything is written: a map of another disc, or that is no map, is refused, and
  // so is an image that is there when no map says what it holds.
  bool Begin(const DriveOptions& options, const Identity& id, DiscMap& map, Text& why) override;
  bool Keep(uint32_t lba, uint32_t sectors, const uint8_t* bytes) override;
  bool Save(const DiscMap& map) override;
  const Text& Why() const override { return why_; }

 private:
  DriveHost& host_;
  const char* program_;
  char map_path_[4096] = {};
  const char* image_path_ = nullptr;
  uint32_t sectors_ = 0;
  Text disc_;
  bool unsynced_ = false;
  Text why_;
};

}  // namespace korvo::drive
