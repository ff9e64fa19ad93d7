// The source that GoogleTest's precompiled header is made with (see tiva_test).
