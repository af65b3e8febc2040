// pnode_fake.h: a world for the node-module tests: files read and traversed
// into it, or parse nodes made by hand under the reader's context (current
// world, element stack), so a module can be tried without the modules that
// would enclose it.
#pragma once

#include "pfnodelist.h"
#include "pfparse_fake.h"

#include <memory>
#include <string>
#include <vector>

struct ModuleWorld : ParseWorld {
    std::vector<std::unique_ptr<VpNodeList>> nodes; // hand-made nodes
    VpNodeList *head = nullptr;                     // nodes of a read file
    VpNodeList *tail = nullptr;
    bool open = false; // a reader context is pushed

    ModuleWorld();
    ~ModuleWorld();
    // Reads a file and sets the world's defaults, ready for the traversal
    // from head: 0, or -100 when that fails.
    int parse(const std::string &text);
    // Reads and traverses a file: the traversal's status.
    int read(const std::string &text);
    // A hand-made node of the type and dialect with its class record made
    // (while it is the current node), parent as given.
    VpNodeList *node(int type, int dialect, VpNodeList *parent = nullptr,
                     const char *def = nullptr);
};
