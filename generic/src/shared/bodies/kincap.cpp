// kincap.cpp: the capture section and the motion data.
#include "kincap.h"

#include "kinbody.h"
#include "message.h"
#include "qealloc.h"
#include "qehash.h"
#include "qert.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Loads a whole body file in four stages on one open stream: the body section, the capture
// section, the frame count and the frames. parseCapFile fills gChannels with the segment each
// channel turns, and qeLoadMov needs that table together with the channel and frame counts the
// earlier stages left in the body. The frames are counted before they are read because the count
// sizes the per-frame arrays. The channel table and the token reader are both program-wide, so
// loads must not overlap.
constexpr int kMinChannels = 6;
constexpr int kMaxChannels = 4096;
constexpr double kDegree = 3.14159265358979 / 180;

// Channel table: the segment each channel drives, from parseCapFile to the
// end of qeLoadMov.
std::vector<QeKinSegment *> gChannels;

bool is(const char *token, const char *word) {
    return token && std::strcmp(token, word) == 0;
}

// Returns -1 so that a failing caller can clear the table and report in one statement; the
// successful end of qeLoadMov ignores the value.
int dropTable() {
    gChannels.clear();
    gChannels.shrink_to_fit();
    return -1;
}

// "bgninput name N file NC filename F endinput": true when read.
bool parseCapInput(std::FILE *f, QeKinBody *body) {
    if (!is(qeKinNextToken(f), "bgninput") || !is(qeKinNextToken(f), "name") ||
        !qeKinNextToken(f) || !is(qeKinNextToken(f), "file"))
        return false;
    const char *count = qeKinNextToken(f);
    if (!count) return false;
    const long nc = std::strtol(count, nullptr, 10);
    // strtol gives 0 for a word that is not a number, so that is refused here too. The lower bound
    // is what lets qeLoadMov read columns 0 to 5 unchecked.
    if (nc < kMinChannels || nc > kMaxChannels) {
        qeLogWarning("parseCapInput: %ld values a frame; %d to %d are read.", nc, kMinChannels,
                     kMaxChannels);
        return false;
    }
    body->channelCount = int32_t(nc);
    // Channels start out null, which qeLoadMov takes as driving nothing.
    gChannels.assign(size_t(nc), nullptr);
    return is(qeKinNextToken(f), "filename") && qeKinNextToken(f) &&
           is(qeKinNextToken(f), "endinput");
}

// "bgntarget object KIND NAME A B K ... endtarget": true when read.
bool parseCapTarget(std::FILE *f, QeKinBody *body) {
    if (!is(qeKinNextToken(f), "bgntarget") || !is(qeKinNextToken(f), "object")) return false;
    const char *kindWord = qeKinNextToken(f);
    if (!kindWord) return false;
    const bool joint = is(kindWord, "joint");
    const char *word = qeKinNextToken(f);
    if (!word) return false;
    const std::string name = word; // the reader's buffer holds the next word soon
    const size_t point = name.find('.');
    if (joint && point == std::string::npos) return false;
    // The joint's name is what follows the first point, so "man.elbow" looks up "elbow"; the part
    // before the point is not compared with the body's name.
    QeKinJoint *target =
        joint ? static_cast<QeKinJoint *>(qeKinLookup(body->joints, name.c_str() + point + 1))
              : nullptr;
    if (joint && !target) return false;
    const char *t = nullptr;
    for (int i = 0; i < 3; ++i)
        if (!(t = qeKinNextToken(f))) return false;
    // t is now the third word, K; the two before it only have to be present.
    const long k = std::strtol(t, nullptr, 10);
    if (target && target->child && target->child->segment) {
        // The frame loop reads columns k - 1 to k + 1, so both neighbours must exist: with 9
        // channels the highest k is 7, which uses columns 6, 7 and 8.
        if (k >= 1 && k <= body->channelCount - 2)
            gChannels[size_t(k)] = target->child->segment;
        else
            qeLogWarning("parseCapTarget: channel %ld of %s is outside 1 to %d; it is ignored.", k,
                         name.c_str(), body->channelCount - 2);
    }
    // Passes over the remaining words; running out of them before "endtarget" fails the target.
    for (; !is(t, "endtarget"); t = qeKinNextToken(f))
        if (!t) return false;
    return true;
}

// Whether the rest of the file from here has a word on the line.
bool lineHoldsWord(const char *begin, const char *end) {
    // Skips the same blanks as the token reader, so the '\r' left on an empty CRLF line does not
    // turn it into a frame.
    for (const char *p = begin; p < end; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r') return true;
    return false;
}

int setIdentities(void *value, void *arg) {
    auto *seg = static_cast<QeKinSegment *>(value);
    const int frames = *static_cast<int *>(arg);
    // Frees the rotations of an earlier load before the new array replaces them.
    qeFree(seg->frames);
    seg->frames = frames > 0 ? qeNew<QeMat3>(size_t(frames)) : nullptr;
    if (frames > 0 && !seg->frames) {
        qeFatalError("movDataAlloc: memory allocation failed");
        return 0; // stops the walk
    }
    for (int i = 0; i < frames; ++i)
        qeMat3identity(&seg->frames[i]);
    return 1;
}

// unique_ptr does not call its deleter for a null pointer, so fclose never gets null from a failed
// open.
struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

int warn(const char *text) {
    qeLogWarning("%s", text);
    return -1;
}

} // namespace

int parseCapFile(std::FILE *f, QeKinBody *body) {
    // Starts from an empty table, so channels of an earlier file cannot carry over.
    dropTable();
    const char *t = qeKinNextToken(f);
    while (t && !is(t, "bgncapture"))
        t = qeKinNextToken(f);
    if (!t) return -1;
    if (!parseCapInput(f, body)) return dropTable();
    for (t = qeKinNextToken(f); t; t = qeKinNextToken(f)) {
        if (is(t, "endcapture")) return 0;
        // Words between the targets that open no target are passed over.
        if (!is(t, "bgntarget")) continue;
        qeKinUngetToken();
        if (!parseCapTarget(f, body)) return dropTable();
    }
    // The words ran out before "endcapture", so the channels gathered so far are dropped.
    return dropTable();
}

int qeLineCount(std::FILE *f, QeKinBody *body) {
    std::fpos_t at;
    if (std::fgetpos(f, &at) != 0) {
        qeFatalError("qeLineCount: fgetpos failed.");
        return -1;
    }
    std::string rest;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        rest.append(chunk, n);
    int32_t frames = 0;
    for (size_t begin = 0; begin < rest.size();) {
        size_t end = rest.find('\n', begin);
        // A last line without a line end still counts: "1 2\n\n3 4" gives 2 frames, the empty line
        // being left out.
        if (end == std::string::npos) end = rest.size();
        if (lineHoldsWord(rest.data() + begin, rest.data() + end)) ++frames;
        begin = end + 1;
    }
    body->frameCount = frames;
    // Counting ran to the end of the file; qeLoadMov has to start again at the first frame.
    if (std::fsetpos(f, &at) != 0) {
        qeFatalError("qeLineCount: fsetpos failed.");
        return -1;
    }
    return 0;
}

int qeLoadMov(std::FILE *f, QeKinBody *body) {
    const int nc = body->channelCount;
    const int frames = body->frameCount;
    // Refuses to run unless parseCapFile has just made a table of matching size; the loops below
    // index gChannels up to nc - 1.
    if (nc < kMinChannels || int(gChannels.size()) != nc) return dropTable();
    qeFree(body->rootRotations);
    qeFree(body->rootSteps);
    body->rootRotations = frames > 0 ? qeNew<QeMat3>(size_t(frames)) : nullptr;
    body->rootSteps = frames > 0 ? qeNew<QeSFVec3f>(size_t(frames)) : nullptr;
    if (frames > 0 && (!body->rootRotations || !body->rootSteps)) {
        qeFatalError("movDataAlloc: memory allocation failed");
        return dropTable();
    }
    int count = frames;
    if (qeForEachHashEntry(body->segments, setIdentities, &count) != 0) return dropTable();
    std::vector<float> row(static_cast<size_t>(nc));
    std::vector<float> previous(3);
    for (int i = 0; i < frames; ++i) {
        for (float &v : row) {
            // Words are taken across line ends, so 2 counted lines of 9 channels need 18 words in
            // total, and running short fails the load.
            const char *t = qeKinNextToken(f);
            if (!t) return dropTable();
            v = static_cast<float>(std::atof(t));
        }
        // The first frame is compared with itself, so its step is zero: X values 5, 7, 6 give
        // steps 0, 2, -1.
        if (i == 0) previous.assign(row.begin(), row.begin() + 3);
        body->rootSteps[i] = {row[0] - previous[0], row[1] - previous[1], row[2] - previous[2]};
        previous.assign(row.begin(), row.begin() + 3);
        qeKinAnglesToMat3(row[3], row[4], row[5], &body->rootRotations[i]);
        // Joint angles go straight to qeMat3fromEuler, unlike the root's, which pass through
        // qeKinAnglesToMat3. Frames of a segment without a channel keep the identity from
        // setIdentities.
        for (int k = 6; k < nc; ++k)
            if (QeKinSegment *seg = gChannels[size_t(k)])
                qeMat3fromEuler(row[size_t(k - 1)] * kDegree, row[size_t(k)] * kDegree,
                                row[size_t(k + 1)] * kDegree, &seg->frames[i]);
    }
    dropTable();
    return 0;
}

int qeKinReadBodyFile(const char *path, QeKinBody **out) {
    *out = nullptr;
    QeKinBody *body = qeKinNewBody();
    if (!body) return warn("qeKinNew: Can't allocate QeKinBody structure.\n");
    // A null path skips fopen and ends in the same branch as a file that does not open.
    std::unique_ptr<std::FILE, FileCloser> f(path ? std::fopen(path, "rb") : nullptr);
    if (!f) {
        qeKinDeleteBody(body);
        qeLogWarning("qeKinNew: %s open failed.", path ? path : "");
        return -1;
    }
    const char *failed = nullptr;
    qeKinResetToken();
    if (qeKinParseBody(f.get(), body) != 0) {
        failed = "qeKinNew: qeKinParseBody failed.";
    } else {
        qeKinResetToken();
        if (parseCapFile(f.get(), body) != 0 || qeKinTokenRefused()) {
            failed = "qeKinNew: parseCapFile failed.";
        } else {
            // The reader stopped just before the line end after "endcapture"; skipping it makes
            // the count start on the first line of frames.
            qeKinSkipLine(f.get());
            qeKinResetToken();
            if (qeLineCount(f.get(), body) != 0)
                failed = "qeKinNew: qeLineCount failed.";
            else if (qeLoadMov(f.get(), body) != 0)
                failed = "qeKinNew: qeLoadMov failed.";
        }
    }
    if (failed) {
        // The stages leave a half-filled body behind when they fail; it is deleted here, and the
        // caller's pointer stays null.
        qeKinDeleteBody(body);
        return warn(failed);
    }
    *out = body;
    return 0;
}
