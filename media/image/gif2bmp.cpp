// gif2bmp.cpp: GIF to BMP conversion through a temporary file of rows.
#include "gif2bmp.h"

#include "bmpwrite.h"
#include "gifread.h"
#include "message.h"
#include "qealloc.h"
#include "qelocal.h"
#include "tempfile.h"
#include "qepath.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why a conversion failed; the texts follow "qeGif2Bmp : " in the warning.
enum GifFailure {
    GIF_OK,
    GIF_NO_MEMORY,
    GIF_NO_NAME,
    GIF_OPEN,
    GIF_READ,
    GIF_WRITE,
    GIF_SEEK,
    GIF_NO_FOLDER,
    GIF_MAKE_FOLDER,
    GIF_SUBROUTINE,
    GIF_TOO_LARGE,
};
const char *const failureTexts[] = {
    "",
    "cannot allocate memory.\n",
    "no file name.\n",
    "failed to open file.\n",
    "failed to read data from file.\n",
    "failed to write data to file.\n",
    "failed to move file pointer.\n",
    "failed to get module directory name.\n",
    "failed to make temporary directory.\n",
    "caught error from subroutine.\n",
    "image too large.\n",
};

enum {
    TEMP_KIND = 7,     // the system's folder of the files it makes
    TEMP_ATTEMPTS = 3, // tries to create the temporary file when its folder vanishes
};

// Making the temporary folder and a file in it, and removing a file and then
// the folder when empty, are each one step for the conversions of this
// process, so that one never removes the folder another is about to use.
std::mutex folderLock;

// Mask colours: entry 0 black where the picture is transparent, entry 1 white.
const uint8_t maskColors[8] = {0, 0, 0, 0, 255, 255, 255, 0};

// One conversion: its files, buffers and the picture read from the header.
struct GifJob {
    const char *maskPath;             // the mask to write, null for none
    FILE *gif;                        // the GIF, while open
    FILE *bmp;                        // the BMP, while open
    FILE *temp;                       // the rows in file order, while open
    FILE *mask;                       // the mask, while open
    int maskBegun;                    // this call created or truncated the mask, a plain file
    char folder[QE_MAX_PATH];         // the temporary folder, "" before it is known
    char tempPath[QE_MAX_PATH];       // the temporary file, "" while there is none
    QeGifReader *reader;              // the reader's state
    uint8_t *table;                   // the BMP colour table, B, G, R, 0
    uint8_t *row;                     // one row of pixel values
    int width;                        // pixels per row
    int height;                       // rows
    int transparent;                  // transparent colour index, -1 for none
    int colors;                       // colour table entries
    int interlaced;                   // rows are stored in four passes
    uint8_t red[QE_GIF_MAX_COLORS];   // the colour table's red values
    uint8_t green[QE_GIF_MAX_COLORS]; // its green values
    uint8_t blue[QE_GIF_MAX_COLORS];  // its blue values
    QeBmpFileHeader fileHeader;       // the BMP's file header
    QeBmpInfoHeader infoHeader;       // the BMP's info header
};

// Closes *file when open: 0, or -1 when data could not be written.
int closeFile(FILE **file) {
    if (!*file) return 0;
    int status = std::fclose(*file);
    *file = nullptr;
    return status == 0 ? 0 : -1;
}

GifFailure openFiles(GifJob *job, const char *gifPath, const char *bmpPath) {
    if (!gifPath || !bmpPath) return GIF_NO_NAME;
    job->gif = std::fopen(gifPath, "rb");
    if (!job->gif) return GIF_OPEN;
    job->bmp = std::fopen(bmpPath, "wb");
    return job->bmp ? GIF_OK : GIF_OPEN;
}

GifFailure readHeader(GifJob *job) {
    job->reader = qeNew<QeGifReader>();
    if (!job->reader) return GIF_NO_MEMORY;
    if (qeReadGifHeader(job->reader, job->gif, &job->width, &job->height, job->red, job->green,
                        job->blue, &job->transparent, &job->colors, &job->interlaced) != 0)
        return GIF_SUBROUTINE;
    return qeBmpSizeAllowed(job->width, job->height) ? GIF_OK : GIF_TOO_LARGE;
}

int depthFor(int colors) {
    return colors == 2 ? 1 : colors <= 16 ? 4 : 8;
}

GifFailure writeBmpHeader(GifJob *job) {
    job->table = qeNew<uint8_t>(size_t(job->colors) * 4);
    if (!job->table) return GIF_NO_MEMORY;
    for (int i = 0; i < job->colors; ++i) {
        job->table[4 * i] = job->blue[i];
        job->table[4 * i + 1] = job->green[i];
        job->table[4 * i + 2] = job->red[i];
    }
    QeBmpInfoHeader *info = &job->infoHeader;
    info->width = job->width;
    info->height = job->height;
    info->bitCount = uint16_t(depthFor(job->colors));
    info->clrUsed = job->colors;
    info->colors = job->table;
    if (qeSetBMPHeader(&job->fileHeader, info) != 0 ||
        qeWriteBMPHeaders(job->bmp, &job->fileHeader, info) != 0)
        return GIF_SUBROUTINE;
    job->row = qeNew<uint8_t>(size_t(job->width));
    return job->row ? GIF_OK : GIF_NO_MEMORY;
}

// Creates the temporary file exclusively (mode 0600) under a name of its own,
// so that neither another conversion nor a planted link can be written through.
GifFailure createTempFile(GifJob *job) {
    static const char pattern[] = "/ahoXXXXXX";
    size_t n = std::strlen(job->folder);
    for (int attempt = 0; attempt < TEMP_ATTEMPTS; ++attempt) {
        if (mkdir(job->folder, 0700) != 0 && errno != EEXIST) return GIF_MAKE_FOLDER;
        std::memcpy(job->tempPath, job->folder, n);
        std::memcpy(job->tempPath + n, pattern, sizeof pattern);
        int fd = mkstemp(job->tempPath);
        if (fd >= 0) {
            job->temp = fdopen(fd, "w+b");
            if (job->temp) return GIF_OK;
            close(fd);
            unlink(job->tempPath);
            job->tempPath[0] = '\0';
            return GIF_OPEN;
        }
        job->tempPath[0] = '\0';
        if (errno != ENOENT) return GIF_OPEN; // ENOENT: another process removed the folder
    }
    return GIF_OPEN;
}

GifFailure openTemp(GifJob *job) {
    char base[QE_MAX_PATH];
    if (qeMFgetTzDirName(TEMP_KIND, base, sizeof base) == 0) return GIF_NO_FOLDER;
    std::lock_guard<std::mutex> hold(folderLock);
    std::string folder;
    if (qeMFmakeOwnTempDir(&folder) != 0) return GIF_MAKE_FOLDER;
    folder += "gif2bmp";
    if (folder.size() + std::strlen("/ahoXXXXXX") >= sizeof job->tempPath) return GIF_MAKE_FOLDER;
    std::memcpy(job->folder, folder.c_str(), folder.size() + 1);
    return createTempFile(job);
}

GifFailure decodeRows(GifJob *job) {
    for (int y = 0; y < job->height; ++y) {
        ReadGifImage(job->reader, job->gif, job->row, job->width, 0);
        if (std::fwrite(job->row, 1, size_t(job->width), job->temp) != size_t(job->width))
            return GIF_WRITE;
    }
    closeFile(&job->gif);
    return GIF_OK;
}

// Where image row r lies in the temporary file: interlaced rows come in four
// passes (every 8th row from 0, every 8th from 4, every 4th from 2, the odd ones).
long fileRow(long r, long height, int interlaced) {
    if (!interlaced) return r;
    long pass1 = (height + 7) / 8;
    long pass2 = height > 4 ? (height - 4 + 7) / 8 : 0;
    long pass3 = height > 2 ? (height - 2 + 3) / 4 : 0;
    if (r % 8 == 0) return r / 8;
    if (r % 8 == 4) return pass1 + (r - 4) / 8;
    if (r % 4 == 2) return pass1 + pass2 + (r - 2) / 4;
    return pass1 + pass2 + pass3 + (r - 1) / 2;
}

// Writes the rows bottom-up to out; for a mask (maskIndex 0 or more) each
// value becomes 0 where it is maskIndex and 1 elsewhere.
GifFailure writeRows(GifJob *job, FILE *out, const QeBmpInfoHeader *info, int maskIndex) {
    size_t width = size_t(job->width);
    for (long r = job->height - 1; r >= 0; --r) {
        long at = fileRow(r, job->height, job->interlaced) * job->width;
        if (std::fseek(job->temp, at, SEEK_SET) != 0) return GIF_SEEK;
        if (std::fread(job->row, 1, width, job->temp) != width) return GIF_READ;
        for (size_t x = 0; maskIndex >= 0 && x < width; ++x)
            job->row[x] = job->row[x] != maskIndex;
        if (qeWriteBMPRow(out, info, job->row) != 0) return GIF_SUBROUTINE;
    }
    return GIF_OK;
}

// Only a plain file is ever removed again; a device given as the mask stays.
int isPlainFile(FILE *file) {
    struct stat st {};
    return fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
}

GifFailure writeMask(GifJob *job) {
    job->mask = std::fopen(job->maskPath, "wb");
    if (!job->mask) return GIF_OPEN;
    job->maskBegun = isPlainFile(job->mask);
    QeBmpFileHeader fileHeader{};
    QeBmpInfoHeader info = job->infoHeader;
    info.bitCount = 1;
    info.clrUsed = 2;
    info.colors = maskColors;
    if (qeSetBMPHeader(&fileHeader, &info) != 0 ||
        qeWriteBMPHeaders(job->mask, &fileHeader, &info) != 0)
        return GIF_SUBROUTINE;
    GifFailure failure = writeRows(job, job->mask, &info, job->transparent);
    if (failure != GIF_OK) return failure;
    return closeFile(&job->mask) == 0 ? GIF_OK : GIF_WRITE;
}

GifFailure convert(GifJob *job, const char *gifPath, const char *bmpPath, int *hasTransparency) {
    GifFailure failure;
    if ((failure = openFiles(job, gifPath, bmpPath)) || (failure = readHeader(job)) ||
        (failure = writeBmpHeader(job)) || (failure = openTemp(job)) ||
        (failure = decodeRows(job)) || (failure = writeRows(job, job->bmp, &job->infoHeader, -1)))
        return failure;
    if (closeFile(&job->bmp) != 0) return GIF_WRITE;
    if (hasTransparency) *hasTransparency = job->transparent >= 0;
    if (job->transparent < 0 || !job->maskPath) return GIF_OK;
    return writeMask(job);
}

void cleanUp(GifJob *job, GifFailure failure) {
    closeFile(&job->gif);
    closeFile(&job->bmp);
    closeFile(&job->temp);
    closeFile(&job->mask);
    if (job->folder[0]) {
        std::lock_guard<std::mutex> hold(folderLock);
        if (job->tempPath[0]) unlink(job->tempPath);
        rmdir(job->folder); // fails, as it should, while another conversion uses it
    }
    if (failure != GIF_OK && job->maskBegun) std::remove(job->maskPath);
    qeFree(job->reader);
    qeFree(job->table);
    qeFree(job->row);
}

} // namespace

int qeConvertGif2Bmp(const char *gifPath, const char *bmpPath, const char *maskPath,
                     int *hasTransparency) {
    if (hasTransparency) *hasTransparency = 0;
    GifJob *job = qeNew<GifJob>();
    if (!job) {
        qeLogWarning("qeGif2Bmp : %s", failureTexts[GIF_NO_MEMORY]);
        return -1;
    }
    job->maskPath = maskPath;
    GifFailure failure = convert(job, gifPath, bmpPath, hasTransparency);
    cleanUp(job, failure);
    qeFree(job);
    if (failure == GIF_OK) return 0;
    qeLogWarning("qeGif2Bmp : %s", failureTexts[failure]);
    return -1;
}
