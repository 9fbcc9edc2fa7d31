// Our own declaration of the platform's <ui/PixelFormat.h> for the host: the
// pixel formats as libui names them, over the HAL's values.
#ifndef UI_PIXELFORMAT_H
#define UI_PIXELFORMAT_H

#include <stdint.h>

#include <hardware/hardware.h>

namespace android {

enum {
    PIXEL_FORMAT_UNKNOWN = 0,
    PIXEL_FORMAT_NONE = 0,
    PIXEL_FORMAT_RGBA_8888 = HAL_PIXEL_FORMAT_RGBA_8888,
    PIXEL_FORMAT_RGBX_8888 = HAL_PIXEL_FORMAT_RGBX_8888,
    PIXEL_FORMAT_RGB_888 = HAL_PIXEL_FORMAT_RGB_888,
    PIXEL_FORMAT_RGB_565 = HAL_PIXEL_FORMAT_RGB_565,
    PIXEL_FORMAT_BGRA_8888 = HAL_PIXEL_FORMAT_BGRA_8888,
};

typedef int32_t PixelFormat;

// 0 for a format with no whole bytes per pixel, or one not known.
uint32_t bytesPerPixel(PixelFormat format);

}  // namespace android

#endif
