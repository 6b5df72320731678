# KDRIVE.EXE: korvo-drive's test from the same portable core in drive/, over the CD-ROM
# extensions' absolute read. Uses korvo_dos_program of platform/dos/dos.cmake.

# The shared core and KORVO.EXE's platform, without korvo's run; then the drive test's own part.
set(KORVO_DOS_DRIVE_SOURCES ${KORVO_DOS_SOURCES})
list(REMOVE_ITEM KORVO_DOS_DRIVE_SOURCES programs/korvo/dos_main.cpp ${KORVO_RUN_SOURCES})
list(APPEND KORVO_DOS_DRIVE_SOURCES ${KORVO_DRIVE_CORE_SOURCES} ${KORVO_DRIVE_DOS_SOURCES}
  platform/dos/cd_drive.cpp platform/dos/drive_host.cpp programs/korvo-drive/dos_main.cpp)
korvo_dos_program(KDRIVE.EXE ${KORVO_DOS_DRIVE_SOURCES})
add_custom_target(korvo_dos_drive ALL DEPENDS ${CMAKE_BINARY_DIR}/KDRIVE.EXE)

if(KORVO_TESTS)
  # KDRIVE.EXE under DOSBox on genisoimage discs, checked from the host.
  add_executable(korvo_drive_dosbox_tests testing/dos/drive_dosbox_test.cpp)
  target_include_directories(korvo_drive_dosbox_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(korvo_drive_dosbox_tests PRIVATE GTest::gtest_main)
  target_compile_definitions(korvo_drive_dosbox_tests PRIVATE
    KORVO_DRIVE_DOS_EXE="${CMAKE_BINARY_DIR}/KDRIVE.EXE" KORVO_SCREEN_DUMP="${CMAKE_BINARY_DIR}/SCRDUMP.EXE"
    KORVO_KEY_STUFFER="${CMAKE_BINARY_DIR}/KEYSTUFF.EXE" KORVO_BREAK_TIMER="${CMAKE_BINARY_DIR}/BRKTIMER.EXE"
    KORVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(korvo_drive_dosbox_tests korvo_dos korvo_dos_drive)
  gtest_discover_tests(korvo_drive_dosbox_tests DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" LABELS dosbox)
endif()
