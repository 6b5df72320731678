#include "platform/linux/units.h"

namespace korvo::linux_pc {

UnitTable::UnitTable(std::string proc_root, std::string sys_root, std::string dev_root)
    : proc_(std::move(proc_root)), sys_(std::move(sys_root)), dev_(std::move(dev_root)) {}

const std::vector<LinuxUnit>& UnitTable::Units() {
  if (!found_) {
    found_ = true;
    Discover();
  }
  return units_;
}

const LinuxUnit* UnitTable::Find(uint8_t drive) {
  for (const LinuxUnit& u : Units())
    if (u.Drive == drive) return &u;
  return nullptr;
}

void UnitTable::Discover() {}

}  // namespace korvo::linux_pc
