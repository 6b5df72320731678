#include "platform/linux/files.h"

namespace korvo::linux_pc {

LinuxFiles::~LinuxFiles() = default;

int LinuxFiles::FindFirst(const Text&, uint8_t, SearchEntry&) { return code::kNoMoreFiles; }
int LinuxFiles::FindNext(SearchEntry&) { return code::kNoMoreFiles; }
int LinuxFiles::CreateText(const Text&, Handle&) { return code::kAccessDenied; }
int LinuxFiles::AppendText(const Text&, Handle&) { return code::kAccessDenied; }
int LinuxFiles::WriteText(Handle, const Text&) { return code::kInvalidHandle; }
int LinuxFiles::CloseText(Handle) { return code::kInvalidHandle; }
int LinuxFiles::OpenRecords(const Text&, Handle&) { return code::kFileNotFound; }
int LinuxFiles::CreateRecords(const Text&, Handle&) { return code::kAccessDenied; }
int LinuxFiles::Seek(Handle, int64_t) { return code::kInvalidHandle; }
int LinuxFiles::FileSize(Handle, int64_t& size) {
  size = 0;
  return code::kInvalidHandle;
}
int LinuxFiles::ReadRecords(Handle, uint8_t*, uint16_t, uint16_t& got) {
  got = 0;
  return code::kInvalidHandle;
}
int LinuxFiles::WriteRecords(Handle, const uint8_t*, uint16_t) { return code::kInvalidHandle; }
int LinuxFiles::CloseRecords(Handle) { return code::kInvalidHandle; }
int LinuxFiles::DeleteFile(const Text&) { return code::kFileNotFound; }
void LinuxFiles::Emergency() {}

}  // namespace korvo::linux_pc
