#pragma once
// The registry of definition test classes: at most 129, filled once while
// the main window is created and never emptied.
#include "devtools/VelBaseTest.h"

constexpr int VelMaxTestClasses = 129;

// Appends a class; the 130th raises EVelListError and changes nothing.
void RegisterTestClass(const TVelTestClass& Class);
template <class T>
void RegisterTestClass() {
  RegisterTestClass(TVelTestClass{T::StaticClassName(), [] { return std::unique_ptr<TVelBaseTest>(new T); }});
}
int GetTestClassCount();
// Index 0 … 128; any other raises EVelListError (an index inside the
// array but not filled gives the empty class).
const TVelTestClass& GetTestClass(int Index);
// For tests: the registry empty again.
void ClearTestClassesForTest();
