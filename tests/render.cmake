# The render presets, the stretch of the frame over a larger window, the random sequence and
# the feedback texture.
tiva_test(test_presets tests/test_presets.cpp)
tiva_test(test_present tests/test_present.cpp)
tiva_test(test_feedback tests/test_feedback.cpp)
