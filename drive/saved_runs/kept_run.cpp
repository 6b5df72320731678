/*
 * Carries a scan's progress over from one run to the next in a map file and, if asked, an image of
 * the sectors. Begin settles the paths, loads or starts the map, holds it against the disc and the
 * image, and saves it once. During the scan Keep writes sectors into the image and Save writes the
 * map; the two share a flag for image bytes not yet synced. Begin must succeed first, as it sets
 * the paths and the disc's words that the others use.
 */
#include "drive/saved_runs/kept_run.h"

#include "drive/saved_runs/map_file.h"

namespace korvo::drive {

namespace {

// The end, in sectors, of the last sector a map says is read; 0 when none is.
uint32_t ReadEnd(const DiscMap& map, uint32_t sectors) {
  // The map lists only ranges that are not read, so this walks back from the disc's end while they
  // join up. With 100 sectors and ranges 40-49 and 90-99, end drops to 90; the next range stops at
  // 50, short of it, so 90 is returned.
  uint32_t end = sectors;
  SectorRange r;
  for (uint32_t i = map.Ranges(); i > 0 && map.Range(i - 1, r); --i) {
    if (r.First + r.Count < end) return end;
    end = r.First;
  }
  return end;
}

// ddrescue's current status of a map: the phase it would be in.
char StatusOf(const DiscMap& map) {
  // The earliest phase with sectors left wins. Unreadable sectors don't count, so a finished map
  // with bad sectors is still '+'.
  if (map.Total(SectorState::kUntried) != 0) return '?';
  if (map.Total(SectorState::kFailed) != 0) return '*';
  if (map.Total(SectorState::kTrimmed) != 0) return '/';
  return '+';
}

bool Copy(char* to, uint32_t room, const char* from, const char* tail) {
  uint32_t n = 0;
  for (const char* s = from; *s != '\0'; ++s) {
    if (n + 1 >= room) return false;
    to[n++] = *s;
  }
  for (const char* s = tail; *s != '\0'; ++s) {
    if (n + 1 >= room) return false;
    to[n++] = *s;
  }
  to[n] = '\0';
  return true;
}

bool Refuse(Text& why, const char* path, const char* what) {
  why = path;
  why.Append(": ").Append(what);
  return false;
}

}  // namespace

bool KeptRun::Begin(const DriveOptions& options, const Identity& id, DiscMap& map, Text& why) {
  image_path_ = options.ImagePath;
  const char* named = options.MapPath != nullptr ? options.MapPath : options.ImagePath;
  if (!Copy(map_path_, sizeof map_path_, named, options.MapPath != nullptr ? "" : ".map")) {
    return Refuse(why, named, "too long a name");
  }
  sectors_ = id.Capacity;
  disc_ = DiscWords(sectors_, id);
  uint64_t bytes = uint64_t{sectors_} * kSectorBytes;
  uint64_t length = 0;
  bool absent = false;
  if (!host_.FileLength(map_path_, length, absent, why)) return false;
  bool fresh = absent || length == 0;
  if (fresh) {
    // A sector in no range counts as read, so a new map has to mark the whole disc untried.
    map.Set(0, sectors_, SectorState::kUntried);
  } else {
    const char* text = nullptr;
    uint32_t size = 0;
    if (!host_.LoadFile(map_path_, text, size, why)) return false;
    MapHead head;
    Text detail;
    MapReading got = ReadMap(text, size, map, head, detail);
    if (got == MapReading::kNoRoom) return Refuse(why, map_path_, "a map of more ranges than korvo-drive holds");
    if (got != MapReading::kRead) {
      return Refuse(why, map_path_, Text("not a map in GNU ddrescue's format (").Append(detail).AppendChar(')').CStr());
    }
    if (head.Bytes != bytes) {
      Text t("a map of another disc: ");
      t.AppendNumber(static_cast<uint32_t>(head.Bytes / kSectorBytes)).Append(" sectors");
      if (head.Bytes % kSectorBytes != 0) t.Append(" and a part");
      t.Append(", this disc has ").AppendNumber(sectors_);
      return Refuse(why, map_path_, t.CStr());
    }
    // A map without the disc's words, such as one ddrescue wrote, is judged by its size alone.
    if (!head.Disc.Empty() && !(head.Disc == disc_)) {
      return Refuse(why, map_path_, Text("a map of another disc: ").Append(head.Disc).CStr());
    }
  }
  if (image_path_ != nullptr) {
    uint64_t had = 0;
    if (!host_.FileLength(image_path_, had, absent, why)) return false;
    if (fresh && had != 0) {
      return Refuse(why, image_path_, "there already, and no map says what it holds (name its map with --map)");
    }
    uint32_t end = ReadEnd(map, sectors_);
    // The image may be shorter than the disc, but must reach past the last read sector: with
    // sectors 0-4999 read, 5000 * 2048 = 10240000 bytes.
    if (had < uint64_t{end} * kSectorBytes) {
      return Refuse(why, image_path_,
                    Text("does not hold what ").Append(map_path_).Append(" says is read: start a new map").CStr());
    }
    if (!host_.OpenImage(image_path_, bytes, why)) return false;
  }
  if (!Save(map)) {
    why = why_;
    return false;
  }
  return true;
}

bool KeptRun::Keep(uint32_t lba, uint32_t sectors, const uint8_t* bytes) {
  if (image_path_ == nullptr) return true;
  if (bytes == nullptr) {
    why_ = "the drive hands over no bytes to keep";
    return false;
  }
  // Set before the write, so that even one that fails partway is synced before the next map.
  unsynced_ = true;
  return host_.WriteImage(uint64_t{lba} * kSectorBytes, bytes, sectors * kSectorBytes, why_);
}

bool KeptRun::Save(const DiscMap& map) {
  // The image first: the map may say a sector is read only once its bytes are on the disk.
  if (unsynced_ && !host_.SyncImage(why_)) return false;
  // Reached only when nothing is left to sync; after a failed sync the flag stays set and the next
  // Save tries again.
  unsynced_ = false;
  Sink* out = host_.BeginMap(map_path_, why_);
  if (out == nullptr) return false;
  MapHead head;
  head.Status = StatusOf(map);
  head.Disc = disc_;
  WriteMap(*out, map, sectors_, head, program_);
  return host_.FinishMap(why_);
}

}  // namespace korvo::drive
