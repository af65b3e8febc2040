// kinbody.cpp: body records, the token reader and the body section.
#include "kinbody.h"

#include "message.h"
#include "qealloc.h"
#include "qehash.h"
#include "qert.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns the body section of a body file into linked records and works out where the segments rest.
// qeKinParseBody runs the section parsers in file order: segments with their sites, then the root,
// then the joints. The order matters because the root and the joints find their sites by name in
// the body's tables. The parsers draw words from one shared reader, and a word that decides which
// parser comes next is put back for that parser to read. The tables own the records, while the
// links between segments and sites are plain pointers, which qeKinCalcPositions follows down from
// the root.
constexpr uint32_t kTableSize = 100;
constexpr size_t kTokenRoom = 100; // bytes of a word with its terminator
constexpr double kDegree = 3.14159265358979 / 180;

// The program-wide token reader.
struct Tokens {
    std::string word;     // the last word read
    bool putBack = false; // the next read gives word again
    // Only qeKinResetToken clears this; until then even a put-back word is withheld.
    bool refused = false; // a word was too long: nothing more is read
} gTok;

// '\r' is listed so that a CRLF file gives the same words as an LF one; otherwise the last word of
// a line would carry it and match no keyword.
bool isSeparator(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Accepts null, so the end of the file counts as a word that does not match.
bool is(const char *token, const char *word) {
    return token && std::strcmp(token, word) == 0;
}

// The terminator is part of the key, so inserts and lookups must both take their length from here:
// "hip" is a key of 4 bytes, not 3.
uint32_t keyLength(const char *name) {
    return uint32_t(std::strlen(name) + 1);
}

// Six numbers after "xfm" into rt: true when all six were there.
bool readXfm(std::FILE *f, QeRotateTrans *rt) {
    float v[6];
    for (float &x : v) {
        const char *t = qeKinNextToken(f);
        if (!t) return false;
        // atof gives 0 for a word that is not a number, so only a missing word fails the read.
        x = static_cast<float>(std::atof(t));
    }
    // rt is written only now, so an xfm cut short leaves it as it was.
    rt->t = {v[0], v[1], v[2]};
    qeKinAnglesToMat3(v[3], v[4], v[5], &rt->r);
    return true;
}

// Takes site out of its segment's outboard list.
void unlinkOutboard(QeKinSite *site) {
    QeKinSegment *seg = site->segment;
    // at points to the link that leads to the current site, starting with the list head, so the
    // first site is taken out in the same way as a later one.
    for (QeKinSite **at = seg ? &seg->outboard : nullptr; at && *at; at = &(*at)->next)
        if (*at == site) {
            *at = site->next;
            site->next = nullptr;
            return;
        }
}

// Makes site the inboard site of its segment.
void makeInboard(QeKinSite *site) {
    site->inboard = 1;
    if (site->segment) site->segment->inboard = site;
    // parseSite puts each new site in the outboard list; one that turns out to be inboard has to
    // leave it here.
    unlinkOutboard(site);
}

// ---- sections ----

// "bgnsite name N xfm ... [# 7 words] endsite" of seg: true when read.
bool parseSite(std::FILE *f, QeKinBody *body, QeKinSegment *seg) {
    if (!is(qeKinNextToken(f), "bgnsite") || !is(qeKinNextToken(f), "name")) return false;
    const char *name = qeKinNextToken(f);
    if (!name) return false;
    QeKinSite *site = qeKinNewSite();
    // The full name is built before the next read reuses the buffer name points into. Site "top"
    // of segment "arm" becomes "arm.top", the form that "root" and "connect" look up.
    const std::string full = std::string(seg->name) + "." + name;
    if (!site || !(site->name = qeStrdup(full.c_str()))) {
        qeKinDeleteSite(site);
        qeFatalError("parseSite: memory allocation failed.");
        return false;
    }
    // The table owns the site from here on, whatever follows.
    if (qeNewHashEntry(body->sites, site->name, keyLength(site->name), site) != 0) {
        // The site is linked to seg only after the insert, so at this point no list refers to it
        // and it can be deleted.
        qeKinDeleteSite(site);
        return false;
    }
    site->segment = seg;
    // Walks to the null link at the end, so sites keep their file order; for an empty list that
    // link is the head itself.
    QeKinSite **tail = &seg->outboard;
    while (*tail)
        tail = &(*tail)->next;
    *tail = site;
    if (!is(qeKinNextToken(f), "xfm") || !readXfm(f, &site->xfm)) return false;
    const char *t = qeKinNextToken(f);
    if (is(t, "endsite")) return true;
    if (!is(t, "#")) return false;
    for (int i = 0; i < 7; ++i)
        if (!qeKinNextToken(f)) return false;
    return is(qeKinNextToken(f), "endsite");
}

// "bgnsegment name N scale X Y Z sites... endsegment": true when read.
bool parseSegment(std::FILE *f, QeKinBody *body) {
    if (!is(qeKinNextToken(f), "bgnsegment") || !is(qeKinNextToken(f), "name")) return false;
    const char *name = qeKinNextToken(f);
    if (!name) return false;
    QeKinSegment *seg = qeKinNewSegment();
    if (!seg || !(seg->name = qeStrdup(name))) {
        qeKinDeleteSegment(seg);
        qeFatalError("parseSegment: memory allocation error");
        return false;
    }
    // After a successful insert the table owns seg, so the later failures return without freeing
    // it and leave that to qeKinDeleteBody.
    if (qeNewHashEntry(body->segments, seg->name, keyLength(seg->name), seg) != 0) {
        qeKinDeleteSegment(seg);
        return false;
    }
    if (!is(qeKinNextToken(f), "scale")) return false;
    // The three scale values must be present but are not stored.
    for (int i = 0; i < 3; ++i)
        if (!qeKinNextToken(f)) return false;
    for (;;) {
        const char *t = qeKinNextToken(f);
        if (is(t, "endsegment")) return true;
        if (!is(t, "bgnsite")) return false;
        // parseSite checks for "bgnsite" itself, so the word goes back first.
        qeKinUngetToken();
        if (!parseSite(f, body, seg)) return false;
    }
}

// "root SEG.SITE xfm ...": true when read.
bool parseRoot(std::FILE *f, QeKinBody *body) {
    if (!is(qeKinNextToken(f), "root")) return false;
    const char *name = qeKinNextToken(f);
    // The lookup must come before the next read, while name still points at the root's word.
    auto *site = name ? static_cast<QeKinSite *>(qeKinLookup(body->sites, name)) : nullptr;
    if (!site || !is(qeKinNextToken(f), "xfm") || !readXfm(f, &body->xfm)) return false;
    body->rootSite = site;
    body->root = site->segment;
    makeInboard(site);
    return true;
}

// "bgnjoint name J connect P C ... endjoint": true when read.
bool parseJoint(std::FILE *f, QeKinBody *body) {
    if (!is(qeKinNextToken(f), "bgnjoint") || !is(qeKinNextToken(f), "name")) return false;
    const char *name = qeKinNextToken(f);
    if (!name) return false;
    QeKinJoint *joint = qeKinNewJoint();
    if (!joint || !(joint->name = qeStrdup(name))) {
        qeKinDeleteJoint(joint);
        qeFatalError("parseJoint: memory allocation failed.");
        return false;
    }
    QeKinSite *sites[2] = {};
    // ok carries a failure past the steps below: after a wrong keyword or an unknown site they
    // read nothing more.
    bool ok = is(qeKinNextToken(f), "connect");
    for (QeKinSite *&s : sites) {
        const char *t = ok ? qeKinNextToken(f) : nullptr;
        ok = t && (s = static_cast<QeKinSite *>(qeKinLookup(body->sites, t)));
    }
    // Passes over the words between the two sites and "endjoint"; a null word turns ok false and
    // ends the loop.
    for (const char *t = ok ? qeKinNextToken(f) : nullptr; ok && !is(t, "endjoint");
         t = qeKinNextToken(f))
        ok = t != nullptr;
    // The joint enters the table only once it is complete, and the sites are linked after that, so
    // a failed joint leaves the tree unchanged and can be deleted here.
    if (!ok || qeNewHashEntry(body->joints, joint->name, keyLength(joint->name), joint) != 0) {
        qeKinDeleteJoint(joint);
        return false;
    }
    joint->parent = sites[0];
    joint->child = sites[1];
    sites[0]->connected = sites[1];
    sites[1]->connected = sites[0];
    makeInboard(sites[1]);
    return true;
}

// Step 5 and 6: the joints, then everything up to "endbody". False only when
// the word after the joints is neither "bgnhandle" nor "endbody".
bool parseJointsAndHandles(std::FILE *f, QeKinBody *body) {
    bool jointFailed = false;
    while (is(qeKinNextToken(f), "bgnjoint")) {
        qeKinUngetToken();
        if (!parseJoint(f, body)) {
            jointFailed = true;
            break;
        }
    }
    if (!jointFailed) {
        // The loop has already taken the word that is not "bgnjoint", so it is put back and read
        // again. At the end of the file that word is empty and matches neither keyword.
        qeKinUngetToken();
        const char *t = qeKinNextToken(f);
        if (!is(t, "bgnhandle") && !is(t, "endbody")) return false;
        qeKinUngetToken();
    }
    for (const char *t = qeKinNextToken(f); t && !is(t, "endbody"); t = qeKinNextToken(f)) {
    }
    return true;
}

// The rest places below seg; visited guards against a tree that loops.
int placeChildren(QeKinSegment *seg, std::vector<QeKinSegment *> *visited) {
    if (!seg) {
        qeFatalError("calcPositionRrcursive: input pseg == NULL.");
        return -1;
    }
    // Nothing is ever removed from visited, so a segment reached through two branches is refused
    // as well as a true loop.
    for (const QeKinSegment *v : *visited)
        if (v == seg) return -1;
    visited->push_back(seg);
    for (QeKinSite *s = seg->outboard; s; s = s->next) {
        // A site without a joint leads to no child, and an inboard one would lead back up to the
        // parent.
        if (s->inboard || !s->connected) continue;
        QeKinSegment *child = s->connected->segment;
        if (!child || !child->inboard || !seg->inboard) return -1;
        child->rotation = s->xfm.r;
        const QeSFVec3f &from = seg->inboard->xfm.t;
        // Both translations are in seg's own frame, so their difference runs from its inboard site
        // to this one: a site at (0, 10, 0) with the inboard site at (0, 2, 0) puts the child at
        // (0, 8, 0).
        child->position = {s->xfm.t.x - from.x, s->xfm.t.y - from.y, s->xfm.t.z - from.z};
        qeMat3inverse(&child->inboard->xfm.r, &child->invInboard);
        if (placeChildren(child, visited) != 0) return -1;
    }
    return 0;
}

// This and the two callbacks below free one record each without following its links, so the order
// in which the tables are emptied does not matter.
int freeSegment(void *value, void *) {
    qeKinDeleteSegment(static_cast<QeKinSegment *>(value));
    return 0;
}
int freeSite(void *value, void *) {
    qeKinDeleteSite(static_cast<QeKinSite *>(value));
    return 0;
}
int freeJoint(void *value, void *) {
    qeKinDeleteJoint(static_cast<QeKinJoint *>(value));
    return 0;
}

void freeTable(QeHash *table, int (*fn)(void *, void *)) {
    // A body whose creation failed part way can have tables that were never made.
    if (!table) return;
    qeForEachHashEntryDelete(table, fn, nullptr);
    qeDeleteHash(table);
}

int fail(const char *text) {
    qeLogWarning("%s", text);
    return -1;
}

} // namespace

QeKinBody *qeKinNewBody() {
    auto *body = qeNew<QeKinBody>();
    if (!body) return nullptr;
    // The other fields are not set here: the code relies on qeNew to give them as null or zero.
    qeRTidentity(&body->xfm);
    if (qeNewHash(kTableSize, &body->segments, nullptr) != 0 ||
        qeNewHash(kTableSize, &body->sites, nullptr) != 0 ||
        qeNewHash(kTableSize, &body->joints, nullptr) != 0) {
        qeKinDeleteBody(body);
        return nullptr;
    }
    return body;
}

void qeKinDeleteBody(QeKinBody *body) {
    if (!body) return;
    freeTable(body->segments, freeSegment);
    freeTable(body->sites, freeSite);
    freeTable(body->joints, freeJoint);
    qeFree(body->rootRotations);
    qeFree(body->rootSteps);
    qeFree(body->name);
    qeFree(body);
}

QeKinSegment *qeKinNewSegment() {
    auto *seg = qeNew<QeKinSegment>();
    if (!seg) return nullptr;
    // A segment that no chain of joints ties to the root keeps these identities, since
    // placeChildren never reaches it.
    qeMat3identity(&seg->rotation);
    qeMat3identity(&seg->invInboard);
    return seg;
}

void qeKinDeleteSegment(QeKinSegment *segment) {
    if (!segment) return;
    qeFree(segment->frames);
    qeFree(segment->name);
    qeFree(segment);
}

QeKinSite *qeKinNewSite() {
    auto *site = qeNew<QeKinSite>();
    if (site) qeRTidentity(&site->xfm);
    return site;
}

void qeKinDeleteSite(QeKinSite *site) {
    if (!site) return;
    qeFree(site->name);
    qeFree(site);
}

QeKinJoint *qeKinNewJoint() {
    return qeNew<QeKinJoint>();
}

void qeKinDeleteJoint(QeKinJoint *joint) {
    if (!joint) return;
    qeFree(joint->name);
    qeFree(joint);
}

void qeKinResetToken() {
    gTok = Tokens{};
}

const char *qeKinNextToken(std::FILE *file) {
    if (gTok.refused) return nullptr;
    if (gTok.putBack) {
        gTok.putBack = false;
        // The pointer leads into the shared buffer, so a caller that needs the word beyond the
        // next read must copy it.
        return gTok.word.c_str();
    }
    gTok.word.clear();
    int c;
    while ((c = std::fgetc(file)) != EOF && isSeparator(c)) {
    }
    for (; c != EOF && !isSeparator(c); c = std::fgetc(file)) {
        // With 99 characters held, 99 + 1 >= 100 refuses the next one; a word of exactly 99
        // passes.
        if (gTok.word.size() + 1 >= kTokenRoom) {
            qeLogWarning("qeKinNextToken: a word of more than %d characters; the file is refused.",
                         int(kTokenRoom - 1));
            gTok.refused = true;
            return nullptr;
        }
        gTok.word += static_cast<char>(c);
    }
    // The separator goes back for qeKinSkipLine: if the line end after "endcapture" were swallowed
    // here, that call would skip the first line of frames.
    if (c != EOF) std::ungetc(c, file);
    // A last word without a line end is a word all the same.
    return gTok.word.empty() ? nullptr : gTok.word.c_str();
}

void qeKinUngetToken() {
    // Holds one word only: a second call before the next read changes nothing.
    gTok.putBack = true;
}

int qeKinTokenRefused() {
    return gTok.refused ? 1 : 0;
}

void qeKinSkipLine(std::FILE *file) {
    // Reads the file directly, past the token state, so a word that was put back is still pending
    // afterwards.
    for (int c; (c = std::fgetc(file)) != EOF && c != '\n';) {
    }
}

int qeKinParseBody(std::FILE *f, QeKinBody *body) {
    qeKinResetToken();
    const char *t = qeKinNextToken(f);
    while (t && !is(t, "bgnbody"))
        t = qeKinNextToken(f);
    if (!t) return fail("Zodevozuzu bod file seems corrupted. 0");
    qeKinUngetToken();
    if (!qeKinNextToken(f)) return fail("Zodevozuzu bod file seems corrupted. 1");
    if (!is(qeKinNextToken(f), "name")) return fail("Zodevozuzu bod file seems corrupted. 2");
    const char *name = qeKinNextToken(f);
    if (!name) return -1;
    qeFree(body->name);
    if (!(body->name = qeStrdup(name))) {
        qeFatalError("qeKinParseBody: memory allocation failed.");
        return -1;
    }
    while (is(qeKinNextToken(f), "bgnsegment")) {
        qeKinUngetToken();
        if (!parseSegment(f, body)) return fail("Zodevozuzu bod file has incorrect segment declaration.");
    }
    // gTok.word still holds the word that ended the loop. At the end of the file it is empty, so
    // it is not "root" either.
    if (!is(gTok.word.c_str(), "root") || qeKinTokenRefused())
        return fail("Zodevozuzu bod file has incorrect segment declaration.");
    qeKinUngetToken();
    if (!parseRoot(f, body)) return fail("Zodevozuzu bod file has incorrect root declaration.");
    if (!parseJointsAndHandles(f, body))
        return fail("Zodevozuzu bod file has incorrect joint declaration.");
    // parseJointsAndHandles also returns true when a refused word cuts it short, so the refusal
    // has to be asked for here.
    if (qeKinTokenRefused()) return -1;
    if (qeKinCalcPositions(body) != 0) return fail("Zodevozuzu bod file has incorrect tree structure.");
    return 0;
}

int qeKinCalcPositions(QeKinBody *body) {
    QeKinSegment *root = body ? body->root : nullptr;
    if (!root || !body->rootSite) return -1;
    // The root hangs from no parent site, so its place comes from the xfm of the "root" line.
    root->rotation = body->xfm.r;
    root->position = body->xfm.t;
    qeMat3inverse(&body->rootSite->xfm.r, &root->invInboard);
    std::vector<QeKinSegment *> visited;
    return placeChildren(root, &visited);
}

void qeKinAnglesToMat3(float rx, float ry, float rz, QeMat3 *out) {
    QeMat3 m;
    qeMat3fromEuler(-rx * kDegree, -ry * kDegree, -rz * kDegree, &m);
    // Negating the angles and then inverting gives the same three turns composed in the opposite
    // order to qeMat3fromEuler; with a single non-zero angle the two agree.
    qeMat3inverse(&m, out);
}

void *qeKinLookup(QeHash *table, const char *name) {
    void *value = nullptr;
    if (!table || !name || qeLookupHashEntry(table, name, keyLength(name), &value) != 0)
        return nullptr;
    return value;
}
