// Tests of the Inline module: files read at once under the Inline's object,
// the Inline numbers and the id ranges their files are built in, the Inline
// record on the object, the files that cannot be had or read, and the
// put-off Inlines.
#include "pinline.h"

#include "pfparse_fake.h"

#include "idcounter.h"
#include "objext.h"
#include "pfclass.h"
#include "pfnodelist.h"
#include "pftrav.h"
#include "qealloc.h"
#include "qeobj.h"
#include "urlhash.h"
#include "vrml.h"
#include "wwwanchor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string k10 = "#VRML V1.0 ascii\n";
const std::string k20 = "#VRML V2.0 utf8\n";

std::vector<QeObj *> children(const QeObj *obj) {
    std::vector<QeObj *> out;
    for (QeObjCell *c = obj->child.head; c; c = c->next)
        out.push_back(c->obj);
    return out;
}

const QeWWWInline *inlineOf(const QeObj *obj) {
    return static_cast<const QeWWWInline *>(qeGetObjExtension(obj, QE_EXT_INLINE));
}

int readWorld(ParseWorld &w, const std::string &text) {
    w.write("w.wrl", text);
    return qePFinWorldVRML(w.entry("w.wrl"), &w.world, 0);
}

// What a probe node saw when it was traversed: the id counter slot in force
// and the numbers of the Inlines before it in its file.
struct Probe {
    int slot;                       // current slot
    int start, end;                 // its range
    std::vector<int> inlinesBefore; // Inline numbers written before the probe
};
std::vector<Probe> probes;

int trvProbe(VpNodeList *node) {
    node->nextTraverse = node->next;
    QeInstance *inst = qeGetCurrentInstance();
    Probe p{inst->idCounterSlot,
            inst->idCounters[inst->idCounterSlot].start,
            inst->idCounters[inst->idCounterSlot].end,
            {}};
    for (VpNodeList *n = node->prev; n; n = n->prev)
        if (n->type == qeGEvrmlInline && n->vpRecord)
            p.inlinesBefore.insert(p.inlinesBefore.begin(),
                                   static_cast<VpWWWInline *>(n->vpRecord)->number);
    probes.push_back(p);
    return 0;
}
void *newBlock() {
    return qeMalloc(1);
}
const VpFieldTable kNoFields[] = {qePFfieldTableEnd};

// WorldInfo nodes act as probes.
void registerProbe() {
    probes.clear();
    const VpNodeClass ops{newBlock, qeFree,  nullptr, qePFsearchTable<kNoFields>, trvProbe,
                          nullptr,  nullptr, nullptr, qePFtableOf<kNoFields>};
    qePFregisterNodeClass(qeGEvrmlWorldInfo, &ops);
}

TEST(InlineModule, NumbersAndIdRangesOfTheFilesBuilt) {
    ParseWorld w;
    registerProbe();
    w.write("one.wrl", k20 + "WorldInfo {} Inline { url \"three.wrl\" } WorldInfo {}");
    w.write("two.wrl", k20 + "WorldInfo {}");
    w.write("three.wrl", k20 + "WorldInfo {}");
    ASSERT_EQ(readWorld(w, k20 + "Inline { url \"one.wrl\" } Inline { url \"two.wrl\" }"
                                 " WorldInfo {}"),
              0)
        << w.fe.lastLog();
    ASSERT_EQ(probes.size(), 5u);
    struct Seen {
        int slot, start, end;
    };
    const Seen seen[] = {
        {1, -19999, -10000}, // one.wrl, before its Inline
        {2, 0, 0},           // three.wrl: the Inline numbered -1 takes the null range
        {1, -19999, -10000}, // one.wrl again
        {1, -29999, -20000}, // two.wrl
        {0, 0, 0},           // the world file, after both
    };
    for (size_t i = 0; i < probes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(probes[i].slot, seen[i].slot);
        EXPECT_EQ(probes[i].start, seen[i].start);
        EXPECT_EQ(probes[i].end, seen[i].end);
    }
    EXPECT_EQ(probes[2].inlinesBefore, std::vector<int>{-1});
    EXPECT_EQ(probes[4].inlinesBefore, (std::vector<int>{1, 2}));
    EXPECT_EQ(w.instance.idCounterSlot, 0);
    EXPECT_TRUE(w.stacksEmpty());
}

TEST(InlineModule, TheFileBuildsUnderTheObjectWithTheNodesBox) {
    ParseWorld w;
    w.write("b.wrl", k20 + "Transform {} Group {}");
    ASSERT_EQ(readWorld(w, k20 + "Inline { url \"b.wrl\" bboxCenter 1 2 3 bboxSize 4 5 6 }"
                                 "Inline {}"),
              0)
        << w.fe.lastLog();
    auto tops = w.tops();
    ASSERT_EQ(tops.size(), 2u);
    auto kids = children(tops[0]);
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(kids[0]->node.vrmlType, qeGEvrmlTransform);
    EXPECT_EQ(kids[1]->node.vrmlType, qeGEvrmlGroup);
    const QeWWWInline *ext = inlineOf(tops[0]);
    ASSERT_NE(ext, nullptr);
    ASSERT_EQ(ext->url.count, 1);
    EXPECT_STREQ(qeGetUrlOfUrlHash(ext->url.entries[0]), "b.wrl");
    EXPECT_FLOAT_EQ(ext->bboxCenter.y, 2);
    EXPECT_FLOAT_EQ(ext->bboxSize.z, 6);
    // No url: the record alone, nothing read.
    const QeWWWInline *empty = inlineOf(tops[1]);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->url.count, 0);
    EXPECT_FLOAT_EQ(empty->bboxSize.x, -1);
    EXPECT_TRUE(children(tops[1]).empty());
}

TEST(InlineModule, Vrml10NameLoadsTheFileWithAZeroBox) {
    ParseWorld w;
    w.write("b.wrl", k20 + "Group {}");
    ASSERT_EQ(readWorld(w, k10 + "Separator { WWWInline { name \"b.wrl\" } }"), 0)
        << w.fe.lastLog();
    QeObj *inl = w.tops().at(0);
    ASSERT_EQ(inl->node.vrmlType, qeGEvrmlInline);
    ASSERT_EQ(children(inl).size(), 1u);
    ASSERT_NE(inlineOf(inl), nullptr);
    EXPECT_FLOAT_EQ(inlineOf(inl)->bboxSize.x, 0);
}

// A file that cannot be read or had costs its own content only.
TEST(InlineModule, BrokenOrMissingFilesLeaveAnEmptyObject) {
    struct Case {
        const char *name; // what the case shows
        const char *url;  // the Inline's file
        std::string said; // a log line holding this
    };
    const Case cases[] = {
        {"broken", "broken.wrl", "the Inline url 'broken.wrl' could not be read"},
        {"missing", "missing.wrl", "Can not open the file"},
        {"itself", "w.wrl", "w.wrl' includes itself"},
        {"unresolvable", "../../../../x.wrl",
         "the Inline url '../../../../x.wrl' could not be read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ParseWorld w;
        w.write("broken.wrl", k20 + "Transform { translation x }");
        ASSERT_EQ(readWorld(w, k20 + "Inline { url \"" + c.url + "\" } Group {}"), 0);
        EXPECT_TRUE(w.logged(c.said)) << w.fe.lastLog();
        auto tops = w.tops();
        ASSERT_EQ(tops.size(), 2u);
        EXPECT_EQ(tops[0]->node.vrmlType, qeGEvrmlInline);
        EXPECT_TRUE(children(tops[0]).empty());
        EXPECT_NE(inlineOf(tops[0]), nullptr);
        EXPECT_EQ(tops[1]->node.vrmlType, qeGEvrmlGroup);
        EXPECT_TRUE(w.stacksEmpty());
    }
}

TEST(InlineModule, TwoSiblingInlinesOfOneFileBothBuild) {
    ParseWorld w;
    w.write("c.wrl", k20 + "Group {}");
    w.write("b.wrl", k20 + "Inline { url \"c.wrl\" } Inline { url \"c.wrl\" }");
    ASSERT_EQ(readWorld(w, k20 + "Inline { url \"b.wrl\" }"), 0) << w.fe.lastLog();
    auto inner = children(w.tops().at(0));
    ASSERT_EQ(inner.size(), 2u);
    for (QeObj *obj : inner)
        EXPECT_EQ(children(obj).size(), 1u);
}

TEST(InlineModule, PutOffInlineLoadsUnderItsObject) {
    ParseWorld w;
    w.write("w.wrl", k20);
    ASSERT_EQ(qePFinitVRML(w.entry("w.wrl"), &w.world), 0);
    w.write("b.wrl", k20 + "Group {}");
    qePFinitWWWInlineList();
    VpNodeList node{};
    node.type = qeGEvrmlInline;
    node.dialect = qePEversion20;
    node.depth = 1;
    VpNodeList *prev = qePFswapCurrentVpNodeList(&node);
    ASSERT_EQ(qePFnewNode(&node), 0);
    qePFswapCurrentVpNodeList(prev);
    ASSERT_EQ(qeNewQeObj(&w.world, &node.qeObj, 0), 0);
    static_cast<VpWWWInline *>(node.vpRecord)->urlEntry = w.entry("b.wrl");
    ASSERT_EQ(qePFappendWWWInlineList(&node), 0);
    EXPECT_EQ(node.vpRecord, nullptr);
    VpNodeList *put = qePFgetWWWInlineListHead();
    ASSERT_NE(put, nullptr);
    EXPECT_EQ(put, qePFgetWWWInlineListTail());
    EXPECT_EQ(qePFparserWWWInline(put), 0) << w.fe.lastLog();
    EXPECT_EQ(children(node.qeObj).size(), 1u);
    // Loaded: the entry is forgotten, and a second load has no file to read.
    EXPECT_EQ(static_cast<VpWWWInline *>(put->vpRecord)->urlEntry, nullptr);
    EXPECT_EQ(qePFparserWWWInline(put), 0);
    EXPECT_TRUE(w.logged("no local_filename in UrlHash."));
    EXPECT_EQ(children(node.qeObj).size(), 1u);
    qePFclearWWWInlineList();
    qePFfreeWWWInlineList(put);
    qeDeleteQeObj(node.qeObj);
    qePFfinishVRML(nullptr);
}

} // namespace
