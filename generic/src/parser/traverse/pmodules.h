// pmodules.h: registration of the node modules in the node-class table; each
// replaces whatever class stood for its node type before.
#pragma once

// Also gives PROTO instance builds the modules' delete of the records a body
// builds besides its representative.
void qePFregisterNodeModules();
