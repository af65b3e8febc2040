// imageinit.cpp: registration of the image converters.
#include "imageinit.h"

#include "avi2bmp.h"

#include "gif2bmp.h"
#include "imgconv.h"
#include "jpg2bmp.h"

void qeInitImageConverters() {
    qeSetImageConverters(qeConvertJpg2Bmp, qeConvertGif2Bmp);
    qeSetMovieConverter(qeConvertAvi2Bmp);
}
