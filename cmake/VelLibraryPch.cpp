// The unit that makes the libraries' precompiled header (velmor_library_pch
// in cmake/Velmor.cmake); it has no code of its own.
