// imagefixture_fake.cpp: JPEG, GIF and BMP files for the image converter tests.
#include "imagefixture_fake.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include <jpeglib.h>

namespace {

// CMYK and whatever else is not Gray or Rgb gets 4. librarySpace must branch the same way, since
// libjpeg takes the component count and the colour space as a pair.
int componentsOf(JpegSpace space) {
    return space == JpegSpace::Gray ? 1 : space == JpegSpace::Rgb ? 3 : 4;
}

J_COLOR_SPACE librarySpace(JpegSpace space) {
    return space == JpegSpace::Gray ? JCS_GRAYSCALE : space == JpegSpace::Rgb ? JCS_RGB : JCS_CMYK;
}

// Height 5 gives two rows of 0 and three of 255, because the half rounds down.
std::vector<uint8_t> defaultPixels(const JpegFixture &f) {
    std::vector<uint8_t> pixels;
    int n = componentsOf(f.space);
    for (int y = 0; y < f.height; ++y)
        for (int i = 0; i < f.width * n; ++i)
            pixels.push_back(y < f.height / 2 ? 0 : 255);
    return pixels;
}

std::string le16(int v) {
    return {char(v & 0xFF), char(v >> 8 & 0xFF)};
}

// Rounds up: 4 gives 2, 5 gives 3, and 1 or less gives 0.
int log2Of(int n) {
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    return bits;
}

std::string colorTable(int colors) {
    std::string table;
    for (int i = 0; i < colors; ++i)
        table += {char(gifRed(i)), char(gifGreen(i)), char(gifBlue(i))};
    return table;
}

// Codes of varying width, least significant bit first.
struct BitWriter {
    std::string bytes;    // whole bytes so far
    uint32_t pending = 0; // bits not yet in a byte
    int count = 0;        // how many
    // The code must fit in width bits. At most 7 bits are left over between calls, so a 12-bit
    // code cannot overflow pending. Putting 4, 1 and 5 at width 3 makes pending 0x14C with count
    // 9: byte 0x4C goes out and one bit, 1, stays.
    void put(int code, int width) {
        pending |= uint32_t(code) << count;
        for (count += width; count >= 8; count -= 8, pending >>= 8)
            bytes += char(pending & 0xFF);
    }
    // Zero bits fill up the last byte. Call it once, since the leftover bits stay pending and a
    // second call would append them again.
    std::string finish() {
        if (count > 0) bytes += char(pending & 0xFF);
        return bytes;
    }
};

// Bytes past the end count as 0, so a short file yields zero fields instead of an out-of-range
// read.
uint32_t little(const std::string &b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | uint8_t(at + size_t(i) < b.size() ? b[at + size_t(i)] : 0);
    return v;
}

} // namespace

// A legal progressive script for one component with at least n scans: the DC
// scan, then each AC coefficient on its own, its first scan at point
// transform 9 and a refinement for each bit below.
std::vector<jpeg_scan_info> progressiveScript(int n) {
    std::vector<jpeg_scan_info> scans;
    // An empty script leaves jpegBytes with libjpeg's default, non-progressive coding.
    if (n <= 0) return scans;
    scans.push_back({1, {0}, 0, 0, 0, 0});
    // The count is tested only between coefficients, and each adds ten scans: n = 1 gives 1 scan,
    // n = 2 to 11 gives 11. The most is 631.
    for (int k = 1; k < 64 && int(scans.size()) < n; ++k) {
        scans.push_back({1, {0}, k, k, 0, 9});
        // A refinement scan must name the bit position the scan before it stopped at, hence al + 1
        // followed by al.
        for (int al = 8; al >= 0; --al)
            scans.push_back({1, {0}, k, k, al + 1, al});
    }
    return scans;
}

std::string jpegBytes(const JpegFixture &f) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(f.width);
    cinfo.image_height = JDIMENSION(f.height);
    cinfo.input_components = componentsOf(f.space);
    cinfo.in_color_space = librarySpace(f.space);
    // Needs the colour space set above, and resets density and scan script, so those must come
    // after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, f.quality, TRUE);
    cinfo.density_unit = UINT8(f.densityUnit);
    cinfo.X_density = UINT16(f.xDensity);
    cinfo.Y_density = UINT16(f.yDensity);
    // libjpeg keeps only a pointer to the scans, so this vector has to live until the compression
    // is finished. The script names component 0 alone and therefore suits Gray only.
    std::vector<jpeg_scan_info> scans = progressiveScript(f.progressiveScans);
    if (!scans.empty()) {
        cinfo.scan_info = scans.data();
        cinfo.num_scans = int(scans.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg accepts extra markers only after the start call and before the first scanline.
    if (!f.comment.empty())
        jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET *>(f.comment.data()),
                          unsigned(f.comment.size()));
    std::vector<uint8_t> pixels = f.pixels.empty() ? defaultPixels(f) : f.pixels;
    size_t stride = size_t(f.width * cinfo.input_components);
    // jpeg_write_scanlines advances next_scanline itself. Pixels supplied by the caller must cover
    // height rows of stride bytes.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = pixels.data() + cinfo.next_scanline * stride;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // out and size are final only after jpeg_finish_compress. The buffer was allocated by the
    // library and is ours to free once copied.
    std::string bytes(reinterpret_cast<char *>(out), size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

// Searches raw bytes without walking the segments, so the first matching pair counts wherever it
// lies.
size_t jpegMarker(const std::string &jpeg, uint8_t code) {
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (uint8_t(jpeg[i]) == 0xFF && uint8_t(jpeg[i + 1]) == code) return i;
    return std::string::npos;
}

// Patches the frame header in place: marker, two length bytes and the precision come first, then
// height and width, high byte first. The input must have a baseline marker 0xC0, which progressive
// files lack.
std::string jpegWithSize(std::string jpeg, int width, int height) {
    size_t sof = jpegMarker(jpeg, 0xC0);
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

// The products wrap modulo 256, so entry 7 has red 3. The odd factors keep all 256 entries
// distinct in each channel.
uint8_t gifRed(int i) {
    return uint8_t(i * 37);
}
uint8_t gifGreen(int i) {
    return uint8_t(255 - i);
}
uint8_t gifBlue(int i) {
    return uint8_t(i * 91 + 13);
}

// colors is 0 for no table, or a power of two from 2 to 256, so that the size field matches the
// table written. With 4 the flags are 0xF1, and the reader gets 2 << 1 = 4 entries back.
std::string gifHeader(int width, int height, int colors, const char *version) {
    std::string h = std::string("GIF") + version + le16(width) + le16(height);
    h += char(colors ? 0x80 | 0x70 | (log2Of(colors) - 1) : 0x70);
    h += std::string(2, '\0'); // background colour, aspect ratio
    return h + colorTable(colors);
}

// length, 0 to 4, is both written and used to cut the block. With 2 the delay is cut in half, and
// readGraphicControl leaves its delay unset.
std::string gifGraphicControl(int flags, int delay, int index, int length) {
    std::string block = {char(flags), char(delay & 0xFF), char(delay >> 8), char(index)};
    return std::string("!\xF9") + char(length) + block.substr(0, size_t(length)) + '\0';
}

// interlaced only sets the flag; pixels are encoded in the order given, so the caller arranges the
// rows.
std::string gifImage(int width, int height, int localColors, bool interlaced, int codeSize,
                     const std::vector<uint8_t> &pixels, int blockSize) {
    std::string image = "," + le16(0) + le16(0) + le16(width) + le16(height);
    int flags = (localColors ? 0x80 | (log2Of(localColors) - 1) : 0) | (interlaced ? 0x40 : 0);
    image += char(flags);
    image += colorTable(localColors);
    image += char(codeSize);
    return image + subBlocks(lzwEncode(codeSize, pixels), blockSize);
}

std::string gifTrailer() {
    return ";";
}

// The table maps a string's code and the value after it to the longer string's code. For codeSize
// 2 and pixels 1, 1, 1, 1 the codes are 4, 1, 6, 1 at 3 bits, then the end code 5 at 4 bits. Pixel
// values must be below the clear code.
std::string lzwEncode(int codeSize, const std::vector<uint8_t> &pixels) {
    const int clear = 1 << codeSize, end = clear + 1;
    int width = codeSize + 1, next = clear + 2;
    std::map<std::pair<int, int>, int> table;
    BitWriter out;
    out.put(clear, width);
    // Every code emitted gives the decoder one more entry (it lags one code
    // behind), and its codes widen when its next entry reaches 2^width.
    auto emitted = [&] {
        if (++next > (1 << width) && width < 12) ++width;
    };
    int prefix = pixels.empty() ? -1 : pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        auto found = table.find({prefix, pixels[i]});
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        out.put(prefix, width);
        table[{prefix, pixels[i]}] = next;
        emitted();
        // Code 4095 has just been assigned and 12 bits can name no more. The clear code still goes
        // out at the old width, before the width is reset.
        if (next == 4096) {
            out.put(clear, width);
            table.clear();
            width = codeSize + 1;
            next = clear + 2;
        }
        prefix = pixels[i];
    }
    if (prefix >= 0) {
        out.put(prefix, width);
        // The last string counts too, as it may widen the end code.
        emitted();
    }
    out.put(end, width);
    return out.finish();
}

// blockSize must be 1 to 255 to fit the length byte and to advance the loop. 600 bytes at 255
// become blocks of 255, 255 and 90.
std::string subBlocks(const std::string &data, int blockSize) {
    std::string out;
    for (size_t at = 0; at < data.size(); at += size_t(blockSize)) {
        std::string part = data.substr(at, size_t(blockSize));
        out += char(part.size());
        out += part;
    }
    return out + '\0';
}

// The colour table fills the gap between the 14-byte file header plus info header and the pixel
// data.
int BmpFile::entries() const {
    return int(offBits - 14 - infoSize) / entrySize();
}

std::vector<int> BmpFile::entry(int i) const {
    size_t at = 14 + infoSize + size_t(i * entrySize());
    return {uint8_t(bytes[at]), uint8_t(bytes[at + 1]), uint8_t(bytes[at + 2])};
}

// Rows are padded to 4 bytes: 10 pixels of 24 bits take 30 bytes and give 32.
int BmpFile::rowBytes() const {
    return ((width * bits + 31) / 32) * 4;
}

// Rows are stored bottom up, so y = 0, the top, is the last one in the file.
std::string BmpFile::row(int y) const {
    return bytes.substr(offBits + size_t((height - 1 - y) * rowBytes()), size_t(rowBytes()));
}

// Depths up to 8 bits give the table index, the leftmost pixel in the high bits; otherwise the
// three bytes come in file order, first one highest.
int BmpFile::pixel(int x, int y) const {
    std::string r = row(y);
    auto byte = [&](int i) { return int(uint8_t(r[size_t(i)])); };
    switch (bits) {
    case 1:
        return byte(x / 8) >> (7 - x % 8) & 1;
    case 4:
        return x % 2 ? byte(x / 2) & 0xF : byte(x / 2) >> 4;
    case 8:
        return byte(x);
    default:
        return byte(3 * x) << 16 | byte(3 * x + 1) << 8 | byte(3 * x + 2);
    }
}

BmpFile readBmp(const std::string &path) {
    BmpFile b;
    b.bytes = fileBytes(path);
    // 26 bytes are the file header and the smallest info header; anything shorter, a missing file
    // included, returns with only bytes set.
    if (b.bytes.size() < 26) return b;
    b.fileSize = little(b.bytes, 2, 4);
    b.offBits = little(b.bytes, 10, 4);
    b.infoSize = little(b.bytes, 14, 4);
    // The 12-byte header has 16-bit sizes and no resolution or colour count.
    if (b.infoSize == 12) {
        b.width = int(little(b.bytes, 18, 2));
        b.height = int(little(b.bytes, 20, 2));
        b.bits = int(little(b.bytes, 24, 2));
        return b;
    }
    b.width = int(little(b.bytes, 18, 4));
    b.height = int(little(b.bytes, 22, 4));
    b.bits = int(little(b.bytes, 28, 2));
    b.xRes = int32_t(little(b.bytes, 38, 4));
    b.yRes = int32_t(little(b.bytes, 42, 4));
    b.clrUsed = little(b.bytes, 46, 4);
    return b;
}

std::string fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string putFile(const std::string &path, const std::string &bytes) {
    // The temporary stream closes at the end of this statement, so the file is written out before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// The iterator's own descriptor on the directory is counted as well, so compare two results rather
// than rely on one.
int openDescriptors() {
    int n = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}
