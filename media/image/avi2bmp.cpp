// avi2bmp.cpp: AVI movies to movie strips through libavformat, libavcodec
// and libswscale.
#include "avi2bmp.h"

#include "qeavifile.h"
#include "bmpwrite.h"
#include "message.h"
#include "qealloc.h"

#include <algorithm>
#include <cstdint>
#include <cstdarg>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kFrameBytes = QE_STRIP_SIDE * QE_STRIP_SIDE * 3;
constexpr int kRowBytes = QE_STRIP_SIDE * 3;

// The decoder's state; each part is freed by the destructor.
struct Movie {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    SwsContext *scaler = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    int stream = -1;           // the video stream's index
    AVRational timeBase{0, 1}; // of the stream's time stamps
    int64_t start = 0;         // the stream's first time stamp
    ~Movie() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

// The strip being filled (allocated zeroed): frames top first, each 128
// rows of B, G, R top down; the picture last decoded, scaled.
struct Strip {
    uint8_t *frames;            // room for capacity frames, owned; grows as it fills
    int capacity;               // frames there is room for
    int count;                  // frames filled
    bool noMemory;              // the room could not grow
    uint8_t shown[kFrameBytes]; // the picture shown now
    bool haveShown;             // a picture was decoded
    bool cut;                   // the movie is longer than the strip
};

void freeStrip(Strip *s) {
    if (s) qeFree(s->frames);
    qeFree(s);
}

// The video library's own lines (the scaler tells of every frame it converts
// without an accelerated path) go to the log's "warning" category, which
// those who look into the decoding switch on, instead of standard error.
void libraryLine(void *avClass, int level, const char *format, va_list args) {
    if (level > AV_LOG_WARNING) return;
    char line[512];
    int prefix = 1;
    va_list copy;
    va_copy(copy, args);
    av_log_format_line(avClass, level, format, copy, line, sizeof line, &prefix);
    va_end(copy);
    const size_t n = std::strlen(line);
    if (n && line[n - 1] == '\n') line[n - 1] = '\0';
    qeLogWarning("%s", line);
}

bool open(Movie *m, const char *path) {
    static std::once_flag routed;
    std::call_once(routed, [] { av_log_set_callback(libraryLine); });
    if (qeAviFileOpen(&m->format, path) != 0) return false;
    if (avformat_find_stream_info(m->format, nullptr) < 0) return false;
    const AVCodec *decoder = nullptr;
    m->stream = av_find_best_stream(m->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (m->stream < 0 || !decoder) return false;
    AVStream *st = m->format->streams[m->stream];
    m->timeBase = st->time_base;
    m->start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    m->codec = avcodec_alloc_context3(decoder);
    m->packet = av_packet_alloc();
    m->frame = av_frame_alloc();
    return m->codec && m->packet && m->frame &&
           avcodec_parameters_to_context(m->codec, st->codecpar) >= 0 &&
           avcodec_open2(m->codec, decoder, nullptr) == 0;
}

// The decoded picture, scaled to the square, becomes the one shown.
bool scale(Movie *m, Strip *s) {
    const AVFrame *f = m->frame;
    if (f->width <= 0 || f->height <= 0) return false;
    m->scaler = sws_getCachedContext(
        m->scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), QE_STRIP_SIDE,
        QE_STRIP_SIDE, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m->scaler) return false;
    uint8_t *out[4] = {s->shown, nullptr, nullptr, nullptr};
    int stride[4] = {kRowBytes, 0, 0, 0};
    if (sws_scale(m->scaler, f->data, f->linesize, 0, f->height, out, stride) != QE_STRIP_SIDE)
        return false;
    s->haveShown = true;
    return true;
}

bool grow(Strip *s) {
    const int capacity = std::min<int>(QE_STRIP_MAX_FRAMES, s->capacity ? s->capacity * 2 : 16);
    void *more = qeRealloc(s->frames, size_t(capacity) * kFrameBytes);
    if (!more) {
        s->noMemory = true;
        return false;
    }
    s->frames = static_cast<uint8_t *>(more);
    s->capacity = capacity;
    return true;
}

// The picture shown goes into every strip frame whose moment lies before ms.
void fillUntil(Strip *s, int64_t ms) {
    while (s->haveShown && int64_t(s->count) * QE_STRIP_MS < ms) {
        if (s->count == QE_STRIP_MAX_FRAMES) {
            s->cut = true;
            return;
        }
        if (s->count == s->capacity && !grow(s)) return;
        std::memcpy(s->frames + size_t(s->count) * kFrameBytes, s->shown, kFrameBytes);
        ++s->count;
    }
}

int64_t msOf(const Movie &m, int64_t stamp) {
    return av_rescale_q(stamp - m.start, m.timeBase, AVRational{1, 1000});
}

// Each decoded picture holds from its time stamp until the next one's.
bool takeFrames(Movie *m, Strip *s, int64_t *endMs) {
    for (;;) {
        const int status = avcodec_receive_frame(m->codec, m->frame);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
        if (status < 0) return false;
        const int64_t stamp = m->frame->best_effort_timestamp;
        const int64_t ms = stamp != AV_NOPTS_VALUE ? msOf(*m, stamp) : *endMs;
        fillUntil(s, ms > 0 ? ms : 0);
        if (s->cut) return true;
        if (!scale(m, s)) return false;
        const int64_t length = m->frame->pkt_duration > 0
                                   ? av_rescale_q(m->frame->pkt_duration, m->timeBase, {1, 1000})
                                   : int64_t(QE_STRIP_MS);
        *endMs = std::max(*endMs, std::max<int64_t>(ms, 0) + length);
        av_frame_unref(m->frame);
    }
}

bool decode(Movie *m, Strip *s) {
    int64_t endMs = 0;
    bool ok = true;
    while (ok && !s->cut && !s->noMemory && av_read_frame(m->format, m->packet) >= 0) {
        if (m->packet->stream_index == m->stream)
            ok = avcodec_send_packet(m->codec, m->packet) >= 0 && takeFrames(m, s, &endMs);
        av_packet_unref(m->packet);
    }
    if (ok && !s->cut) ok = avcodec_send_packet(m->codec, nullptr) >= 0 && takeFrames(m, s, &endMs);
    if (!ok || !s->haveShown || s->noMemory) return false;
    // The last picture lasts to the movie's end; a one-frame strip gets it twice.
    fillUntil(s, endMs);
    if (s->count < 2) fillUntil(s, int64_t(2) * QE_STRIP_MS);
    return s->count >= 2;
}

// Rows bottom-up: the last frame's last row first.
int write(const Strip &s, const char *bmp) {
    const int rows = s.count * QE_STRIP_SIDE;
    uint8_t *pixels = static_cast<uint8_t *>(qeMalloc(size_t(rows) * kRowBytes));
    if (!pixels) return -1;
    for (int r = 0; r < rows; ++r)
        std::memcpy(pixels + size_t(r) * kRowBytes, s.frames + size_t(rows - 1 - r) * kRowBytes,
                    kRowBytes);
    QeBmpFileHeader file{};
    QeBmpInfoHeader info{};
    info.width = QE_STRIP_SIDE;
    info.height = rows;
    info.bitCount = 24;
    int status = qeSetBMPHeader(&file, &info);
    if (status == 0) status = qeWriteBMP(bmp, &file, &info, pixels);
    qeFree(pixels);
    return status;
}

} // namespace

int qeConvertAvi2Bmp(const char *avi, const char *bmp) {
    if (!avi || !bmp) return -1;
    Movie movie;
    Strip *strip = qeNew<Strip>();
    if (!strip) return -1;
    int status = -1;
    if (!open(&movie, avi) || !decode(&movie, strip)) {
        if (strip->noMemory) qeLogWarning("qeAvi2Bmp : no memory for the frames of '%s'.", avi);
        qeLogMessage("qeAvi2Bmp : '%s' is no movie that can be decoded.", avi);
    } else {
        if (strip->cut)
            qeLogMessage("qeAvi2Bmp : '%s' is longer than %d frames; the rest is left out.", avi,
                         int(QE_STRIP_MAX_FRAMES));
        status = write(*strip, bmp);
        if (status != 0) qeLogWarning("qeAvi2Bmp : cannot write '%s'.", bmp);
    }
    freeStrip(strip);
    return status;
}
