// wrlcheck.h: the world-checking tool: reads a VRML file into a world the way
// the plug-in does and reports what the reader said and what it built.
#pragma once

#include <string>
#include <vector>

// Runs the tool with its arguments (without the program name), writing what
// it prints to out and why a file was not read to err (null: to out too): 0
// the file was read, 1 the read failed or no shape of the world could be built
// (a file that does not open too), 2 a usage error. Each run makes and frees
// its own world.
int wrlCheckRun(const std::vector<std::string> &args, std::string *out,
                std::string *err = nullptr);
