// jpg2bmp.cpp: JPEG to BMP conversion over the JPEG library.
//
// The library reports a fatal error by calling the error manager's exit,
// which here jumps back (longjmp) to the one frame that set the way back
// (decodeGuarded). Every frame the jump can skip is the library's own or one
// of the plain functions below: none of them holds an object with a
// destructor, and all memory of a decoding belongs to the library, which
// frees it in jpeg_destroy_decompress.
#include "jpg2bmp.h"

#include "bmpwrite.h"
#include "message.h"
#include "qealloc.h"

#include <array>
#include <atomic>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// The converter's own messages for the library's error manager, codes 1000
// to 1043; only the two the converter raises have a text.
enum {
    JPG_FIRST_MESSAGE = 1000,
    JPG_BAD_OUTPUT_SPACE = 1005, // the BMP output takes grey or RGB only
    JPG_TOO_MANY_COLORS = 1039,  // the colour map has more entries than the BMP
    JPG_LAST_MESSAGE = 1043,
};

constexpr std::array<const char *, JPG_LAST_MESSAGE - JPG_FIRST_MESSAGE + 1> makeMessages() {
    std::array<const char *, JPG_LAST_MESSAGE - JPG_FIRST_MESSAGE + 1> table{};
    table[JPG_BAD_OUTPUT_SPACE - JPG_FIRST_MESSAGE] = "BMP output must be grayscale or RGB";
    table[JPG_TOO_MANY_COLORS - JPG_FIRST_MESSAGE] =
        "Output file format cannot handle %d colormap entries";
    return table;
}
constexpr auto jpgMessages = makeMessages();

enum {
    FILE_HEADER_BYTES = 14,
    WINDOWS_INFO_BYTES = 40,
    OS2_INFO_BYTES = 12,
    MAP_ENTRIES = 256, // entries of the colour map of an 8-bit BMP
};

// The library's error manager with the way back to the converter; the
// library holds a pointer to its first member, which is a pointer to it.
struct QeJpgErrorExit {
    jpeg_error_mgr pub; // the library's error manager, with the exit and output below
    jmp_buf back;       // decodeGuarded's frame
};

// A progressive file may hold any number of scans, and the decoder makes a
// pass over the whole picture for each: a file of thousands of tiny scans
// would keep it busy for minutes. Real encoders write a few dozen.
constexpr int kMaxScans = 500;

struct QeBmpDestination;
// Stores the decoded row of the one-row buffer into the whole image.
typedef void (*QeBmpPutRows)(j_decompress_ptr cinfo, QeBmpDestination *dest);

// The BMP output: rows are kept in the library's virtual array until the
// last has been decoded, since a BMP stores the bottom row first.
struct QeBmpDestination {
    FILE *output;                // the BMP file
    JSAMPARRAY buffer;           // the one-row buffer the decoder fills
    JDIMENSION bufferHeight;     // rows the decoder gives per call: 1
    QeBmpPutRows putRows;        // the pixel-row or gray-row writer
    int os2;                     // 1: OS/2 headers, else Windows ones
    jvirt_sarray_ptr wholeImage; // the padded rows, the top one first
    JDIMENSION dataWidth;        // bytes of pixel data in a row
    JDIMENSION rowWidth;         // dataWidth rounded up to a multiple of 4
    JDIMENSION padBytes;         // rowWidth - dataWidth
    JDIMENSION currentRow;       // the next row to store
};

// One conversion, in one block of plain memory.
struct QeJpgJob {
    jpeg_decompress_struct cinfo; // the decoder
    QeJpgErrorExit error;         // its error manager
    QeBmpDestination dest;        // the BMP output
    jpeg_progress_mgr progress;   // the scan bound's hook
    FILE *jpg;                    // the JPEG file
    FILE *bmp;                    // the BMP file
};

std::atomic<bool> bannerShown{false}; // the verbose banner is printed once per process

// ---- messages and the way back ----

void logLibraryText(const char *text) noexcept {
    try {
        qeLogWarning("qeJpg2Bmp: %s", text);
    } catch (...) {
        // Out of memory for the log line: the status still tells the failure.
    }
}

void outputMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    logLibraryText(text);
}

void errorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<QeJpgErrorExit *>(cinfo->err)->back, 1);
}

// The library's progress call: ends a decoding whose scans pass the bound,
// through the same jump as an error.
void limitScans(j_common_ptr cinfo) {
    auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number <= kMaxScans) return;
    qeLogWarning("qeJpg2Bmp: a picture of more than %d scans is refused.", kMaxScans);
    std::longjmp(reinterpret_cast<QeJpgErrorExit *>(cinfo->err)->back, 1);
}

// ---- the comment marker ----

unsigned nextByte(j_decompress_ptr cinfo) {
    jpeg_source_mgr *src = cinfo->src;
    if (src->bytes_in_buffer == 0 && !(*src->fill_input_buffer)(cinfo))
        ERREXIT(cinfo, JERR_CANT_SUSPEND);
    --src->bytes_in_buffer;
    return *src->next_input_byte++;
}

void printCommentChar(unsigned ch, int *afterReturn) {
    if (ch == '\r')
        std::fputc('\n', stderr);
    else if (ch == '\n') {
        if (!*afterReturn) std::fputc('\n', stderr);
    } else if (ch == '\\')
        std::fputs("\\\\", stderr);
    else if (std::isprint(int(ch)))
        std::fputc(int(ch), stderr);
    else
        std::fprintf(stderr, "\\%03o", ch);
    *afterReturn = ch == '\r';
}

// Consumes a comment, printing it only while tracing. A length below 2
// cannot even cover its own two bytes: the file is broken.
boolean readComment(j_decompress_ptr cinfo) {
    int traced = cinfo->err->trace_level >= 1;
    long length = long(nextByte(cinfo)) << 8;
    length += nextByte(cinfo);
    length -= 2;
    if (length < 0) ERREXIT(cinfo, JERR_BAD_LENGTH);
    if (traced) std::fprintf(stderr, "Comment, length %ld:\n", length);
    int afterReturn = 0;
    for (; length > 0; --length) {
        unsigned ch = nextByte(cinfo);
        if (traced) printCommentChar(ch, &afterReturn);
    }
    if (traced) std::fputc('\n', stderr);
    return TRUE;
}

// ---- options ----

void showBannerOnce(j_decompress_ptr cinfo) {
    if (bannerShown.exchange(true)) return;
    std::fprintf(stderr, "Jpg2Bmp : based on IJG program djpeg.\n");
    const char *const *texts = cinfo->err->jpeg_message_table;
    std::fprintf(stderr, "%s\n%s\n", texts[JMSG_VERSION], texts[JMSG_COPYRIGHT]);
}

void applyOptions(j_decompress_ptr cinfo, const QeJpgOptions *o) {
    if (o->dctMethod < JDCT_ISLOW || o->dctMethod > JDCT_FLOAT || o->ditherMode < JDITHER_NONE ||
        o->ditherMode > JDITHER_FS)
        ERREXIT(cinfo, JERR_NOT_COMPILED);
    if (o->colors > 0) {
        cinfo->desired_number_of_colors = o->colors;
        cinfo->quantize_colors = TRUE;
    }
    cinfo->dct_method = J_DCT_METHOD(o->dctMethod);
    cinfo->dither_mode = J_DITHER_MODE(o->ditherMode);
    if (o->grayscale) cinfo->out_color_space = JCS_GRAYSCALE;
    if (o->memoryLimit > 0) cinfo->mem->max_memory_to_use = long(o->memoryLimit) * 1000L;
    cinfo->do_fancy_upsampling = o->fancyUpsampling ? TRUE : FALSE;
    cinfo->two_pass_quantize = o->twoPassQuantize ? TRUE : FALSE;
    cinfo->scale_num = JDIMENSION(o->scaleNum);
    cinfo->scale_denom = JDIMENSION(o->scaleDenom);
    if (o->fast) {
        cinfo->two_pass_quantize = FALSE;
        cinfo->dither_mode = JDITHER_ORDERED;
        if (o->colors <= 0) cinfo->desired_number_of_colors = 216;
        cinfo->dct_method = JDCT_IFAST;
        cinfo->do_fancy_upsampling = FALSE;
    }
    if (o->verbose) {
        showBannerOnce(cinfo);
        ++cinfo->err->trace_level;
    }
}

// ---- the BMP output ----

JSAMPROW nextImageRow(j_decompress_ptr cinfo, QeBmpDestination *dest) {
    JSAMPARRAY rows = (*cinfo->mem->access_virt_sarray)(
        reinterpret_cast<j_common_ptr>(cinfo), dest->wholeImage, dest->currentRow++, 1, TRUE);
    return rows[0];
}

// 24 bits: R, G, B become B, G, R.
void putPixelRows(j_decompress_ptr cinfo, QeBmpDestination *dest) {
    JSAMPROW in = dest->buffer[0], out = nextImageRow(cinfo, dest);
    for (JDIMENSION x = 0; x < cinfo->output_width; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
    std::memset(out, 0, dest->padBytes);
}

// 8 bits: grey values or colour map indexes as they are.
void putGrayRows(j_decompress_ptr cinfo, QeBmpDestination *dest) {
    JSAMPROW out = nextImageRow(cinfo, dest);
    std::memcpy(out, dest->buffer[0], dest->dataWidth);
    std::memset(out + dest->dataWidth, 0, dest->padBytes);
}

void createDestination(j_decompress_ptr cinfo, QeBmpDestination *dest, int os2Flag) {
    if (cinfo->out_color_space == JCS_GRAYSCALE)
        dest->putRows = putGrayRows;
    else if (cinfo->out_color_space == JCS_RGB)
        dest->putRows = cinfo->quantize_colors ? putGrayRows : putPixelRows;
    else
        ERREXIT(cinfo, JPG_BAD_OUTPUT_SPACE);
    dest->os2 = os2Flag == 1;
    jpeg_calc_output_dimensions(cinfo);
    dest->dataWidth = cinfo->output_width * JDIMENSION(cinfo->output_components);
    dest->rowWidth = (dest->dataWidth + 3) & ~JDIMENSION(3);
    dest->padBytes = dest->rowWidth - dest->dataWidth;
    j_common_ptr common = reinterpret_cast<j_common_ptr>(cinfo);
    dest->wholeImage = (*cinfo->mem->request_virt_sarray)(common, JPOOL_IMAGE, FALSE,
                                                          dest->rowWidth, cinfo->output_height, 1);
    dest->buffer = (*cinfo->mem->alloc_sarray)(common, JPOOL_IMAGE, dest->dataWidth, 1);
    dest->bufferHeight = 1;
    dest->currentRow = 0;
}

JOCTET *put16(JOCTET *p, unsigned v) {
    p[0] = JOCTET(v & 0xFF);
    p[1] = JOCTET(v >> 8 & 0xFF);
    return p + 2;
}

JOCTET *put32(JOCTET *p, unsigned long v) {
    return put16(put16(p, v & 0xFFFF), v >> 16 & 0xFFFF);
}

void writeBytes(j_decompress_ptr cinfo, FILE *out, const JOCTET *bytes, size_t n) {
    if (n && std::fwrite(bytes, 1, n, out) != n) ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Packs the colour map, entries of entrySize bytes B, G, R (and 0): the
// library's map, or 256 grey steps when it has none; zeros after its colours.
void packColormap(j_decompress_ptr cinfo, int entrySize, JOCTET *out) {
    JSAMPARRAY map = cinfo->colormap;
    int colors = map ? cinfo->actual_number_of_colors : MAP_ENTRIES;
    if (colors > MAP_ENTRIES) ERREXIT1(cinfo, JPG_TOO_MANY_COLORS, colors);
    int rgb = map && cinfo->out_color_components == 3;
    for (int i = 0; i < MAP_ENTRIES; ++i, out += entrySize) {
        JOCTET grey = JOCTET(i < colors ? (map ? map[0][i] : i) : 0);
        out[0] = i < colors && rgb ? map[2][i] : grey;
        out[1] = i < colors && rgb ? map[1][i] : grey;
        out[2] = grey;
        if (entrySize == 4) out[3] = 0;
    }
}

// File header, info header (Windows or OS/2) and colour map.
void writeHeaders(j_decompress_ptr cinfo, QeBmpDestination *dest) {
    int mapped = cinfo->out_color_space == JCS_GRAYSCALE || cinfo->quantize_colors;
    int entries = mapped ? MAP_ENTRIES : 0;
    int infoBytes = dest->os2 ? OS2_INFO_BYTES : WINDOWS_INFO_BYTES;
    int entrySize = dest->os2 ? 3 : 4;
    unsigned long headerSize = FILE_HEADER_BYTES + infoBytes + entries * entrySize;
    JOCTET file[FILE_HEADER_BYTES], info[WINDOWS_INFO_BYTES], map[MAP_ENTRIES * 4];
    file[0] = 'B';
    file[1] = 'M';
    put32(put32(file + 2, headerSize + dest->rowWidth * cinfo->output_height), 0);
    put32(file + 10, headerSize);
    JOCTET *p = put32(info, unsigned(infoBytes));
    if (dest->os2) {
        p = put16(put16(p, cinfo->output_width), cinfo->output_height);
        put16(put16(p, 1), mapped ? 8 : 24);
    } else {
        int dpcm = cinfo->density_unit == 2; // dots per centimetre: 100 times per metre
        p = put16(put16(put32(put32(p, cinfo->output_width), cinfo->output_height), 1),
                  mapped ? 8 : 24);
        p = put32(put32(p, 0), 0);
        p = put32(put32(p, dpcm ? cinfo->X_density * 100UL : 0),
                  dpcm ? cinfo->Y_density * 100UL : 0);
        put32(put32(p, unsigned(entries)), 0);
    }
    if (mapped) packColormap(cinfo, entrySize, map);
    writeBytes(cinfo, dest->output, file, FILE_HEADER_BYTES);
    writeBytes(cinfo, dest->output, info, size_t(infoBytes));
    writeBytes(cinfo, dest->output, map, size_t(entries * entrySize));
}

// Writes the headers, then the rows from the bottom one up.
void finishDestination(j_decompress_ptr cinfo, QeBmpDestination *dest) {
    writeHeaders(cinfo, dest);
    for (JDIMENSION row = cinfo->output_height; row > 0; --row) {
        JSAMPARRAY rows = (*cinfo->mem->access_virt_sarray)(reinterpret_cast<j_common_ptr>(cinfo),
                                                            dest->wholeImage, row - 1, 1, FALSE);
        writeBytes(cinfo, dest->output, rows[0], dest->rowWidth);
    }
    if (std::fflush(dest->output) != 0 || std::ferror(dest->output))
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

// ---- the conversion ----

int tooLarge(j_decompress_ptr cinfo) {
    return !qeBmpSizeAllowed(long(cinfo->image_width), long(cinfo->image_height)) ||
           !qeBmpSizeAllowed(long(cinfo->output_width), long(cinfo->output_height));
}

void startDecoder(j_decompress_ptr cinfo, FILE *jpg) {
    jpeg_create_decompress(cinfo);
    cinfo->err->addon_message_table = jpgMessages.data();
    cinfo->err->first_addon_message = JPG_FIRST_MESSAGE;
    cinfo->err->last_addon_message = JPG_LAST_MESSAGE;
    jpeg_set_marker_processor(cinfo, JPEG_COM, readComment);
    cinfo->err->trace_level = 0;
    jpeg_stdio_src(cinfo, jpg);
}

void decodeRows(j_decompress_ptr cinfo, QeBmpDestination *dest) {
    while (cinfo->output_scanline < cinfo->output_height) {
        if (jpeg_read_scanlines(cinfo, dest->buffer, dest->bufferHeight) == 0)
            ERREXIT(cinfo, JERR_CANT_SUSPEND); // a file source never suspends
        (*dest->putRows)(cinfo, dest);
    }
}

// Runs every call into the library; the error exit comes back here and the
// caller cleans up. job is set before setjmp and never changed after it, so
// it still holds when the jump returns.
int decodeGuarded(QeJpgJob *job, int os2Flag, const QeJpgOptions *options) {
    j_decompress_ptr cinfo = &job->cinfo;
    cinfo->err = jpeg_std_error(&job->error.pub);
    job->error.pub.error_exit = errorExit;
    job->error.pub.output_message = outputMessage;
    if (setjmp(job->error.back)) return -1;
    startDecoder(cinfo, job->jpg);
    job->progress.progress_monitor = limitScans;
    cinfo->progress = &job->progress;
    jpeg_read_header(cinfo, TRUE);
    if (options) applyOptions(cinfo, options);
    jpeg_calc_output_dimensions(cinfo);
    if (tooLarge(cinfo)) {
        qeLogWarning("qeJpg2Bmp: a picture of %u x %u pixels is too large.",
                     unsigned(cinfo->output_width), unsigned(cinfo->output_height));
        return -1;
    }
    createDestination(cinfo, &job->dest, os2Flag);
    job->dest.output = job->bmp;
    jpeg_start_decompress(cinfo);
    decodeRows(cinfo, &job->dest);
    finishDestination(cinfo, &job->dest);
    jpeg_finish_decompress(cinfo);
    return 0;
}

// Opens both files: 0, or -1 with a warning and nothing left open.
int openFiles(const char *jpegPath, const char *bmpPath, FILE **jpg, FILE **bmp) {
    if (!jpegPath) {
        qeLogWarning("qeJpg2Bmp: jpegfile name is not given.");
        return -1;
    }
    if (!(*jpg = std::fopen(jpegPath, "rb"))) {
        qeLogWarning("qeJpg2Bmp: Cannot open jpgfile '%s'.", jpegPath);
        return -1;
    }
    if (!bmpPath)
        qeLogWarning("qeJpg2Bmp: bmpfile name is not given.");
    else if (!(*bmp = std::fopen(bmpPath, "wb")))
        qeLogWarning("qeJpg2Bmp: can't open bmpfile '%s'.", bmpPath);
    if (*bmp) return 0;
    std::fclose(*jpg);
    return -1;
}

} // namespace

int qeConvertJpg2Bmp(const char *jpegPath, const char *bmpPath, int os2Flag,
                     const QeJpgOptions *options) {
    FILE *jpg = nullptr, *bmp = nullptr;
    if (openFiles(jpegPath, bmpPath, &jpg, &bmp) != 0) return -1;
    QeJpgJob *job = qeNew<QeJpgJob>();
    int status = -1;
    long warnings = 0;
    if (job) {
        job->jpg = jpg;
        job->bmp = bmp;
        status = decodeGuarded(job, os2Flag, options);
        warnings = job->error.pub.num_warnings;
        jpeg_destroy_decompress(&job->cinfo);
        qeFree(job);
    }
    std::fclose(jpg);
    if (std::fclose(bmp) != 0 && status == 0) {
        qeLogWarning("qeJpg2Bmp: can't write bmpfile '%s'.", bmpPath);
        status = -1;
    }
    if (status == 0 && warnings > 0) {
        qeLogWarning("JPEG internal warning");
        status = -1;
    }
    return status;
}
