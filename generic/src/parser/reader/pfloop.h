// pfloop.h: the reader loop, which turns the scanner's tokens into the parse
// nodes of a file: one per node statement, DEF, USE, PROTO and EXTERNPROTO,
// each field value handed to its node's class.
//
// One token loop reads the whole file and is re-entered for the node values
// of SFNode and MFNode fields and for PROTO bodies. Nesting is tracked by the
// parse-node list's depth and cursor: a node statement opens its level by
// consuming its '{', and every '}' closes one level wherever it is read.
//
// Errors are numbered messages with their line. An unknown node type is
// skipped with its block and the read goes on; an unknown field, a bad value,
// a misplaced node or the end of input inside a statement ends the read.
//
// Nesting: node values and PROTO bodies may nest qePFmaxNesting levels deep,
// far beyond what real worlds use (a few dozen levels). A level costs the
// reader about 1 KB of stack (2.5 KB with the address sanitizer), so the
// bound keeps a read within some 300 KB (700 KB) of stack whatever the file
// holds, and a hostile file cannot overflow a worker thread's stack: past it
// the read ends with -1 and the line, "Line %lu: nodes nested deeper than %d
// levels.".
#pragma once

#include <cstdint>

// What a loop reads.
enum QePFloopMode : int {
    qePEloopFile = 0,      // the whole file, to its end
    qePEloopSFNode = 1,    // one node statement: an SFNode value
    qePEloopMFNode = 2,    // one node statement: an element of an MFNode value
    qePEloopProtoBody = 3, // a PROTO body, to its closing '}'
};

// Reader loops that may be active inside one another: room for a figure of
// 256 joints, each an MFNode value of the one before, and what holds it.
inline constexpr int qePFmaxNesting = 300;

// Field and event names have at most this many characters; a longer one is
// refused as an unknown field (numbered message 113).
inline constexpr int qePFmaxFieldName = 255;

// 1 when the load that this thread reads for was asked to stop (Stop, or its
// instance goes away): the read and the traversal then end at the next node
// statement or node with -1, so that a stop ends even a long load at once.
// 0 for a read outside an instance (the checking tool).
int qePFstopRequested();

// Reads in the given mode: 0; -1 (error, with its message, or a stop); -5 out of memory;
// -11 a field read found a kinematic world (passed up unreported); -12 an
// instance field its PROTO lacks; -13 a field its node lacks. A file read
// (mode 0) that made nodes ends its list with a node of depth -1.
int qePFreadLoop(int mode);
// The node statements that the last file read skipped (unknown node types,
// types without a reader): a file that built no node from them still held
// nodes, and is no empty world.
int qePFskippedNodeCount();
// True when the node value just read ended in a recovery skip (numbered
// message 238) that took the '}' of the node whose field it is: the value
// ends there, its list too, and the loop reading that node's body closes it.
bool qePFvalueClosedItsOwner();

// The node-position flag: 1 once a VRML 2.0 node stands at the current
// place, so that a second one there, outside the top level and the top of a
// PROTO body, is refused (numbered message 210). Node values clear it around
// each value.
void qePFsetNodeFlag(int value);
int qePFgetNodeFlag();

// ---- token helpers ----

// Reads tokens up to a name and gives its lexeme (valid until the next token),
// length and line: 0; -1 at the end of input (numbered message 218) or after
// a scanner failure.
int qePFreadCHR(const char **text, uint32_t *length, uint32_t *line);
// Reads tokens up to one of the code, skipping commas: 0. Any other token
// stays with the scanner and its text (at most 127 characters) is copied into
// buffer (128 bytes): -1. End of input: message 218, -1.
int qePFreadCHRSelect(unsigned code, char *buffer);
// Reads one token: IS gives *isFlag 1; another is given back and *isFlag is 0.
// 0; -1 at the end of input (message 218) or after a scanner failure.
int qePFreadISX(int *isFlag);

// ---- ROUTE statements ----

// Registration point of the ROUTE statement reader: called right after the
// ROUTE keyword with its line, it reads the rest of the statement and makes
// its parse node; 0 or -1. Null takes it back.
void qePFsetRouteReader(int (*readRoute)(uint32_t line));
// The reader in force (for checks that the running program registered it).
using VpRouteReader = int (*)(uint32_t line);
VpRouteReader qePFgetRouteReader();
// Reads a ROUTE statement through the registered reader; without one,
// "'ROUTE' is unsupported yet." and -1.
int qePFreadRouteStatement(uint32_t line);

// Installs the loop, the node-position flag and the MFNode reader and its
// copy-and-free operations as the field readers' seams (pfread.h).
void qePFregisterReaderLoop();
