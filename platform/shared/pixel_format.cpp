// libui's bytesPerPixel, for both host platforms' graphics buffers.
#include <ui/PixelFormat.h>

namespace android {

uint32_t bytesPerPixel(PixelFormat format) {
    switch (format) {
        case PIXEL_FORMAT_RGBA_8888:
        case PIXEL_FORMAT_RGBX_8888:
        case PIXEL_FORMAT_BGRA_8888: return 4;
        case PIXEL_FORMAT_RGB_888: return 3;
        case PIXEL_FORMAT_RGB_565: return 2;
        default: return 0;
    }
}

}  // namespace android
