// tzsoundreaderavi.cpp: the sound of AVI files through libavformat. Only
// packets are read (PCM needs no decoder); their bytes are the frames.
#include "tzsoundreaderavi.h"

#include "qeavifile.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstring>

namespace {
enum { SEARCHED_STREAMS = 4 }; // the audio stream must be among the first four
}

TzSoundReaderAvi::~TzSoundReaderAvi() {
    close();
}

// The audio stream, its format and its length; false when there is none to play.
bool TzSoundReaderAvi::findStream() {
    const unsigned n = std::min<unsigned>(demuxer->nb_streams, SEARCHED_STREAMS);
    for (unsigned i = 0; i < n && stream < 0; ++i)
        if (demuxer->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            stream = static_cast<int>(i);
    if (stream < 0) return false;
    const AVStream *st = demuxer->streams[stream];
    const AVCodecParameters *par = st->codecpar;
    const uint32_t bits = par->codec_id == AV_CODEC_ID_PCM_U8      ? 8
                          : par->codec_id == AV_CODEC_ID_PCM_S16LE ? 16
                                                                   : 0;
    const uint32_t channels = static_cast<uint32_t>(std::max(par->ch_layout.nb_channels, 0));
    const uint32_t rate = static_cast<uint32_t>(std::max(par->sample_rate, 0));
    const uint32_t align = channels * bits / 8;
    TzWaveFormat::set(&wave, channels, rate, rate * align, align, bits);
    if (!wave.playable()) return false;
    int64_t frames = -1;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        frames = av_rescale_q(st->duration, st->time_base, AVRational{1, static_cast<int>(rate)});
    // The head's length is a claim: one the whole file could not hold is
    // counted instead, as a head without one is, from the stream's bytes.
    const int64_t fileBytes = demuxer->pb ? avio_size(demuxer->pb) : -1;
    if (frames < 0 || (fileBytes >= 0 && frames > fileBytes / align)) {
        frames = 0;
        while (nextPacket())
            frames += packet->size / static_cast<int>(align);
        reposition(0);
    }
    frames = std::clamp<int64_t>(frames, 0, 0x7fffffff / align);
    lengthFrames = static_cast<int>(frames);
    lengthBytes = lengthFrames * static_cast<int>(align);
    return true;
}

int TzSoundReaderAvi::open() {
    close();
    if (!name || qeAviFileOpen(&demuxer, name) != 0) {
        demuxer = nullptr;
        return 0;
    }
    packet = av_packet_alloc();
    if (!packet || !findStream()) {
        close();
        return 0;
    }
    posBytes = posFrames = 0;
    return 1;
}

void TzSoundReaderAvi::close() {
    av_packet_free(&packet);
    if (demuxer) avformat_close_input(&demuxer);
    demuxer = nullptr;
    stream = -1;
    packetOffset = 0;
    cursor = 0;
}

// The next packet of the audio stream into packet; false at the end.
bool TzSoundReaderAvi::nextPacket() {
    av_packet_unref(packet);
    packetOffset = 0;
    while (av_read_frame(demuxer, packet) >= 0) {
        if (packet->stream_index == stream) return true;
        av_packet_unref(packet);
    }
    return false;
}

// Makes frame the next one read: seeks to a packet at or before it by the
// stream's times and skips up to it. Times that put the packet found past
// the frame do not count the stream's bytes: the packets are counted through
// from the first instead. Either way the frame then stands at the cursor
// (past the end, reads give 0), so reads go on from there without seeking
// again.
void TzSoundReaderAvi::reposition(int64_t frame) {
    const AVStream *st = demuxer->streams[stream];
    const AVRational perFrame{1, static_cast<int>(wave.samplesPerSec)};
    if (av_seek_frame(demuxer, stream, av_rescale_q(frame, perFrame, st->time_base),
                      AVSEEK_FLAG_BACKWARD) >= 0 &&
        skipTo(frame, true))
        return;
    av_seek_frame(demuxer, stream, 0, AVSEEK_FLAG_BYTE | AVSEEK_FLAG_BACKWARD);
    skipTo(frame, false);
}

// From where the demuxer stands, the packet holding frame, its bytes before
// it skipped; a packet's first frame is its time when timed, else the count
// of the frames before it. False when a timed packet starts past the frame.
bool TzSoundReaderAvi::skipTo(int64_t frame, bool timed) {
    const AVStream *st = demuxer->streams[stream];
    const AVRational perFrame{1, static_cast<int>(wave.samplesPerSec)};
    const int align = static_cast<int>(wave.blockAlign);
    av_packet_unref(packet);
    packetOffset = 0;
    cursor = 0;
    while (nextPacket()) {
        int64_t start = cursor;
        if (timed && packet->pts != AV_NOPTS_VALUE)
            start = av_rescale_q(packet->pts, st->time_base, perFrame);
        if (start > frame) return false;
        const int64_t frames = packet->size / align;
        if (start + frames > frame) {
            packetOffset = static_cast<int>((frame - start) * align);
            cursor = frame;
            return true;
        }
        cursor = start + frames;
    }
    cursor = frame; // past the end: reads give 0
    return true;
}

int TzSoundReaderAvi::read(void *buffer, int bytes) {
    if (!demuxer) return -1;
    if (bytes <= 0 || posFrames >= lengthFrames) return 0;
    const int align = static_cast<int>(wave.blockAlign);
    if (cursor != posFrames) reposition(posFrames);
    int want = std::min(bytes / align, lengthFrames - posFrames) * align;
    int got = 0;
    auto *out = static_cast<uint8_t *>(buffer);
    while (want > 0) {
        if (packetOffset >= packet->size && !nextPacket()) break;
        const int n = std::min(want, (packet->size - packetOffset) / align * align);
        if (n <= 0) { // a packet with a torn frame at its end
            packetOffset = packet->size;
            continue;
        }
        std::memcpy(out + got, packet->data + packetOffset, static_cast<size_t>(n));
        packetOffset += n;
        got += n;
        want -= n;
        cursor += n / align;
    }
    posBytes += got;
    posFrames += got / align;
    return got;
}
