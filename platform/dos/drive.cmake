# KDRIVE.EXE: korvo-drive's test from the same portable core in drive/, over the CD-ROM
# extensions' absolute read. Uses korvo_dos_program of platform/dos/dos.cmake.

# The shared core and KORVO.EXE's platform, without korvo's run; then the drive test's own part.
set(KORVO_DOS_DRIVE_SOURCES ${KORVO_DOS_SOURCES})
list(REMOVE_ITEM KORVO_DOS_DRIVE_SOURCES programs/korvo/dos_main.cpp ${KORVO_RUN_SOURCES})
list(APPEND KORVO_DOS_DRIVE_SOURCES ${KORVO_DRIVE_CORE_SOURCES} ${KORVO_DRIVE_DOS_SOURCES}
  platform/dos/cd_drive.cpp platform/dos/drive_host.cpp programs/korvo-drive/dos_main.cpp
  programs/korvo-drive/dos_conventions.cpp)
# Its code fills most of a 64 KiB segment: built for size, arguments in registers, functions
# called once kept apart, no tail calls and no arguments split up (each of which costs more
# 16-bit code than it saves here). Its time is the drive's, not the processor's.
set(KORVO_DOS_FLAGS_-drive -mregparm=3 -fno-inline-functions-called-once -fno-optimize-sibling-calls -fno-ipa-sra
  -flto=auto)
# It keeps no near memory pool: the drives' findings may fill the data segment to the stack.
set(KORVO_DOS_LINK_-drive --defsym=__pool_least=0)
korvo_dos_program(KDRIVE.EXE VARIANT -drive ${KORVO_DOS_DRIVE_SOURCES})
add_custom_target(korvo_dos_drive ALL DEPENDS ${CMAKE_BINARY_DIR}/KDRIVE.EXE)

if(KORVO_TESTS)
  # KDRIVE.EXE under DOSBox on genisoimage discs, checked from the host.
  # Its documents are also read back by korvo-drive on the host (--report), as a user would.
  korvo_dosbox_tests(korvo_drive_dosbox_tests testing/dos/drive_dosbox_test.cpp 300 DEPENDS korvo_dos_drive korvo-drive
    DEFINES KORVO_DRIVE_DOS_EXE="${CMAKE_BINARY_DIR}/KDRIVE.EXE" KORVO_BREAK_TIMER="${CMAKE_BINARY_DIR}/BRKTIMER.EXE"
            KORVO_DRIVE_BINARY="$<TARGET_FILE:korvo-drive>")
endif()
