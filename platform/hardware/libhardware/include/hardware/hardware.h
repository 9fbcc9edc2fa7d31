/*
 * Our own declaration of the platform's <hardware/hardware.h>, which no Debian
 * package carries. Of it, platform code here needs only what it includes: the
 * HAL pixel formats and the native handle, both from the packaged system-core
 * headers. The module interface (hw_module_t and friends) is not declared.
 */
#ifndef ANDROID_INCLUDE_HARDWARE_HARDWARE_H
#define ANDROID_INCLUDE_HARDWARE_HARDWARE_H

#include <stdint.h>
#include <sys/cdefs.h>

#include <cutils/native_handle.h>
#include <system/graphics.h>

#endif
