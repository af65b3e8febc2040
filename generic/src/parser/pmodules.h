// pmodules.h: registration of the node modules in the node-class table; each
// replaces whatever class stood for its node type before.
#pragma once

void qePFregisterNodeModules();
