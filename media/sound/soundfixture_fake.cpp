// soundfixture_fake.cpp: sound files and checks for tests.
#include "soundfixture_fake.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/inotify.h>
#include <unistd.h>
#include <fstream>
#include <iterator>

namespace {

// Appends v in little-endian order whatever the host's byte order, as RIFF wants its numbers. The
// shift binds before the mask, so i = 0 gives the lowest byte: 0x10 becomes the bytes 10 00 00 00.
void put32(std::string &s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>(v >> (8 * i) & 0xff);
}
void put16(std::string &s, uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
}

} // namespace

// Builds the file from the inside out, since each size stands before the bytes it counts. A zero
// align or avgBytes is derived: 2 channels of 16 bits give align 2 * 16 / 8 = 4, and at 22050 Hz
// 88200 bytes a second.
std::string waveBytes(const WaveSpec &w) {
    const uint16_t align = w.align ? w.align : static_cast<uint16_t>(w.channels * w.bits / 8);
    std::string body = "WAVE";
    if (w.listChunk) {
        body += "LIST";
        // The size says 3 although 4 bytes follow: a RIFF pad byte is not counted, so a reader has
        // to skip it by itself to find "fmt ".
        put32(body, 3);
        body += std::string("abc") + '\0'; // odd size, padded
    }
    body += "fmt ";
    put32(body, w.fmtSize);
    std::string fmt;
    put16(fmt, w.tag);
    put16(fmt, w.channels);
    put32(fmt, w.rate);
    put32(fmt, w.avgBytes ? w.avgBytes : w.rate * align);
    put16(fmt, align);
    put16(fmt, w.bits);
    // The fields above take 16 bytes. A larger fmtSize adds zeros (18 gives an extra size of 0), a
    // smaller one cuts fields off the end, so the chunk's size stays true to its bytes either way.
    fmt.resize(w.fmtSize, '\0');
    body += fmt;
    body += "data";
    // Only a negative dataSize means the real size; 0 is written as it stands and makes the head
    // claim no sound while the bytes still follow.
    put32(body, w.dataSize >= 0 ? static_cast<uint32_t>(w.dataSize)
                                : static_cast<uint32_t>(w.data.size()));
    body += w.data;
    std::string file = "RIFF";
    // Counts from "WAVE" on, without the 8 bytes of "RIFF" and this size. It is the true length
    // even when dataSize is not.
    put32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

namespace {
// A RIFF chunk: its code, its size and its data, padded to an even size.
std::string riffChunk(const char *code, const std::string &data) {
    std::string c = code;
    put32(c, static_cast<uint32_t>(data.size()));
    c += data;
    if (data.size() % 2) c += '\0';
    return c;
}
// The type's four letters are part of the list's data, so the size counts them too.
std::string riffList(const char *type, const std::string &data) {
    return riffChunk("LIST", type + data);
}
} // namespace

std::string aviAudioBytes(const AviAudioSpec &a) {
    std::string avih; // 56 bytes: frame time, rates, flags (an index), frames, streams ...
    for (uint32_t v : {100000u, 0u, 0u, 0x10u, uint32_t(a.packets), 0u, 1u, 0u, 0u, 0u})
        put32(avih, v);
    // The ten numbers make 40 bytes; the rest of the 56 is the head's reserved space, left zero.
    avih.resize(56, '\0');
    std::string strh = "auds";
    strh.append(4, '\0'); // no handler
    for (uint32_t v : {0u, 0u, 0u, a.scale, a.rate, 0u, a.length, 0u, 0xFFFFFFFFu, a.sampleSize})
        put32(strh, v);   // flags, priority and language, initial frames, ..., sample size
    strh.append(8, '\0'); // the frame rectangle
    std::string strf;
    put16(strf, 1);    // PCM
    put16(strf, 1);    // mono
    put32(strf, 8000); // samples a second
    put32(strf, 8000); // bytes a second
    put16(strf, 1);    // block
    put16(strf, 8);    // bits
    put16(strf, 0);    // no extra bytes
    const std::string hdrl =
        riffList("hdrl", riffChunk("avih", avih) +
                             riffList("strl", riffChunk("strh", strh) + riffChunk("strf", strf)));
    std::string movi, index;
    // Index offsets count from the "movi" letters, so the first chunk lies at 4 and a JUNK chunk
    // ahead of the list shifts none of them. With 100 bytes a packet each chunk takes 108, giving
    // 4, 112, 220 and 328.
    uint32_t offset = 4;
    for (int i = 0; i < a.packets; ++i) {
        std::string data;
        for (int j = 0; j < a.bytes; ++j)
            data += static_cast<char>(i * 7 + j);
        const std::string chunk = riffChunk("00wb", data);
        index += "00wb";
        for (uint32_t v : {0x10u, offset, uint32_t(a.bytes)})
            put32(index, v); // a key frame, where, how long
        // Advances by the whole chunk with its 8-byte head and any pad, while the index length
        // above is the bare data: 101 bytes are indexed as 101 but move the offset by 110.
        offset += static_cast<uint32_t>(chunk.size());
        movi += chunk;
    }
    std::string body = "AVI " + hdrl;
    if (a.junkBytes) body += riffChunk("JUNK", std::string(size_t(a.junkBytes), '\0'));
    body += riffList("movi", movi) + riffChunk("idx1", index);
    std::string file = "RIFF";
    put32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

namespace {
// The process's folder, made on first use and removed at the end.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        path = std::filesystem::path(testing::TempDir()) / ("qe-sound-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ignored;
        // The error_code form reports failure without throwing a filesystem error, which would end
        // the process if it left a destructor.
        std::filesystem::remove_all(path, ignored);
    }
};
} // namespace

std::string tempPath(const char *name) {
    // Built by the first call and destroyed at normal process exit, so all names share one folder
    // and the same name gives the same path again.
    static TempFolder folder;
    return (folder.path / name).string();
}

std::string writeTempFile(const char *name, const std::string &bytes) {
    const std::string path = tempPath(name);
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // bytes are in the file before the path is returned. An older file of that name is replaced.
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Sample i is amplitude * sin(2 * pi * hz * i / rate): 441 Hz at 44100 has 100 samples a cycle,
// starts at 0 and peaks at i = 25. The amplitude has to stay within 32767 to fit a sample.
std::string toneS16(int n, double hz, int rate, int amplitude) {
    std::string s;
    for (int i = 0; i < n; ++i)
        put16(s, static_cast<uint16_t>(static_cast<int16_t>(
                     std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)))));
    return s;
}

// Writes the trailer after the packets written well, closes the file and
// frees the muxer and the packet: whether all went well.
static bool finishAvi(AVFormatContext *oc, AVPacket *pkt, bool ok) {
    av_packet_free(&pkt);
    // The trailer needs the output still open, so it comes before the close; after a failure it is
    // skipped, but the file and the muxer are still released.
    if (ok) ok = av_write_trailer(oc) >= 0;
    if (oc->pb) avio_closep(&oc->pb);
    avformat_free_context(oc);
    return ok;
}

bool writeAvi(const std::string &path, int videoStreams, int audioAfter, int channels, int rate,
              int bits, const std::string &pcm) {
    AVFormatContext *oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, "avi", path.c_str()) < 0) return false;
    const int streams = videoStreams + 1;
    int audio = -1;
    for (int i = 0; i < streams; ++i) {
        AVStream *st = avformat_new_stream(oc, nullptr);
        AVCodecParameters *par = st->codecpar;
        // The streams are numbered in file order: with 2 video streams and audioAfter 1 they are
        // video, audio, video.
        if (i == audioAfter) {
            audio = i;
            par->codec_type = AVMEDIA_TYPE_AUDIO;
            par->codec_id = bits == 8 ? AV_CODEC_ID_PCM_U8 : AV_CODEC_ID_PCM_S16LE;
            par->sample_rate = rate;
            av_channel_layout_default(&par->ch_layout, channels);
            par->block_align = channels * bits / 8;
            par->bits_per_coded_sample = bits;
            par->bit_rate = int64_t(rate) * channels * bits;
            st->time_base = AVRational{1, rate};
        } else {
            par->codec_type = AVMEDIA_TYPE_VIDEO;
            par->codec_id = AV_CODEC_ID_RAWVIDEO;
            par->width = 4;
            par->height = 4;
            par->format = AV_PIX_FMT_BGR24;
            par->bits_per_coded_sample = 24;
            st->time_base = AVRational{1, 10};
        }
    }
    bool ok = avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
              avformat_write_header(oc, nullptr) >= 0;
    const int align = channels * bits / 8;
    const int chunkFrames = rate / 10; // a tenth of a second per packet
    AVPacket *pkt = av_packet_alloc();
    // Each tick writes one packet per stream for the same tenth of a second, until the PCM runs
    // out. At 8000 Hz, 16-bit mono, a packet holds 800 frames or 1600 bytes, so 4000 bytes take
    // three ticks, the last with 800 bytes.
    for (int frame = 0, tick = 0; ok && frame * align < static_cast<int>(pcm.size());
         frame += chunkFrames, ++tick) {
        for (int i = 0; i < streams && ok; ++i) {
            const int n = i == audio
                              ? std::min<int>(chunkFrames * align, int(pcm.size()) - frame * align)
                              : 4 * 4 * 3;
            av_new_packet(pkt, n);
            if (i == audio)
                std::memcpy(pkt->data, pcm.data() + frame * align, n);
            else
                std::memset(pkt->data, tick * 10, n);
            pkt->stream_index = i;
            pkt->pts = pkt->dts = i == audio ? frame : tick;
            pkt->duration = i == audio ? n / align : 1;
            // The muxer may change a stream's time base when it writes the header, so the times,
            // counted in samples or tenths of a second, are converted to the one now in force.
            av_packet_rescale_ts(pkt, i == audio ? AVRational{1, rate} : AVRational{1, 10},
                                 oc->streams[i]->time_base);
            pkt->flags |= AV_PKT_FLAG_KEY;
            // Takes over the packet's data and leaves pkt blank, which is why one packet serves
            // the whole loop.
            ok = av_interleaved_write_frame(oc, pkt) >= 0;
        }
    }
    return finishAvi(oc, pkt, ok);
}

bool writeColourAvi(const std::string &path, int fps, const std::vector<AviColour> &frames,
                    int width, int height, size_t bytes) {
    AVFormatContext *oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, "avi", path.c_str()) < 0) return false;
    AVStream *st = avformat_new_stream(oc, nullptr);
    AVCodecParameters *par = st->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_RAWVIDEO;
    par->width = width;
    par->height = height;
    par->format = AV_PIX_FMT_BGR24;
    par->bits_per_coded_sample = 24;
    st->time_base = AVRational{1, fps};
    bool ok = avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
              avformat_write_header(oc, nullptr) >= 0;
    AVPacket *pkt = av_packet_alloc();
    // Rounds up to a multiple of 4: width 5 needs 15 bytes and gets 16, width 4 needs 12 and keeps
    // 12.
    const int rowBytes = (width * 3 + 3) / 4 * 4; // AVI rows are padded to 4 bytes
    for (size_t i = 0; ok && i < frames.size(); ++i) {
        av_new_packet(pkt, rowBytes * height);
        std::memset(pkt->data, 0, pkt->size);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t *p = pkt->data + y * rowBytes + x * 3;
                p[0] = frames[i].b;
                p[1] = frames[i].g;
                p[2] = frames[i].r;
            }
        pkt->stream_index = 0;
        pkt->pts = pkt->dts = int64_t(i);
        pkt->duration = 1;
        av_packet_rescale_ts(pkt, AVRational{1, fps}, st->time_base);
        pkt->flags |= AV_PKT_FLAG_KEY;
        ok = av_interleaved_write_frame(oc, pkt) >= 0;
    }
    ok = finishAvi(oc, pkt, ok);
    // Cuts only after the trailer is written and the file closed, as the muxer would otherwise
    // still write to it.
    if (ok && bytes) std::filesystem::resize_file(path, bytes);
    return ok;
}

StereoCapture readStereoS16(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    StereoCapture c;
    // A frame is 4 bytes, left then right, low byte first; 1 to 3 bytes left over at the end are
    // dropped. A file that cannot be opened gives an empty capture.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.data() + i);
        c.left.push_back(static_cast<int16_t>(p[0] | p[1] << 8));
        c.right.push_back(static_cast<int16_t>(p[2] | p[3] << 8));
    }
    return c;
}

// A frame counts as sounding when either channel is not 0, and both channels are cut alike so they
// stay in step. Left 0 0 5 0 7 0 over a silent right gives first 2 and last 4, so 5 0 7 remains,
// with the silence inside kept.
StereoCapture StereoCapture::sounding() const {
    size_t first = left.size(), last = 0;
    for (size_t i = 0; i < left.size(); ++i)
        if (left[i] || right[i]) {
            first = std::min(first, i);
            last = i;
        }
    StereoCapture c;
    if (first > last) return c;
    c.left.assign(left.begin() + first, left.begin() + last + 1);
    c.right.assign(right.begin() + first, right.begin() + last + 1);
    return c;
}

double StereoCapture::rms(const std::vector<int16_t> &v) {
    double sum = 0;
    // Summed as double because two full-scale squares already come near the limit of a 32-bit int.
    // A sine of amplitude 12000 gives about 8485.
    for (int16_t s : v)
        sum += double(s) * s;
    return v.empty() ? 0 : std::sqrt(sum / v.size());
}

// Zero counts as positive, so 5 -5 0 -1 has 3 changes over 3 steps, or 1. A sine gives about 2 *
// hz / rate, 0.02 for 441 Hz at 44100, which lets a test tell the pitch.
double StereoCapture::crossingsPerFrame(const std::vector<int16_t> &v) {
    int n = 0;
    for (size_t i = 1; i < v.size(); ++i)
        n += (v[i - 1] < 0) != (v[i] < 0);
    return v.size() > 1 ? double(n) / (v.size() - 1) : 0;
}

// Non-blocking, so that count() can read until the queue is empty instead of waiting for the next
// open. The file has to exist already; when the watch fails, fd becomes -1 and count() reports
// that.
OpenCount::OpenCount(const std::string &path) : fd(inotify_init1(IN_NONBLOCK)) {
    if (fd >= 0 && inotify_add_watch(fd, path.c_str(), IN_OPEN) < 0) {
        close(fd);
        fd = -1;
    }
}

OpenCount::~OpenCount() {
    if (fd >= 0) close(fd);
}

// Reading takes the events off the queue, so a second call counts only what came after the first.
int OpenCount::count() const {
    if (fd < 0) return -1;
    int n = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t got; (got = read(fd, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < got;) {
            const auto *e = reinterpret_cast<const inotify_event *>(events + at);
            // The kernel also sends events nobody asked for, such as IN_IGNORED when the file is
            // deleted; the mask keeps them out.
            n += (e->mask & IN_OPEN) != 0;
            // Events vary in length: len bytes of name may follow the fixed part.
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    return n;
}

ScopedEnv::ScopedEnv(const char *n, const char *value) : name(n) {
    const char *o = std::getenv(n);
    had = o != nullptr;
    // Copied before the change below, which may invalidate the pointer getenv gave. had tells a
    // variable set to an empty value from one not set, so the destructor restores either state.
    if (o) old = o;
    if (value)
        setenv(n, value, 1);
    else
        unsetenv(n);
}

ScopedEnv::~ScopedEnv() {
    if (had)
        setenv(name.c_str(), old.c_str(), 1);
    else
        unsetenv(name.c_str());
}
