# Full-screen quad, screen feedback effects and the overlay flash.
tiva_test(test_effects_quad tests/test_effects_quad.cpp)
