# Sound layer, music playback, beat clock and band levels.

add_library(tiva_test_ogg STATIC ${PROJECT_SOURCE_DIR}/tests/test_sound_ogg.cpp)
target_link_libraries(tiva_test_ogg PUBLIC tiva_ogg_write)
target_include_directories(tiva_test_ogg PUBLIC ${PROJECT_SOURCE_DIR}/tests)

# Writes the Ogg files the shell tests play through the demo binary.
add_executable(test_sound_make_ogg ${PROJECT_SOURCE_DIR}/tests/test_sound_make_ogg.cpp)
target_link_libraries(test_sound_make_ogg PRIVATE tiva_test_ogg)

tiva_test(test_sound ${PROJECT_SOURCE_DIR}/tests/test_sound.cpp)
target_link_libraries(test_sound PRIVATE tiva_test_ogg)
tiva_real_time_test(test_sound) # its clock's pace is measured against the wall clock

# The real demo binary: the end of the music ends it with status 0 (30 runs of a 1 s file, as
# a fault at the end, where the threads stop, may show in one run of many; the sanitized build,
# whose runs cost half as much again, checks the same end in 10), and every music file it
# cannot play prints exactly its lines while it keeps drawing.
if(TIVA_SANITIZE)
    set(end_runs 10)
else()
    set(end_runs 30)
endif()
add_test(NAME sound_end_exit
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/sound_end_exit.sh $<TARGET_FILE:tiva>
                 $<TARGET_FILE:test_sound_make_ogg> ${TIVA_DATA_DIR} ${end_runs})
add_test(NAME sound_failures
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/sound_failures.sh $<TARGET_FILE:tiva>
                 $<TARGET_FILE:test_sound_make_ogg> ${TIVA_DATA_DIR}
                 $<TARGET_FILE:test_sound_craft_ogg>)
# The end of a 4 s music ends the demo while its window is unmapped (3 runs).
add_test(NAME sound_end_hidden
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/sound_end_hidden.sh $<TARGET_FILE:tiva>
                 $<TARGET_FILE:test_sound_make_ogg> ${PROJECT_SOURCE_DIR} ${TIVA_DATA_DIR} 3)
tiva_real_time_test(sound_end_exit sound_failures sound_end_hidden)
# Writes one crafted file of the crafted-file corpus (tests/make_sound_corpus.sh).
add_executable(test_sound_craft_ogg ${PROJECT_SOURCE_DIR}/tests/test_sound_craft_ogg.cpp)
target_link_libraries(test_sound_craft_ogg PRIVATE tiva_test_ogg)
# The crafted-file corpus, made afresh by the script, then played through the sound layer.
set(TIVA_SOUND_CORPUS ${CMAKE_BINARY_DIR}/sound_corpus)
add_test(NAME sound_corpus_make
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/make_sound_corpus.sh ${TIVA_SOUND_CORPUS}
                 $<TARGET_FILE:test_sound_craft_ogg>)
set_tests_properties(sound_corpus_make PROPERTIES FIXTURES_SETUP sound_corpus)
tiva_test(test_sound_corpus ${PROJECT_SOURCE_DIR}/tests/test_sound_corpus.cpp)
target_link_libraries(test_sound_corpus PRIVATE PkgConfig::VORBIS)
target_compile_definitions(test_sound_corpus PRIVATE TIVA_SOUND_CORPUS="${TIVA_SOUND_CORPUS}")
set_tests_properties(test_sound_corpus PROPERTIES ENVIRONMENT SDL_AUDIODRIVER=dummy
                     FIXTURES_REQUIRED sound_corpus)
# The sound server's output against a real PulseAudio server with a null sink, which the
# script starts privately: the clock's tests, then the demo ended by its music (5 runs).
if(PULSE_FOUND)
    tiva_test(test_sound_pulse ${PROJECT_SOURCE_DIR}/tests/test_sound_pulse.cpp)
    target_link_libraries(test_sound_pulse PRIVATE tiva_test_ogg)
    set_tests_properties(test_sound_pulse PROPERTIES DISABLED TRUE) # run by sound_pulse
    add_test(NAME sound_pulse
             COMMAND sh ${PROJECT_SOURCE_DIR}/tests/sound_pulse.sh $<TARGET_FILE:test_sound_pulse>
                     $<TARGET_FILE:tiva> $<TARGET_FILE:test_sound_make_ogg> ${TIVA_DATA_DIR})
    tiva_real_time_test(sound_pulse)
endif()
