// qeleaf_fake.h: a recording stand-in for the services leaves use: the
// renderer's material update, the pausing of an owner's movie, and the
// deletion of texture movies and point-set Color records. Every other object
// service keeps its default, so the leaves' own deletion stays in force.
//
// Movies and Color records are plain qeMalloc blocks to it, freed when the
// leaf code deletes them.
#pragma once

#include <vector>

struct QeLeaf;
struct QeObj;

struct FakeLeafServices {
    std::vector<const QeLeaf *> materialsSet; // leaves whose material went to the renderer
    int materialResult = 0;                   // the renderer's answer
    std::vector<const QeObj *> moviesPaused;  // owners whose movie was paused
    std::vector<void *> moviesDeleted;        // movie records deleted (and freed)
    std::vector<void *> colorsDeleted;        // Color records deleted (and freed)

    FakeLeafServices();  // installs itself (one at a time)
    ~FakeLeafServices(); // restores the defaults
    FakeLeafServices(const FakeLeafServices &) = delete;
    FakeLeafServices &operator=(const FakeLeafServices &) = delete;

    // A block standing for a movie or a Color record.
    template <class T> static T *block() { return static_cast<T *>(newBlock()); }
    static void *newBlock();
};
