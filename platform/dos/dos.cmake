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

# A program may be built as a variant of its own: its objects apart, with the variant's flags
# added (KORVO_DOS_FLAGS_<variant>).
function(korvo_dos_object source variant out)
  string(REPLACE "/" "_" object ${source})
  string(REPLACE ".cpp" ".o" object ${object})
  set(dir ${KORVO_DOS_DIR}${variant})
  set(object ${dir}/${object})
  set(flags ${KORVO_DOS_FLAGS})
  if(variant)
    list(APPEND flags ${KORVO_DOS_FLAGS_${variant}})
    # The compiler's helpers (memcpy, 64-bit division) must be there as plain code when the
    # link-time optimizer calls them.
    if(source IN_LIST KORVO_DOS_RUNTIME)
      list(APPEND flags -fno-lto)
    endif()
  endif()
  set(${out} ${object} PARENT_SCOPE)
  # A source shared by two programs is compiled once.
  get_property(known GLOBAL PROPERTY KORVO_DOS_KNOWN_OBJECTS)
  if(object IN_LIST known)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY KORVO_DOS_KNOWN_OBJECTS ${object})
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_CXX_COMPILER} ${flags} -MD -MF ${object}.d
            -c ${CMAKE_SOURCE_DIR}/${source} -o ${object}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    DEPFILE ${object}.d
    COMMENT "DOS: compiling ${source}")
endfunction()

# exe name, [VARIANT name], then its sources; the start-up and the runtime come with every
# program.
function(korvo_dos_program exe)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VARIANT" "")
  set(objects ${KORVO_DOS_DIR}/start.o)
  foreach(source ${arg_UNPARSED_ARGUMENTS})
    korvo_dos_object(${source} "${arg_VARIANT}" object)
    list(APPEND objects ${object})
  endforeach()
  get_filename_component(base ${exe} NAME_WE)
  # Linked as ELF first: ld drops the sections nothing reaches (--gc-sections) only when its
  # output is ELF, not for the script's flat binary. Then the file as the script lays it out.
  # A variant built for the link-time optimizer is linked through the compiler, which runs it.
  set(ld_options -m elf_i386 --oformat elf32-i386 --gc-sections --no-warn-rwx-segments
      -T ${CMAKE_SOURCE_DIR}/platform/dos/korvo.ld -Map=${CMAKE_BINARY_DIR}/${base}.MAP
      ${KORVO_DOS_LINK_${arg_VARIANT}})
  set(link ld ${ld_options})
  if(arg_VARIANT AND "${KORVO_DOS_FLAGS_${arg_VARIANT}}" MATCHES "-flto")
    list(TRANSFORM ld_options PREPEND "-Wl,")
    set(link ${CMAKE_CXX_COMPILER} ${KORVO_DOS_FLAGS} ${KORVO_DOS_FLAGS_${arg_VARIANT}} -static -Wl,--build-id=none
        ${ld_options})
  endif()
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${exe} ${CMAKE_BINARY_DIR}/${base}.MAP
    COMMAND ${link} -o ${KORVO_DOS_DIR}/${base}.elf ${objects}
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

# A host program that runs DOS programs under DOSBox and checks them: its source, its time limit
# a test, the DOS programs it runs (DEPENDS) and where they are (DEFINES); every one of them
# reads the screen and types with the same two tools.
function(korvo_dosbox_tests target source timeout)
  cmake_parse_arguments(T "" "" "DEPENDS;DEFINES" ${ARGN})
  add_executable(${target} ${source})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${target} PRIVATE GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE ${T_DEFINES}
    KORVO_SCREEN_DUMP="${CMAKE_BINARY_DIR}/SCRDUMP.EXE" KORVO_KEY_STUFFER="${CMAKE_BINARY_DIR}/KEYSTUFF.EXE"
    KORVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(${target} korvo_dos ${T_DEPENDS})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${timeout} SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" LABELS dosbox)
endfunction()

# Runs of KORVO.EXE under DOSBox, checked from the host.
if(KORVO_TESTS)
  korvo_dosbox_tests(korvo_dosbox_tests testing/dos/dosbox_test.cpp 900 DEPENDS korvo DEFINES
    KORVO_DOS_EXE="${CMAKE_BINARY_DIR}/KORVO.EXE"
    KORVO_INTERRUPT_CHECK="${CMAKE_BINARY_DIR}/REGCHECK.EXE"
    KORVO_BREAK_TIMER="${CMAKE_BINARY_DIR}/BRKTIMER.EXE" KORVO_CLOCK_CHECK="${CMAKE_BINARY_DIR}/CLOCKCHK.EXE"
    KORVO_BINARY="$<TARGET_FILE:korvo>")
endif()
