// qeavifile.cpp: the AVI demuxer over the file protocol, with no way out.
#include "qeavifile.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <string>

int qeAviFileOpen(AVFormatContext **context, const char *path) {
    *context = nullptr;
    if (!path || !*path) return -1;
    const AVInputFormat *avi = av_find_input_format("avi");
    if (!avi) return -1;
    // The protocol and format lists also hold for anything the demuxer
    // might open on its own; the path is named as a file, whatever its
    // characters.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "avi", 0);
    const std::string url = std::string("file:") + path;
    const int status = avformat_open_input(context, url.c_str(), avi, &options);
    av_dict_free(&options);
    if (status == 0) return 0;
    *context = nullptr;
    return -1;
}
