// pflex.h: the scanner that cuts a VRML 1.0 or 2.0 file into tokens for the
// reader and the field readers.
//
// One longest-match pass over a growing byte buffer: no allocation per token
// (a lexeme stays in the buffer, terminated in place, valid until the next
// call), line counting, push-back of the last lexeme. Header lines set the
// file's version type and give no token; comments are skipped and the first
// one that is not a header is kept. Quoted strings are read by qePFreadDQC.
//
// Bytes from 0x80 up are name characters (UTF-8 DEF names stay whole); the
// other bytes that belong to no token are skipped silently, and nothing is
// ever written to standard output. A failure of the scanner itself (memory,
// a read error) is reported through qeFatalError; every later token is 0, so
// the read ends with -1.
#pragma once

#include <cstdint>

// Token codes, one per lexical class; qePFlexTypeName gives their names.
enum QePFlexType : unsigned {
    qePElexNone = 0, // a refused header line, or the scanner has failed
    qePElexDEC = 1,  // decimal integer: [+-]?digits
    qePElexHEX = 2,  // "0x" and hexadecimal digits, no sign
    qePElexFLT = 3,  // real number; a lone point (signed or not) too
    qePElexCHR = 4,  // name, also a number run on into name characters (1a, 1e, -0x1)
    qePElexSTR = 5,  // never produced
    qePElexOB1 = 6,  // {
    qePElexCB1 = 7,  // }
    qePElexOB2 = 8,  // [
    qePElexCB2 = 9,  // ]
    qePElexOB3 = 10, // (
    qePElexCB3 = 11, // )
    qePElexDQC = 12, // " alone; the body follows through qePFreadDQC
    qePElexCMA = 13, // ,
    qePElexFLD = 14, // "field" or "exposedField"
    qePElexEVT = 15, // "eventIn" or "eventOut"
    qePElexUSE = 16, // "USE"
    qePElexPRO = 17, // "PROTO"
    qePElexEXT = 18, // "EXTERNPROTO"
    qePElexROU = 19, // "ROUTE"
    qePElexTOX = 20, // "TO"
    qePElexISX = 21, // "IS"
    qePElexNUL = 22, // "NULL"
    qePElexXF1 = 23, // "fields" (VRML 1.0 field declaration)
    qePElexDF1 = 24, // "DEF", white space (LFs not yet counted) and a name, one lexeme
    qePElexDF2 = 25, // "DEF", white space and '"'; the quoted name follows
    qePElexV10 = 26, // header "#VRML V1.0 ascii ..." (handed to the version setter)
    qePElexV20 = 27, // header "#VRML V2.0 utf8 ..."
    qePElexVD1 = 28, // header "#VRML Draft #1 V2.0 utf8 ..."
    qePElexVD2 = 29, // header "#VRML Draft #2 V2.0 utf8 ..."
    qePElexVD3 = 30, // header "#VRML Draft #3 V2.0 utf8 ..."
    qePElexEOF = 31, // end of input
};

// Drops the kept comment line and opens the file ("rb"), closing one still
// open; 0, or -1 when it does not open.
int qePFyyopen(const char *path);
// Closes the file and drops the buffer and the kept comment line.
void qePFyyclose();
// The input bytes not scanned yet: what the open file held when it was
// opened, less what was scanned of it; 0 without a file.
uint64_t qePFyyremaining();
// The bytes skipped since the file was opened that belong to no token (control
// bytes, NUL): a file without a header made of them is no VRML text.
uint64_t qePFyystrayBytes();
// Line 1, buffer dropped; the next qePFyylex starts afresh on the open file.
void qePFyyreset();

// The next token code; its lexeme (terminated, valid until the next call of
// any scanner function), the lexeme's length and the current line.
unsigned qePFyylex(const char **text, uint32_t *length, uint32_t *line);
// The numeric list readers' fast path, for use inside a bracketed list: reads
// whole elements of plain numbers (components numbers each) straight from the
// buffer into out, at most max elements, skipping the white space and commas
// around them, and gives the count read. It stops before the first element
// that holds anything else (a hexadecimal or other odd form, a number the
// converter refuses or that lies out of range, a comment, a bracket, a name)
// or that reaches the end of what is buffered, and leaves that element whole
// to qePFyylex: its errors, messages and line numbers are the token path's.
// Floats take decimal forms with a point and an exponent and give what
// qePFatoiFloat gives; Int32s take digits with a sign only, as qePFatoiInt32
// reads them.
int qePFyyscanFloats(float *out, int components, int max);
int qePFyyscanInt32s(int32_t *out, int max);
// Pushes the characters of the last lexeme back so the next qePFyylex reads
// them again.
void qePFyyunput(const char *text, uint32_t length);
// The next raw byte, -1 at the end of input.
int qePFyyinput();
// The next byte with CR dropped; an LF counts a line and is returned.
int qePFgetc();
// One more line (the reader counts the LFs inside a DEF lexeme itself).
void qePFincLineNo();

// The file's first comment line that is not a header, with its '#' and line
// end (at most 255 characters); null when none.
const char *qePFgetVRMLFileFormat();
// Skips a comment after its '#' up to and with its LF; keeps it as the file's
// comment line when there is none yet. 0, -1 at the end of input, -5.
int qePFyySkipComment();
// Error recovery: skips up to the '}' that closes the block at depth (braces
// in strings and comments count too). 0, or -1 at the end of input.
int qePFyySkipBlock(int depth);
// Reads a quoted string body after its opening '"' into a new text (*out, the
// caller frees it with qeFree): a '"' ends it unless a backslash escapes it
// (one not escaped itself, as the second of two backslashes is); nothing is
// unescaped: the text is kept as written. 0, -1 at the end of input, -5.
int qePFreadDQC(char **out);

// Debugging: writes the token to the debugger output.
void qePFprintToken(const char *text, uint32_t length, unsigned code, uint32_t line);
