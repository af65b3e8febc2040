// coreseam.h: what the start-up and shutdown of the core need of the renderer
// and the world runtime: opening the renderer's viewer, and reading, saving and
// freeing the bookmarks.
//
// Those parts register their functions here; until they do, the viewer opens
// without doing anything and there are no bookmarks to read, save or free.
#pragma once

// The registered functions; a null member keeps its default (in brackets).
struct QeCoreSeam {
    int (*renderInitViewer)();    // opens the renderer's viewer; 0 or -1 [0]
    void (*readBookmark)();       // reads the bookmark file into the list [none]
    void (*saveBookmark)();       // writes the list to the bookmark file [none]
    void (*deleteAllBookmarks)(); // frees every bookmark [none]
};

// Installs the functions (null members keep the defaults); null restores every
// default.
void qeSetCoreSeam(const QeCoreSeam *seam);
// The functions in force.
const QeCoreSeam &qeCoreSeam();
