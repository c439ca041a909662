// Fuzzes the background picture loader: any file gives a picture within the limits or an error
// number with a message, without fault and without decoding a picture too large to hold.
#include <QCoreApplication>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/check.h"
#include "fuzz/support.h"
#include "platform/background.h"
#include "platform/errors.h"

using mirelo::fuzz::check;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The picture format plug-ins are found through the application.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static mirelo::fuzz::ScratchFile scratch("BackPic.bmp");
    QImage image;
    const int error = mirelo::platform::loadBackgroundPicture(scratch.write(data, size), image);
    if (error != 0) {
        check(image.isNull(), "a picture with an error");
        check(mirelo::fuzz::isKnownError(error), "an unknown error number");
        return 0;
    }
    check(!image.isNull(), "no picture and no error");
    check(image.width() <= mirelo::platform::kBackPicMaxSide &&
              image.height() <= mirelo::platform::kBackPicMaxSide,
          "a picture larger than the limit");
    return 0;
}
