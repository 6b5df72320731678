# KORVO.EXE: the core and platform/dos/ built by the host's g++ as 16-bit real-mode code and
# linked by our own script into an MZ executable. Needs GNU g++ and ld with i386 support.

set(KORVO_DOS_FLAGS
  -std=c++20 -m16 -march=i386 -Os -fomit-frame-pointer -ffreestanding -fno-exceptions -fno-rtti -fno-pie -fno-pic
  -nostdlib -nostdinc++ -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
  -fno-threadsafe-statics -ffunction-sections -fdata-sections
  # The runtime's own memcpy must not be turned into a call to memcpy.
  -fno-tree-loop-distribute-patterns
  -mpreferred-stack-boundary=2
  -freg-struct-return
  -Wall -Wextra -Werror
  -I${CMAKE_SOURCE_DIR} -I${CMAKE_BINARY_DIR}/generated)

set(KORVO_DOS_RUNTIME platform/dos/long_division.cpp platform/dos/runtime.cpp)
set(KORVO_DOS_SOURCES
  ${KORVO_CORE_SOURCES}
  platform/dos/machine.cpp platform/dos/console.cpp platform/dos/clock.cpp
  platform/dos/timer_counts.cpp
  platform/dos/files.cpp platform/dos/memory.cpp platform/dos/near_pool.cpp
  platform/dos/console_services.cpp platform/dos/dos_platform.cpp ${KORVO_DOS_RUNTIME}
  programs/korvo/dos_main.cpp)

set(KORVO_DOS_DIR ${CMAKE_BINARY_DIR}/dos)

add_custom_command(
  OUTPUT ${KORVO_DOS_DIR}/start.o
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVO_DOS_DIR}
  COMMAND ${CMAKE_CXX_COMPILER} -m16 -c ${CMAKE_SOURCE_DIR}/platform/dos/start.S
          -o ${KORVO_DOS_DIR}/start.o
  DEPENDS ${CMAKE_SOURCE_DIR}/platform/dos/start.S
  COMMENT "DOS: assembling start.S")

function(korvo_dos_object source out)
  string(REPLACE "/" "_" object ${source})
  string(REPLACE ".cpp" ".o" object ${object})
  set(object ${KORVO_DOS_DIR}/${object})
  set(${out} ${object} PARENT_SCOPE)
  # A source shared by two programs is compiled once.
  get_property(known GLOBAL PROPERTY KORVO_DOS_KNOWN_OBJECTS)
  if(object IN_LIST known)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY KORVO_DOS_KNOWN_OBJECTS ${object})
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVO_DOS_DIR}
    COMMAND ${CMAKE_CXX_COMPILER} ${KORVO_DOS_FLAGS} -MD -MF ${object}.d
            -c ${CMAKE_SOURCE_DIR}/${source} -o ${object}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    DEPFILE ${object}.d
    COMMENT "DOS: compiling ${source}")
endfunction()

# exe name, then its sources; the start-up and the runtime come with every program.
function(korvo_dos_program exe)
  set(objects ${KORVO_DOS_DIR}/start.o)
  foreach(source ${ARGN})
    korvo_dos_object(${source} object)
    list(APPEND objects ${object})
  endforeach()
  get_filename_component(base ${exe} NAME_WE)
  # Linked as ELF first: ld drops the sections nothing reaches (--gc-sections) only when its
  # output is ELF, not for the script's flat binary. Then the file as the script lays it out.
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${exe} ${CMAKE_BINARY_DIR}/${base}.MAP
    COMMAND ld -m elf_i386 --oformat elf32-i386 --gc-sections --no-warn-rwx-segments
            -T ${CMAKE_SOURCE_DIR}/platform/dos/korvo.ld -Map=${CMAKE_BINARY_DIR}/${base}.MAP
            -o ${KORVO_DOS_DIR}/${base}.elf ${objects}
    COMMAND objcopy -O binary ${KORVO_DOS_DIR}/${base}.elf ${CMAKE_BINARY_DIR}/${exe}
    DEPENDS ${objects} ${CMAKE_SOURCE_DIR}/platform/dos/korvo.ld
    COMMENT "DOS: linking ${exe}")
endfunction()

korvo_dos_program(KORVO.EXE ${KORVO_DOS_SOURCES})
korvo_dos_program(SCRDUMP.EXE testing/dos/screen_dump_tool.cpp platform/dos/machine.cpp ${KORVO_DOS_RUNTIME})
korvo_dos_program(KEYSTUFF.EXE testing/dos/key_stuffer_tool.cpp platform/dos/machine.cpp ${KORVO_DOS_RUNTIME})
korvo_dos_program(REGCHECK.EXE testing/dos/interrupt_check_tool.cpp platform/dos/machine.cpp ${KORVO_DOS_RUNTIME})
korvo_dos_program(BRKTIMER.EXE testing/dos/break_timer_tool.cpp platform/dos/machine.cpp ${KORVO_DOS_RUNTIME})
korvo_dos_program(CLOCKCHK.EXE testing/dos/clock_check_tool.cpp platform/dos/clock.cpp platform/dos/timer_counts.cpp
  platform/dos/machine.cpp ${KORVO_DOS_RUNTIME})
add_custom_target(korvo_dos ALL DEPENDS
  ${CMAKE_BINARY_DIR}/KORVO.EXE ${CMAKE_BINARY_DIR}/SCRDUMP.EXE ${CMAKE_BINARY_DIR}/KEYSTUFF.EXE
  ${CMAKE_BINARY_DIR}/REGCHECK.EXE ${CMAKE_BINARY_DIR}/BRKTIMER.EXE ${CMAKE_BINARY_DIR}/CLOCKCHK.EXE)

# Runs of KORVO.EXE under DOSBox, checked from the host.
if(KORVO_TESTS)
  add_executable(korvo_dosbox_tests testing/dos/dosbox_test.cpp)
  target_include_directories(korvo_dosbox_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(korvo_dosbox_tests PRIVATE GTest::gtest_main)
  target_compile_definitions(korvo_dosbox_tests PRIVATE
    KORVO_DOS_EXE="${CMAKE_BINARY_DIR}/KORVO.EXE" KORVO_SCREEN_DUMP="${CMAKE_BINARY_DIR}/SCRDUMP.EXE"
    KORVO_KEY_STUFFER="${CMAKE_BINARY_DIR}/KEYSTUFF.EXE"
    KORVO_INTERRUPT_CHECK="${CMAKE_BINARY_DIR}/REGCHECK.EXE"
    KORVO_BREAK_TIMER="${CMAKE_BINARY_DIR}/BRKTIMER.EXE" KORVO_CLOCK_CHECK="${CMAKE_BINARY_DIR}/CLOCKCHK.EXE"
    KORVO_BINARY="$<TARGET_FILE:korvo>" KORVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(korvo_dosbox_tests korvo_dos korvo)
  gtest_discover_tests(korvo_dosbox_tests DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 900 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" LABELS dosbox)
endif()
