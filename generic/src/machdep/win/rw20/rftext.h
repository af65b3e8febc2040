// rftext.h: the text builder: a text leaf becomes one clump holding a copy
// of each character's glyph, laid out line by line by the text's
// justification, spacing, lengths and maxExtent, in text units (one em is
// the font size).
#pragma once

#include <string>
#include <vector>

struct QeAsciiText;
struct QeObj;

// Builds the clump of the object's first leaf, a text leaf, and shows it in
// its world's scene: 0 or -1.
int qeRwSetAsciiText(QeObj *obj);
// "" and "BEGIN" 0, "FIRST" 1, "MIDDLE" 2, "END" 3; another string -1 after a warning.
int qeRwStringToJustificationType(const char *string);
// The lines as they are drawn, first line first, and each line's length: the
// line order reversed for horizontal text going upward (topToBottom 0) or
// vertical text going leftward, the characters reversed for horizontal text
// running leftward or vertical text running upward. 0, or -1 without strings.
int GenTranslatedTextTable(const QeAsciiText *text, std::vector<float> *lengths,
                           std::vector<std::string> *strings);
