# The render presets and the stretch of the frame over a larger window.
tiva_test(test_presets tests/test_presets.cpp)
tiva_test(test_present tests/test_present.cpp)
