// imageinit.h: puts the image converters of this folder behind the system's
// converter registration (imgconv.h), so that fetched JPEG and GIF textures
// become BMP files and AVI movies movie strips. The global start-up calls it once; calling it again
// does no harm.
#pragma once

// Registers the JPEG, GIF and AVI converters.
void qeInitImageConverters();
