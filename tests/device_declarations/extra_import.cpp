// The library's source with one import the device list does not allow: the
// check must fail on it and name it.
#include "../../src/lumivar.cpp"

extern "C" int lumivarUnexpectedImport() { return eglGetError(); }
