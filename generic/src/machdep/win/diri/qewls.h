// qewls.h: the world location server's query: over a short connection of its
// own, one NUL-terminated text line each way, it tells which shared-world
// server to use for a world at the user's place, or which world to go to.
#pragma once

struct QeInstance;
struct QeRotateTrans;

// The query text into out (size bytes, at most 256 used):
// "f,<ip>,<url>,<x>,<y>,<z>,<retry>,<host>,<port>" with x, y, z as "%f" or
// empty without a place, the retry field empty for '0'. The length with its
// NUL, or -1 when a field does not fit (nothing is sent then).
int qeWLSBuildQuery(char *out, int size, const char *ip, const char *worldUrl,
                    const QeRotateTrans *where, char retry, const char *prevHost,
                    const char *prevPort);
// Reads an answer: 'f' at byte 0, kind at byte 2 ('0' a server "host,port":
// kind 0; '1' or '2' a URL: kind 1), the text from byte 4 copied into text
// (shorter than capacity). 0, or -1 for anything else.
int qeWLSParseAnswer(const char *answer, int *kind, char *text, int capacity);
// The whole query to host:port: 0 with *kind and text; -1 after numbered box
// 53 (no world URL, no connection, no answer within the limit, a bad answer).
int qeWLSQuery(QeInstance *inst, int *kind, char *text, int capacity, const char *host,
               const char *port, const char *worldUrl, const QeRotateTrans *where, char retry,
               const char *prevHost, const char *prevPort);
