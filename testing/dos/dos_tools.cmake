# DOS test tools that live outside the product: the benchmark pair of scripts/overhead.sh dos,
# built on demand (target korvo_dos_bench_tools). Uses korvo_dos_program of platform/dos/dos.cmake.

set(KORVO_DOS_PLATFORM_SOURCES ${KORVO_DOS_SOURCES})
list(REMOVE_ITEM KORVO_DOS_PLATFORM_SOURCES programs/korvo/dos_main.cpp)
korvo_dos_program(KORBENCH.EXE testing/dos/harness_benchmarks_tool.cpp ${KORVO_DOS_PLATFORM_SOURCES})
korvo_dos_program(BAREBNCH.EXE testing/dos/bare_benchmarks_tool.cpp platform/dos/machine.cpp ${KORVO_DOS_RUNTIME})
add_custom_target(korvo_dos_bench_tools DEPENDS ${CMAKE_BINARY_DIR}/KORBENCH.EXE ${CMAKE_BINARY_DIR}/BAREBNCH.EXE)
