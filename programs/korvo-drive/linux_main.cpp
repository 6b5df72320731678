// korvo-drive on Linux.
#include "drive/program.h"
#include "drive/saved_runs/kept_run.h"
#include "platform/linux/drive_host.h"
#include "programs/korvo-drive/conventions.h"

int main(int argc, char** argv) {
  static korvo::linux_pc::LinuxDriveHost host;
  // A run's drives, or two saved runs' side by side.
  static korvo::drive::DriveEntry entries[2 * korvo::drive::kMostDrives];
  static korvo::drive::KeptRun kept(host, "korvo-drive");
  return korvo::drive::RunDriveProgram(host, korvo::drive::kUnixConventions, argv + 1, argc - 1, entries,
                                       2 * korvo::drive::kMostDrives, &kept);
}
