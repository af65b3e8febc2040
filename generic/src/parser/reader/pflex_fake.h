// pflex_fake.h: a world text on disk, opened for the scanner, for the reader's
// tests.
#pragma once

#include <string>

struct ScanText {
    std::string path; // the temporary file holding the text

    // Writes text to a fresh file, resets the scanner and the version type and
    // opens the file.
    explicit ScanText(const std::string &text);
    // Closes the scanner and removes the file.
    ~ScanText();
};
