// The unit that makes the test code's precompiled header (velmor_test_pch in
// tests/support/CMakeLists.txt); it has no code of its own.
