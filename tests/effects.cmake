# Full-screen quad, screen feedback effects and the overlay flash.
tiva_test(test_effects_quad tests/test_effects_quad.cpp)
tiva_test(test_effects_screen tests/test_effects_screen.cpp)
tiva_test(test_effects_overlay tests/test_effects_overlay.cpp)
