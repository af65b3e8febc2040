// render_offscreen.h: the offscreen rendering tool: loads a world file as the
// plug-in's loader does (a world of its own, made current, the file prepared
// as a delivered file and entered in the world's URL cache, built object by
// object), draws one frame from the user's eye and writes it as a binary
// PPM image; asked to, it then casts a ray into the world, or the eye's ray
// through a pixel, and prints the nearest object it hits.
#pragma once

#include <string>
#include <vector>

// Runs the tool with its arguments (without the program name): "[--size WxH]
// [--ray X0,Y0,Z0,X1,Y1,Z1] [--pick X,Y] world out.ppm". Its answers (the
// "ray:" and "pick:" lines, the help) go to out; the reader's notes, what
// failed and the usage of a wrong call to err (null: to out too). 0 the
// image was written; 1 the world could not be loaded or drawn, or the image
// not written (no image file is left behind); 2 a usage error.
int renderOffscreenRun(const std::vector<std::string> &args, std::string *out,
                       std::string *err = nullptr);
