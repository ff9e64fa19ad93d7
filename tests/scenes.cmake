tiva_test(test_scenes tests/test_scenes.cpp)
