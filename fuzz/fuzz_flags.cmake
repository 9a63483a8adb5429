# The fuzzing build (-DORVALIS_FUZZ=ON, clang only): every library is compiled with libFuzzer's
# coverage hooks and AddressSanitizer + UndefinedBehaviorSanitizer, so the fuzz targets
# linked against them see the code they drive. Undefined behaviour stops the run (it is a
# finding), and so does a float-to-integer conversion out of range, which the engine's
# number reading must never make.
if(ORVALIS_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "ORVALIS_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
    endif()
    set(ORVALIS_FUZZ_SANITIZERS address,undefined,float-cast-overflow)
    add_compile_options(-fsanitize=fuzzer-no-link,${ORVALIS_FUZZ_SANITIZERS} -fno-sanitize-recover=all
                        -fno-omit-frame-pointer -gline-tables-only)
    add_link_options(-fsanitize=${ORVALIS_FUZZ_SANITIZERS})
endif()
