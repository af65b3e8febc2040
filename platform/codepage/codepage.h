// codepage.h: text between the "ANSI" code page of the "A" calls and 16-bit
// characters (UTF-16, low byte first), as the platform the
// system was written for converts it. The ANSI code page follows the user's
// language (langid.h): 932 (Shift-JIS as that platform extends it) for
// Japanese, else 1252 (Western European); the conversions run over iconv.
//
// A byte sequence the code page does not define becomes the character '?',
// and a character the code page lacks becomes the byte '?' (the platform's
// default character), so a conversion never fails on its text.
#pragma once

#include <cstdint>

enum : unsigned { CP_ACP = 0, CP_SJIS = 932, CP_WESTERN = 1252 };

// The ANSI code page now: 932 when the user's language is Japanese, else 1252.
unsigned qeAnsiCodePage();
// 1 when byte starts a two-byte character of the code page (CP_ACP: the ANSI
// one): 0x81-0x9F and 0xE0-0xFC of code page 932; never for 1252.
int qeIsLeadByte(unsigned codePage, uint8_t byte);

// Converts count bytes of text (-1: up to and with its zero) of the code page
// (CP_ACP, 932 or 1252) into at most wideCount characters of wide; with a
// wideCount of 0 only counts. The characters written (or needed), 0 for an
// unknown code page, a null text or too small a buffer. Flags are ignored.
int MultiByteToWideChar(unsigned codePage, unsigned flags, const char *text, int count,
                        uint16_t *wide, int wideCount);
// The other way: count characters (-1: up to and with the zero) into at most
// size bytes of text (0: only counts). *usedDefault, when not null, tells
// whether a character became '?'. The default character is always '?'.
int WideCharToMultiByte(unsigned codePage, unsigned flags, const uint16_t *wide, int count,
                        char *text, int size, const char *defaultChar, int *usedDefault);
