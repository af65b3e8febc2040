// qeinit.h: start-up and shutdown of the core, once per process across all
// plug-in instances: the renderer's viewer, the global word dictionary, the
// bookmarks, the numbered-message table, the global clean-up hooks, and the
// registrations through which the core's modules reach each other (the
// "Verbose" preference, the attribute-node field access, the image
// converters, the script glue).
//
// It lives in the plug-in layer because the image converters lie above the
// core; the renderer and the bookmarks are reached through coreseam.h.
#pragma once

// Start-up: 0; -1 after the fatal report "qeInit() : fails to initialize
// viewer." or "qeInit : fail to initialize the global word dictionary.". A
// numbered-message file that cannot be read logs "qeInit : fail to initialize
// the bilingual message table." (while the "error" category is on) and start-up
// goes on.
int qeInit();
// Shutdown: runs the global hooks from the last to the first (they save the
// bookmarks), frees the bookmarks and the numbered-message table and deletes
// the global word dictionary. 0.
int qeTerm();
// Opens the renderer's viewer: 0 or -1.
int qeOpenViewer();
// Numbered message 99 in an OK box (the About command with Shift held).
void qeShowAboutMessage();
