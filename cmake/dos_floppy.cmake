# The DOS programs on a 1.44 MB FAT floppy image, build/korvo-dos.img: KORVO.EXE, KDRIVE.EXE
# and README.TXT (docs/dos/README.TXT in code page 437 with CR LF line ends), made with mtools.
# Needs the DOS programs of platform/dos/; without mtools the image is left out.
find_program(KORVO_MFORMAT mformat)
find_program(KORVO_MCOPY mcopy)
find_program(KORVO_ICONV iconv)
if(NOT KORVO_MFORMAT OR NOT KORVO_MCOPY OR NOT KORVO_ICONV)
  korvo_install_hint(floppy hint)
  message(STATUS "mtools or iconv not found: no DOS floppy image (korvo-dos.img). ${hint}")
  return()
endif()

set(KORVO_FLOPPY ${CMAKE_BINARY_DIR}/korvo-dos.img)
add_custom_command(
  OUTPUT ${KORVO_FLOPPY}
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/dos-floppy.sh ${KORVO_FLOPPY} ${CMAKE_SOURCE_DIR}/docs/dos/README.TXT
          ${CMAKE_BINARY_DIR}/KORVO.EXE ${CMAKE_BINARY_DIR}/KDRIVE.EXE
  DEPENDS ${CMAKE_BINARY_DIR}/KORVO.EXE ${CMAKE_BINARY_DIR}/KDRIVE.EXE ${CMAKE_SOURCE_DIR}/docs/dos/README.TXT
          ${CMAKE_SOURCE_DIR}/scripts/dos-floppy.sh
  COMMENT "DOS: the floppy image korvo-dos.img")
add_custom_target(korvo_floppy ALL DEPENDS ${KORVO_FLOPPY})
add_dependencies(korvo_floppy korvo_dos korvo_dos_drive)

# The image as a DOS user gets it: both programs run from A: under DOSBox, the README read
# back from it.
if(KORVO_TESTS)
  korvo_dosbox_tests(korvo_floppy_dosbox_tests testing/dos/floppy_dosbox_test.cpp 300 DEPENDS korvo_floppy
    DEFINES KORVO_FLOPPY_IMAGE="${KORVO_FLOPPY}" KORVO_DOS_EXE="${CMAKE_BINARY_DIR}/KORVO.EXE"
    KORVO_DRIVE_DOS_EXE="${CMAKE_BINARY_DIR}/KDRIVE.EXE" KORVO_VERSION_TEXT="${KORVO_VERSION}")
endif()
