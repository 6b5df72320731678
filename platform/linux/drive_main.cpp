// Linux: korvo-drive's entry.
#include "platform/linux/drive_program.h"

int main(int argc, char** argv) { return korvo::linux_pc::RunKorvoDrive(argc, argv); }
